// The renderer's data model in one include: cameras, meshes, materials, lights, textures,
// quality levels, the screen, image effects. Game code includes this header.
#pragma once

#include "platform/render/camera.h"
#include "platform/render/image_effects.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/quality.h"
#include "platform/render/raw_image.h"
#include "platform/render/renderer.h"
#include "platform/render/texture.h"

namespace engine {

class TypeRegistry;
class AssetDatabase;

// Registers Camera, Skybox, FlareLayer, MeshFilter, MeshRenderer, Light, SceneRenderSettings,
// SunShafts, Bloom and RawImage under those names.
void RegisterRenderTypes(TypeRegistry& types);
// Loaders for Mesh ("builtin/cube", "*.obj"), Material ("*.json") and Texture (image files, or
// "*.json" describing a render texture).
void RegisterRenderAssetLoaders(AssetDatabase& assets);

}  // namespace engine
