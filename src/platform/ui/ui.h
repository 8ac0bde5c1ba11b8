// The interface toolkit: rect transforms, canvases, images and texts, widgets, pointer events and
// the event system. Game code includes this header.
#pragma once

#include "platform/ui/event_system.h"
#include "platform/ui/graphics.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"

namespace engine {

class TypeRegistry;
class AssetDatabase;

// Registers RectTransform, Canvas, CanvasScaler, Image, Text, Button, Toggle, Slider, Dropdown,
// InputField and HoldButton under those names.
void RegisterUiTypes(TypeRegistry& types);
// Sprites: {"asset": "sprites/x.png"} gives a Sprite for the image file at that path.
void RegisterUiAssetLoaders(AssetDatabase& assets);

// A live object with a RectTransform, anchored at (0, 0) under `parent` (null: a scene root).
GameObject* CreateUiObject(std::string name, Transform* parent = nullptr);

}  // namespace engine
