/*
 * Keeps the list of enabled renderers, makes their private material copies on demand, and caches
 * each one's world matrix and bounds. OnEnable enters a renderer in the list, its transform's
 * observers and the cull index, and Unregister takes it out of all three; registrySlot_ is both
 * its place in the list and the sign that it is there. Changes of transform, object or mesh only
 * mark the renderer in the index. The matrix and bounds are brought up to date when asked for
 * under a new stamp.
 */
#include "platform/render/renderer.h"

#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/render/cull_index.h"

namespace engine {

namespace {
std::vector<Renderer*>& Registry() {
    static std::vector<Renderer*> list;
    return list;
}
unsigned g_renderStamp = 1;
}  // namespace

void MeshFilter::Reflect(Reflector<MeshFilter>& r) { r.Field("mesh", &MeshFilter::mesh_); }

// Every renderer on the object is told, because each caches bounds taken from the mesh.
void MeshFilter::SetMesh(Mesh* mesh) {
    mesh_ = mesh;
    for (auto& c : gameObject().components())
        if (auto* r = dynamic_cast<Renderer*>(c.get())) r->MarkBoundsChanged();
}

void Renderer::Reflect(Reflector<Renderer>& r) {
    r.Field("sharedMaterials", &Renderer::sharedMaterials)
        .Field("castShadows", &Renderer::castShadows)
        .Field("receiveShadows", &Renderer::receiveShadows);
}

void MeshRenderer::Reflect(Reflector<MeshRenderer>& r) { r.Base<Renderer>(); }

Mesh* MeshRenderer::mesh() const {
    // The filter found is remembered, so the component search runs again only when there is none
    // yet or it was destroyed. A filter added later is therefore still found.
    MeshFilter* f = filter_.get();
    if (!f || f->isDestroyed()) {
        f = GetComponent<MeshFilter>();
        filter_ = f;
    }
    return f ? f->mesh() : nullptr;
}

Material* Renderer::sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials[0].get(); }

void Renderer::SetSharedMaterial(Material* material) {
    if (sharedMaterials.empty()) sharedMaterials.emplace_back();
    sharedMaterials[0] = material;
}

// Gives the slot a material that belongs to this renderer alone, copying on first use. If two
// renderers share "Paint", the first to ask gets "Paint (Instance)" and the other keeps "Paint";
// asking again returns the same copy. The slot must exist, and an empty one gives null.
Material* Renderer::OwnCopy(size_t slot) {
    Material* current = sharedMaterials[slot].get();
    if (!current) return nullptr;
    if (current->instanceOwner_ == this) return current;
    auto copy = std::make_unique<Material>(*current);
    copy->name = current->name + " (Instance)";
    copy->instanceOwner_ = this;
    // Taken before the move; the material stays at this address even when instances_ grows, since
    // the vector holds only pointers to its materials.
    Material* raw = copy.get();
    instances_.push_back(std::move(copy));
    sharedMaterials[slot] = raw;
    return raw;
}

// Even a caller that only reads causes a copy, and a draw batch holds a single material, so the
// renderer stops batching with others that use the original. Use sharedMaterial for reading.
Material* Renderer::material() { return sharedMaterials.empty() ? nullptr : OwnCopy(0); }

std::vector<Material*> Renderer::materials() {
    std::vector<Material*> out;
    // Empty slots stay in the result as null, so its indices match sharedMaterials.
    for (size_t i = 0; i < sharedMaterials.size(); ++i) out.push_back(OwnCopy(i));
    return out;
}

void Renderer::Awake() {
    // A copied renderer still points at the original's own copies: take copies of those, so the
    // two objects stay independent and neither outlives the other's materials.
    for (size_t i = 0; i < sharedMaterials.size(); ++i) {
        Material* m = sharedMaterials[i].get();
        // Materials without an owner are ordinary shared ones and stay shared.
        if (m && m->instanceOwner_ && m->instanceOwner_ != this) {
            auto copy = std::make_unique<Material>(*m);
            copy->instanceOwner_ = this;
            sharedMaterials[i] = copy.get();
            instances_.push_back(std::move(copy));
        }
    }
}

Renderer::~Renderer() { Unregister(); }

void Renderer::OnEnable() {
    // A second entry in the list would be left behind by Unregister, which removes just one.
    if (registrySlot_ >= 0) return;
    registrySlot_ = static_cast<int>(Registry().size());
    Registry().push_back(this);
    transform().AddObserver(this);
    CullIndex::Instance().Add(*this);
}

void Renderer::OnTransformChanged() { CullIndex::Instance().MarkMoved(*this); }
void Renderer::OnObjectChanged() {
    cullObjectChanged_ = true;
    CullIndex::Instance().MarkMoved(*this);
}
// Takes effect at the next new stamp: worldMatrix still returns the cached matrix for a stamp it
// has already handled.
void Renderer::MarkBoundsChanged() {
    matrixValid_ = false;
    CullIndex::Instance().MarkMoved(*this);
}

void Renderer::OnDisable() { Unregister(); }

void Renderer::Unregister() {
    // Makes a repeated call harmless, as when the destructor follows OnDisable.
    if (registrySlot_ < 0) return;
    transform().RemoveObserver(this);
    CullIndex::Instance().Remove(*this);
    auto& list = Registry();
    // Swap-remove keeps this O(1); the enable order is only approximately kept, which nothing
    // relies on (opaque batches are sorted, transparent ones by distance).
    Renderer* last = list.back();
    // Removing B from A, B, C, D moves D into slot 1 and leaves A, D, C. When this renderer is
    // itself the last, it is written over itself, so its slot may be set to -1 only at the end.
    list[static_cast<size_t>(registrySlot_)] = last;
    last->registrySlot_ = registrySlot_;
    list.pop_back();
    registrySlot_ = -1;
}

const std::vector<Renderer*>& Renderer::Enabled() { return Registry(); }

unsigned Renderer::RenderStamp() { return g_renderStamp; }
unsigned Renderer::NextRenderStamp() { return ++g_renderStamp; }

const Matrix4x4& Renderer::worldMatrix(unsigned stamp) {
    // One check per stamp is enough, so repeated calls within a render cost a comparison.
    if (matrixStamp_ != stamp) {
        matrixStamp_ = stamp;
        // Most of a city stands still: recompute only when the placement or the mesh changed.
        Mesh* m = mesh();
        const std::uint64_t version = transform().version();
        const unsigned meshVersion = m ? m->version() : 0;
        if (!matrixValid_ || version != matrixVersion_ || m != boundsMesh_ || meshVersion != boundsMeshVersion_) {
            matrixValid_ = true;
            matrixVersion_ = version;
            boundsMesh_ = m;
            boundsMeshVersion_ = meshVersion;
            world_ = worldSpaceMesh ? Matrix4x4::identity() : transform().localToWorldMatrix();
            // Without a mesh, the bounds are a point of zero size at the matrix's origin.
            worldBounds_ = m ? m->bounds().Transformed(world_) : Bounds(world_.MultiplyPoint3x4({}), {});
        }
    }
    return world_;
}

const Bounds& Renderer::worldBounds(unsigned stamp) {
    // Called for its side effect of refreshing worldBounds_.
    worldMatrix(stamp);
    return worldBounds_;
}

// Works from the current transform and mesh without touching the cache, so it needs no stamp and
// is right between renders too.
Bounds Renderer::bounds() const {
    Matrix4x4 w = worldSpaceMesh ? Matrix4x4::identity() : transform().localToWorldMatrix();
    Mesh* m = mesh();
    return m ? m->bounds().Transformed(w) : Bounds(w.MultiplyPoint3x4({}), {});
}

}  // namespace engine
