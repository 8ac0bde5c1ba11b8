// Renderers: what cameras draw. A MeshRenderer draws the mesh of the MeshFilter beside it with
// its material list, sub-mesh i with material i (the last material repeats for extra sub-meshes).
//
// Materials are shared assets. material() gives the renderer its own copy the first time it is
// asked, and from then on that copy is the renderer's shared material, so later changes through
// either accessor agree and no other object sees them. A copied object (Instantiate) gets copies
// of the original's own materials, never the original's.
#pragma once

#include <cstdint>

#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/geometry.h"
#include "platform/core/reflect.h"
#include "platform/core/transform.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace engine {

class MeshFilter final : public Component {
public:
    static void Reflect(Reflector<MeshFilter>& r);

    // Scene key "mesh": {"asset": "builtin/cube"} or {"asset": "models/bus.obj"}.
    Mesh* mesh() const { return mesh_.get(); }
    // Swapping the mesh tells the object's renderers, so cameras cull by the new mesh's box.
    void SetMesh(Mesh* mesh);

private:
    Ref<Mesh> mesh_;
};

class CullIndex;

class Renderer : public Component, private TransformObserver {
public:
    static void Reflect(Reflector<Renderer>& r);

    std::vector<Ref<Material>> sharedMaterials;
    bool castShadows = true;
    bool receiveShadows = true;
    // The mesh's vertices are world positions: it is drawn and bounded as it is, wherever the
    // object stands. Set by code that builds a mesh along a world path (a skid trail), so that
    // moving the object does not mean moving every vertex; not saved with scenes.
    bool worldSpaceMesh = false;

    // The first material, or null.
    Material* sharedMaterial() const;
    void SetSharedMaterial(Material* material);
    // The renderer's own copy of the first material (made on first use); null without materials.
    Material* material();
    // Own copies of every material.
    std::vector<Material*> materials();

    // The mesh it draws, or null.
    virtual Mesh* mesh() const = 0;
    // World-space box around what it draws (zero size without a mesh).
    Bounds bounds() const;

    ~Renderer() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Renderers that are active and enabled, in the order they were enabled.
    static const std::vector<Renderer*>& Enabled();

    // What it draws changed size or place without its transform moving (a new mesh): cameras
    // re-read its box.
    void MarkBoundsChanged();

    // --- for the render pipeline ---
    // World matrix, computed once per top-level camera render.
    const Matrix4x4& worldMatrix(unsigned stamp);
    const Bounds& worldBounds(unsigned stamp);
    static unsigned RenderStamp();
    static unsigned NextRenderStamp();

private:
    friend class CullIndex;

    Material* OwnCopy(size_t slot);
    void Unregister();
    void OnTransformChanged() override;
    void OnObjectChanged() override;

    std::vector<std::unique_ptr<Material>> instances_;
    int registrySlot_ = -1;
    unsigned matrixStamp_ = 0;
    bool matrixValid_ = false;
    std::uint64_t matrixVersion_ = 0;
    Mesh* boundsMesh_ = nullptr;
    unsigned boundsMeshVersion_ = 0;
    // Filing in the cull index (cell, slot in it, slot in its moved list; -1 when absent).
    bool cullListed_ = false;
    int cullCell_ = -1;
    int cullSlot_ = -1;
    int cullMovedSlot_ = -1;
    bool cullObjectChanged_ = false;
    Matrix4x4 world_;
    Bounds worldBounds_;
};

class MeshRenderer final : public Renderer {
public:
    static void Reflect(Reflector<MeshRenderer>& r);
    Mesh* mesh() const override;

private:
    mutable Ref<MeshFilter> filter_;
};

}  // namespace engine
