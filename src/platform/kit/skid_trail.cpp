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
    points_.push_back(transform().position());
}

void SkidTrail::LateUpdate() {
    const Vector3 here = transform().position();
    if (points_.empty() || (here - points_.back()).magnitude() >= minVertexDistance) {
        points_.push_back(here);
        while (static_cast<int>(points_.size()) > std::max(maxPoints, 2)) points_.pop_front();
    }
    if (built_ && (here - builtAt_).sqrMagnitude() < 1e-8f) return;
    Rebuild();
}

void SkidTrail::Rebuild() {
    builtAt_ = transform().position();
    built_ = true;
    // The newest stretch reaches the object itself, so the ribbon never lags behind the wheel.
    std::vector<Vector3> path(points_.begin(), points_.end());
    if ((builtAt_ - path.back()).sqrMagnitude() > 1e-6f) path.push_back(builtAt_);
    std::vector<Vector3> verts;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<uint32_t> tris;
    if (path.size() >= 2) {
        verts.reserve(path.size() * 2);
        for (size_t i = 0; i < path.size(); ++i) {
            Vector3 along = path[std::min(i + 1, path.size() - 1)] - path[i > 0 ? i - 1 : 0];
            along.y = 0;
            along = along.sqrMagnitude() > 1e-8f ? along.normalized() : Vector3::forward();
            const Vector3 across = Vector3::Cross(Vector3::up(), along) * (width / 2);
            const Vector3 p = path[i] + Vector3::up() * lift;
            verts.push_back(transform().InverseTransformPoint(p - across));
            verts.push_back(transform().InverseTransformPoint(p + across));
            normals.push_back(Vector3::up());
            normals.push_back(Vector3::up());
            const float v = static_cast<float>(i);
            uv.push_back({0, v});
            uv.push_back({1, v});
        }
        for (uint32_t i = 0; i + 1 < path.size(); ++i) {
            const uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
            // Both windings: the ribbon is seen from above, and its sides swap where it turns back.
            for (uint32_t t : {a, c, b, b, c, d, a, b, c, b, d, c}) tris.push_back(t);
        }
    }
    mesh_->SetVertices(std::move(verts));
    mesh_->SetNormals(std::move(normals));
    mesh_->SetUV(std::move(uv));
    mesh_->SetTriangles(std::move(tris));
    mesh_->RecalculateBounds();
    if (auto* filter = GetComponent<MeshFilter>()) filter->SetMesh(mesh_.get());
}

}  // namespace engine
