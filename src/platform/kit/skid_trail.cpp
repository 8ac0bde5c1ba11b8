#include "platform/kit/skid_trail.h"

#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"

namespace engine {

void SkidTrail::Awake() {
    mesh_ = std::make_unique<Mesh>();
    mesh_->name = "skid trail";
    // Rebuilt while the wheel slides: only this trail's renderer moves (Update re-files it), not
    // every renderer of the scene, which a long session's many trails would make costly.
    mesh_->ownerMarksRenderer = true;
    points_.push_back(transform().position());
}

void SkidTrail::LateUpdate() {
    const Vector3 here = transform().position();
    size_t dropped = 0;
    bool added = false;
    if (points_.empty() || (here - points_.back()).magnitude() >= minVertexDistance) {
        points_.push_back(here);
        added = true;
        while (static_cast<int>(points_.size()) > std::max(maxPoints, 2)) {
            points_.pop_front();
            ++dropped;
        }
    }
    if (built_ && !added && (here - head_).sqrMagnitude() < 1e-8f) return;
    head_ = here;
    Update(dropped);
}

void SkidTrail::Pair(size_t i) {
    const size_t n = pathSize_;
    Vector3 along = PathPoint(std::min(i + 1, n - 1)) - PathPoint(i > 0 ? i - 1 : 0);
    along.y = 0;
    along = along.sqrMagnitude() > 1e-8f ? along.normalized() : Vector3::forward();
    const Vector3 across = Vector3::Cross(Vector3::up(), along) * (width / 2);
    const Vector3 p = PathPoint(i) + Vector3::up() * lift;
    verts_[2 * i] = p - across;
    verts_[2 * i + 1] = p + across;
}

void SkidTrail::Update(size_t dropped) {
    const size_t before = pathSize_;
    // The newest stretch reaches the object itself, so the ribbon never lags behind the wheel.
    pathSize_ = points_.size() + ((head_ - points_.back()).sqrMagnitude() > 1e-6f ? 1 : 0);
    // Pairs of the points that went leave from the front; the path only ever grows at its end.
    const size_t gone = std::min(2 * dropped, verts_.size());
    verts_.erase(verts_.begin(), verts_.begin() + static_cast<std::ptrdiff_t>(gone));
    verts_.resize(2 * pathSize_);
    const size_t n = pathSize_;
    if (n >= 2) {
        // Only these depend on what changed: the last two on the object's place (the head, or
        // the point just added there, and the one before it), the first on its neighbour when
        // the oldest point went; a fresh build fills every pair.
        const size_t from = built_ ? (n > 2 ? n - 2 : 0) : 0;
        for (size_t i = from; i < n; ++i) Pair(i);
        if (from > 0) Pair(0);
    }
    const bool reshaped = !built_ || n != before;
    built_ = true;
    if (n < 2) {
        mesh_->SetVertices({});
        mesh_->SetTriangles({});
    } else {
        mesh_->SetVertices(verts_);
        if (reshaped) {
            // Normals, texture rows and triangles depend only on the number of points.
            mesh_->SetNormals(std::vector<Vector3>(2 * n, Vector3::up()));
            std::vector<Vector2> uv;
            uv.reserve(2 * n);
            for (size_t i = 0; i < n; ++i) {
                const float v = static_cast<float>(i);
                uv.push_back({0, v});
                uv.push_back({1, v});
            }
            mesh_->SetUV(std::move(uv));
            std::vector<uint32_t> tris;
            tris.reserve(12 * (n - 1));
            for (uint32_t i = 0; i + 1 < n; ++i) {
                const uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
                // Both windings: the ribbon is seen from above, and its sides swap where it turns back.
                for (uint32_t t : {a, c, b, b, c, d, a, b, c, b, d, c}) tris.push_back(t);
            }
            mesh_->SetTriangles(std::move(tris));
        }
    }
    if (!filter_) filter_ = GetComponent<MeshFilter>();
    if (MeshFilter* filter = filter_.get(); filter && filter->mesh() != mesh_.get()) filter->SetMesh(mesh_.get());
    if (!renderer_) renderer_ = GetComponent<Renderer>();
    if (Renderer* r = renderer_.get()) {
        r->worldSpaceMesh = true;
        r->MarkBoundsChanged();
    }
}

}  // namespace engine
