// Canvases and the things drawn on them: images and texts.
//
// A Canvas on a root object lays its rectangle over the whole window: its object's world space is
// screen pixels (origin bottom-left, y up), scaled by the canvas scaler so that the interface keeps
// its proportions at any window size. Canvases draw in ascending sorting order, a higher order on
// top, and the top-most receives pointer input first; equal orders draw in hierarchy order. A
// canvas nested under another one draws with its parent unless it overrides the sorting.
//
// Graphics draw in hierarchy order within their canvas (later siblings and children on top).
// The state a renderer needs is plain to read: rectTransform()->GetWorldCorners() in pixels,
// drawColor(), and the image's sprite and fill or the text's lines, size and alignment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/ui/rect_transform.h"

namespace engine {

class Engine;
class Selectable;

// A picture for images: a texture file, or a pixel rectangle of one. The loader only records the
// path; the renderer decodes the file.
class Sprite : public Asset {
public:
    std::string texturePath;  // full path of the image file
    Rect textureRect;         // pixels inside the texture; zero size = the whole texture
    Vector4 border;           // left, bottom, right, top pixels kept unscaled by sliced images
};

class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    static void Reflect(Reflector<CanvasScaler>& r);

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1;                    // ConstantPixelSize
    Vector2 referenceResolution{800, 600};    // ScaleWithScreenSize
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0;             // 0 follows the width, 1 the height, between: log-blend

    // The canvas scale for a window of this size (positive).
    float ComputeScaleFactor(int screenWidth, int screenHeight) const;
};

class Canvas : public Component {
public:
    enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };

    static void Reflect(Reflector<Canvas>& r);

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    // Nested canvases only: draw and take input by this canvas's own sortingOrder.
    bool overrideSorting = false;
    // ScreenSpaceCamera: the camera it is drawn through (a render camera component); events
    // report it as the camera the pointer entered through.
    Ref<Component> worldCamera;
    float planeDistance = 100;

    // No enabled canvas above it in the hierarchy.
    bool isRootCanvas() const;
    Canvas* rootCanvas();
    // The sorting order it draws with (an inheriting nested canvas: its parent's).
    int renderOrder() const;
    // True for a root canvas or a nested canvas with overrideSorting.
    bool startsSortingGroup() const { return isRootCanvas() || overrideSorting; }
    float scaleFactor() const { return scaleFactor_; }
    // The camera events through this canvas report: null for overlay canvases.
    Component* eventCamera() const;

    // Lays the root canvas's rectangle over a window of this size (EventSystem calls it each
    // frame; it does nothing when nothing changed).
    void UpdateScreenLayout(int screenWidth, int screenHeight);

    void Awake() override;
    void OnEnable() override;

private:
    float scaleFactor_ = 1;
};

class Graphic : public Component {
public:
    static void Reflect(Reflector<Graphic>& r);

    Color color = Color::white();
    // Takes part in pointer hit tests (and so blocks what lies under it).
    bool raycastTarget = true;

    // color × the tint of the Selectable that uses this graphic (pressed, disabled).
    Color drawColor() const;
    RectTransform* rectTransform() const;
    // The nearest enabled canvas above (or on) this object; null outside any canvas.
    Canvas* canvas() const;
    // Whether a screen point falls on this graphic.
    virtual bool Raycast(Vector2 screenPoint) const;

private:
    friend class Selectable;
    Ref<Selectable> tintSource_;
};

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    // Filled images show fillAmount of themselves: Horizontal from the left (fillOrigin 0) or the
    // right (1); Vertical from the bottom (0) or the top (1); Radial360 sweeps a full turn from the
    // bottom (0), right (1), top (2) or left (3), clockwise unless fillClockwise is false.
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

    static void Reflect(Reflector<Image>& r);

    Ref<Sprite> sprite;
    Type type = Type::Simple;  // scene key "imageType"
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0…1; a NaN (an empty tank's 0 / 0) reads as 0.
    void SetFillAmount(float value);
    // Horizontal and Vertical fills: the visible part of rect(), in local coordinates.
    Rect FilledLocalRect() const;

private:
    float fillAmount_ = 1;
};

class Text : public Graphic {
public:
    enum class Anchor {
        UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight,
    };

    static void Reflect(Reflector<Text>& r);

    std::string text;
    std::string font;  // empty: the renderer's default font
    int fontSize = 14;
    Anchor alignment = Anchor::UpperLeft;
    float lineSpacing = 1;

    // The text split at "\n".
    std::vector<std::string_view> lines() const;
};

// What the renderer draws, in drawing order.
struct UiDrawItem {
    enum class Kind { Graphic, DropdownList, FocusFrame };
    Kind kind = Kind::Graphic;
    Graphic* graphic = nullptr;          // Kind::Graphic
    class Dropdown* dropdown = nullptr;  // Kind::DropdownList: an open drop-down's option list
    Canvas* canvas = nullptr;            // the canvas whose sorting group it belongs to
    Rect frame;                          // Kind::FocusFrame: the keyboard focus, in screen pixels
};

// Lays every root canvas of the running scene over a window of this size.
void LayOutCanvases(int screenWidth, int screenHeight);

// Every graphic of every enabled canvas in the running scene, bottom to top, with open drop-down
// lists and then the keyboard focus's frame last. Valid until objects change; a raw-pointer list for one frame's use.
std::vector<UiDrawItem> CollectUiDrawList();

}  // namespace engine
