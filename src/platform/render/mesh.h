// Meshes: vertex positions, normals and texture coordinates with one triangle list per sub-mesh
// (one material each). Front faces wind clockwise seen from outside, as in any left-handed
// engine: for a front face (a, b, c), Cross(b - a, c - a) points out of it.
//
// Assets: "builtin/cube", "builtin/plane", "builtin/quad", "builtin/cylinder", "builtin/sphere",
// "builtin/icosphere" (a coarse sphere, 80 triangles) are the procedural primitives; any "*.obj" path is a Wavefront model (positions, texture
// coordinates, normals, polygons; groups become sub-meshes when they carry "usemtl").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/geometry.h"
#include "platform/core/math.h"

namespace engine {

enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad, Icosphere };

class Mesh final : public Asset {
public:
    std::string name;

    // Unit primitives centred on the origin: a 1 m cube; a 10 × 10 m plane facing up; a 1 × 1 m
    // quad facing -z (towards a camera that looks along +z); a cylinder 2 m tall, 1 m across; a
    // sphere 1 m across, and the icosphere of the same size. Capsule is built as the cylinder.
    static std::unique_ptr<Mesh> CreatePrimitive(PrimitiveType type);
    // Reads a Wavefront OBJ file, converting its right-handed coordinates (x is mirrored and the
    // winding reversed). Throws std::runtime_error naming the file and line for bad content.
    static std::unique_ptr<Mesh> LoadObj(const std::string& path);

    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<Vector3>& normals() const { return normals_; }
    const std::vector<Vector2>& uv() const { return uv_; }
    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    const std::vector<uint32_t>& GetTriangles(int subMesh) const { return subMeshes_.at(subMesh); }
    int triangleCount() const;

    // Setting vertices keeps normals and texture coordinates only if their counts still match.
    void SetVertices(std::vector<Vector3> v);
    void SetNormals(std::vector<Vector3> n);
    void SetUV(std::vector<Vector2> uv);
    // Indices past the vertex list are dropped with an error.
    void SetTriangles(std::vector<uint32_t> indices, int subMesh = 0);
    void SetSubMeshCount(int count);
    void RecalculateNormals();
    void RecalculateBounds();
    const Bounds& bounds() const { return bounds_; }

    // Bumped whenever the geometry changes.
    unsigned version() const { return version_; }
    // Bumped whenever the bounds of any mesh are recomputed, except a mesh whose owner re-files
    // the one renderer drawing it itself after each change (Renderer::MarkBoundsChanged): its
    // edits then leave every other renderer where it is filed. Set before the first change.
    static unsigned boundsEpoch();
    bool ownerMarksRenderer = false;

private:
    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector2> uv_;
    std::vector<std::vector<uint32_t>> subMeshes_{1};
    Bounds bounds_;
    unsigned version_ = 1;
};

}  // namespace engine
