/*
 * Holds triangle meshes in memory, generates the primitive shapes and reads Wavefront OBJ models.
 * Both sources collect parallel vertex, normal and texture lists plus triangle indices, then hand
 * them to a new Mesh through its setters, vertices first, because SetTriangles checks each index
 * against the vertex list already stored. Each setter that changes geometry bumps the mesh's
 * version, and recomputing bounds can also bump one epoch counter shared by all meshes. Generated
 * triangles get their winding from their normals, while OBJ triangles are reversed to match the
 * mirrored x axis.
 */
#include <array>
#include <map>
#include <tuple>
#include "platform/render/mesh.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "platform/core/compat.h"
#include "platform/core/log.h"

namespace engine {

int Mesh::triangleCount() const {
    size_t n = 0;
    for (auto& s : subMeshes_) n += s.size() / 3;
    return static_cast<int>(n);
}

namespace {
// Shared by all meshes. It is unsigned and wraps round, so compare it for a difference, not for
// greater or less.
unsigned g_boundsEpoch = 0;
}  // namespace

// Leaves the triangle lists untouched and does not check them against the new vertices. The
// version is bumped through RecalculateBounds, not here.
void Mesh::SetVertices(std::vector<Vector3> v) {
    vertices_ = std::move(v);
    // A list of equal length is kept even if the positions moved, so normals may need
    // RecalculateNormals after a change of shape.
    if (normals_.size() != vertices_.size()) normals_.clear();
    if (uv_.size() != vertices_.size()) uv_.clear();
    RecalculateBounds();
}

// The count is not compared with the vertices here. Call it after SetVertices, which clears a list
// whose length doesn't match.
void Mesh::SetNormals(std::vector<Vector3> n) {
    normals_ = std::move(n);
    ++version_;
}

void Mesh::SetUV(std::vector<Vector2> uv) {
    uv_ = std::move(uv);
    ++version_;
}

// A mesh keeps at least one sub-mesh, so 0 or a negative count gives 1. Shrinking discards the
// triangle lists at the end; growing adds empty ones.
void Mesh::SetSubMeshCount(int count) {
    subMeshes_.resize(static_cast<size_t>(Mathf::Max(count, 1)));
    ++version_;
}

// Replaces the whole list of one sub-mesh, creating it and the ones before it if needed. A
// negative sub-mesh is ignored without an error.
void Mesh::SetTriangles(std::vector<uint32_t> indices, int subMesh) {
    if (subMesh < 0) return;
    if (subMesh >= subMeshCount()) SetSubMeshCount(subMesh + 1);
    // Cuts off an incomplete last triangle, so 7 indices become 6. The loop below can then read i
    // + 2 without a further check.
    indices.resize(indices.size() / 3 * 3);
    size_t kept = 0;
    bool dropped = false;
    for (size_t i = 0; i < indices.size(); i += 3) {
        if (indices[i] >= vertices_.size() || indices[i + 1] >= vertices_.size() || indices[i + 2] >= vertices_.size()) {
            dropped = true;
            continue;
        }
        // Compacts in place: kept never passes i, so nothing unread is overwritten. With 4
        // vertices, {0,1,2, 0,2,9, 1,2,3} loses its middle triangle and the last one moves down to
        // positions 3 to 5.
        for (int k = 0; k < 3; ++k) indices[kept++] = indices[i + k];
    }
    indices.resize(kept);
    // Logged once per call, however many triangles were dropped.
    if (dropped) Debug::LogError("Mesh '" + name + "': triangles that index past the vertex list were dropped");
    subMeshes_[static_cast<size_t>(subMesh)] = std::move(indices);
    ++version_;
}

// Sums the face normals at each vertex, then normalises the sums. Triangles that share an index
// are smoothed together, while vertices duplicated at the same position keep separate normals and
// show a hard edge. Indices are used unchecked, so they must fit the current vertex list.
void Mesh::RecalculateNormals() {
    std::vector<Vector3> n(vertices_.size());
    for (auto& sub : subMeshes_)
        for (size_t i = 0; i + 2 < sub.size(); i += 3) {
            const Vector3& a = vertices_[sub[i]];
            const Vector3& b = vertices_[sub[i + 1]];
            const Vector3& c = vertices_[sub[i + 2]];
            // Unnormalised, so larger faces weigh more.
            Vector3 f = Vector3::Cross(b - a, c - a);
            n[sub[i]] += f;
            n[sub[i + 1]] += f;
            n[sub[i + 2]] += f;
        }
    for (auto& v : n) v = v.normalized();
    normals_ = std::move(n);
    ++version_;
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds();
    } else {
        // Starting from a real vertex rather than zero keeps the origin out of the box when the
        // mesh lies away from it.
        Vector3 lo = vertices_[0], hi = vertices_[0];
        for (auto& v : vertices_) {
            lo = Vector3::Min(lo, v);
            hi = Vector3::Max(hi, v);
        }
        bounds_.SetMinMax(lo, hi);
    }
    ++version_;
    if (!ownerMarksRenderer) ++g_boundsEpoch;
}

unsigned Mesh::boundsEpoch() { return g_boundsEpoch; }

// ---- primitives -------------------------------------------------------------------------------

namespace {

// Collects one mesh's geometry. v, n and uv grow together in Vertex, so a single index addresses
// all three, and Triangle needs its corners' normals to be there already.
struct Builder {
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<uint32_t> tri;

    uint32_t Vertex(Vector3 p, Vector3 normal, Vector2 t) {
        v.push_back(p);
        n.push_back(normal);
        uv.push_back(t);
        return static_cast<uint32_t>(v.size() - 1);
    }
    // Keeps the clockwise-front rule whatever order the generator produced.
    void Triangle(uint32_t a, uint32_t b, uint32_t c) {
        Vector3 f = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
        // The face normal must point the same way as the summed corner normals, otherwise two
        // corners are swapped. For the Quad, p0 (-0.5,-0.5,0), p2 (-0.5,0.5,0) and p3 (0.5,0.5,0)
        // give a cross product of (0,0,-1), which agrees with its normal, so the order stays.
        if (Vector3::Dot(f, n[a] + n[b] + n[c]) < 0) std::swap(b, c);
        tri.insert(tri.end(), {a, b, c});
    }
    // A grid of (cols × rows) quads on the face with outward normal `normal`; `right` and `up`
    // are the face's axes as seen from outside, each spanning the full face.
    void Face(Vector3 center, Vector3 right, Vector3 up, Vector3 normal, int cols = 1, int rows = 1) {
        // Indices are offset by what is already in the builder, so several faces can share one:
        // the cube's second face starts at vertex 4.
        uint32_t base = static_cast<uint32_t>(v.size());
        for (int j = 0; j <= rows; ++j)
            for (int i = 0; i <= cols; ++i) {
                float s = static_cast<float>(i) / cols, t = static_cast<float>(j) / rows;
                Vertex(center + right * (s - 0.5f) + up * (t - 0.5f), normal, {s, t});
            }
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < cols; ++i) {
                // Corners of one cell: p0, p1 to its right, p2 above p0, p3 above p1. A row holds
                // cols + 1 vertices, so the Plane's first cell uses 0, 1, 11 and 12.
                uint32_t p0 = base + j * (cols + 1) + i, p1 = p0 + 1, p2 = p0 + cols + 1, p3 = p2 + 1;
                Triangle(p0, p2, p3);
                Triangle(p0, p3, p1);
            }
    }
    // Moves the lists out, so a builder serves for one mesh only.
    std::unique_ptr<Mesh> Finish(std::string name) {
        auto m = std::make_unique<Mesh>();
        m->name = std::move(name);
        m->SetVertices(std::move(v));
        m->SetNormals(std::move(n));
        m->SetUV(std::move(uv));
        m->SetTriangles(std::move(tri));
        return m;
    }
};

// Needs an empty builder, because the side's indices count from 0. The side has segments + 1
// columns: the last repeats the first position with s = 1, so the texture closes without running
// backwards.
void Cylinder(Builder& b, float radius, float halfHeight, int segments) {
    for (int i = 0; i <= segments; ++i) {
        float a = Mathf::PI * 2.0f * i / segments;
        Vector3 dir{Mathf::Cos(a), 0, Mathf::Sin(a)};
        float s = static_cast<float>(i) / segments;
        b.Vertex(dir * radius + Vector3{0, -halfHeight, 0}, dir, {s, 0});
        b.Vertex(dir * radius + Vector3{0, halfHeight, 0}, dir, {s, 1});
    }
    for (int i = 0; i < segments; ++i) {
        uint32_t p0 = 2 * i, p1 = p0 + 1, p2 = p0 + 2, p3 = p0 + 3;
        b.Triangle(p0, p1, p3);
        b.Triangle(p0, p3, p2);
    }
    for (float side : {-1.0f, 1.0f}) {
        Vector3 normal{0, side, 0};
        // The caps have their own vertices because their normals point along y, not outwards like
        // the side's. With 16 segments that makes 34 side vertices and 18 for each cap.
        uint32_t centre = b.Vertex({0, side * halfHeight, 0}, normal, {0.5f, 0.5f});
        uint32_t first = static_cast<uint32_t>(b.v.size());
        for (int i = 0; i <= segments; ++i) {
            float a = Mathf::PI * 2.0f * i / segments;
            float c = Mathf::Cos(a), s = Mathf::Sin(a);
            b.Vertex({c * radius, side * halfHeight, s * radius}, normal, {0.5f + c * 0.5f, 0.5f + s * 0.5f});
        }
        // The same order serves both caps; Triangle turns whichever one would face inwards.
        for (int i = 0; i < segments; ++i) b.Triangle(centre, first + i, first + i + 1);
    }
}

}  // namespace

std::unique_ptr<Mesh> Mesh::CreatePrimitive(PrimitiveType type) {
    Builder b;
    switch (type) {
        case PrimitiveType::Cube: {
            struct FaceAxes {
                Vector3 normal, up;
            };
            const FaceAxes faces[] = {{{0, 0, -1}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}},
                                      {{1, 0, 0}, {0, 1, 0}},  {{0, 1, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, -1}}};
            for (auto& f : faces) {
                // Seen from outside the viewer looks along -normal; right = Cross(up, forward).
                Vector3 right = Vector3::Cross(f.up, -f.normal);
                b.Face(f.normal * 0.5f, right, f.up, f.normal);
            }
            return b.Finish("Cube");
        }
        case PrimitiveType::Plane:
            b.Face({0, 0, 0}, {10, 0, 0}, {0, 0, 10}, {0, 1, 0}, 10, 10);
            return b.Finish("Plane");
        case PrimitiveType::Quad:
            b.Face({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});
            return b.Finish("Quad");
        case PrimitiveType::Cylinder:
        // Shares the cylinder's geometry; only the mesh name differs.
        case PrimitiveType::Capsule:
            Cylinder(b, 0.5f, 1.0f, 16);
            return b.Finish(type == PrimitiveType::Cylinder ? "Cylinder" : "Capsule");
        case PrimitiveType::Sphere: {
            const int rings = 16, segments = 24;
            for (int j = 0; j <= rings; ++j) {
                float phi = Mathf::PI * j / rings;  // 0 at the bottom pole
                for (int i = 0; i <= segments; ++i) {
                    float theta = Mathf::PI * 2.0f * i / segments;
                    Vector3 dir{Mathf::Sin(phi) * Mathf::Cos(theta), -Mathf::Cos(phi), Mathf::Sin(phi) * Mathf::Sin(theta)};
                    b.Vertex(dir * 0.5f, dir, {static_cast<float>(i) / segments, static_cast<float>(j) / rings});
                }
            }
            for (int j = 0; j < rings; ++j)
                for (int i = 0; i < segments; ++i) {
                    uint32_t p0 = j * (segments + 1) + i, p1 = p0 + 1, p2 = p0 + segments + 1, p3 = p2 + 1;
                    // At the poles a whole row of vertices falls on one point, so one triangle of
                    // each cell would have no area. Skipping it leaves 24 triangles in the first
                    // and last rings and 48 in each ring between.
                    if (j != 0) b.Triangle(p0, p2, p1);
                    if (j != rings - 1) b.Triangle(p1, p2, p3);
                }
            return b.Finish("Sphere");
        }
        case PrimitiveType::Icosphere: {
            // An icosahedron with every face split in four: 80 faces against the sphere's 768,
            // for the many small round things of a city (tree crowns, heads).
            const float t = (1.0f + Mathf::Sqrt(5.0f)) / 2.0f;
            std::vector<Vector3> p = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                      {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
            const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                                      {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                                      {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
            // Corners are shared (42 vertices in all): a software renderer transforms every
            // vertex of every instance on one thread, so fewer vertices is what makes it cheap.
            // The texture coordinates are a plain projection of the direction, seamless but
            // stretched; what wears this mesh is plainly coloured.
            std::map<std::tuple<int, int, int>, uint32_t> shared;
            auto corner = [&](Vector3 d) {
                d = d.normalized();
                // Rounding to 1/10000 lets neighbouring faces find the same corner despite small
                // float differences. 12 original corners and 30 edge midpoints make the 42
                // vertices.
                auto key = std::make_tuple(Mathf::RoundToInt(d.x * 1e4f), Mathf::RoundToInt(d.y * 1e4f), Mathf::RoundToInt(d.z * 1e4f));
                auto it = shared.find(key);
                if (it != shared.end()) return it->second;
                uint32_t index = b.Vertex(d * 0.5f, d, {0.5f + d.x * 0.5f, 0.5f + d.y * 0.5f});
                shared.emplace(key, index);
                return index;
            };
            for (const auto& f : faces) {
                Vector3 a = p[f[0]], c = p[f[1]], e = p[f[2]];
                // Edge midpoints lie inside the sphere until corner() normalises them and pushes
                // them out to the radius.
                Vector3 ac = (a + c) * 0.5f, ce = (c + e) * 0.5f, ea = (e + a) * 0.5f;
                for (const auto& tri : {std::array<Vector3, 3>{a, ac, ea}, std::array<Vector3, 3>{ac, c, ce},
                                        std::array<Vector3, 3>{ea, ce, e}, std::array<Vector3, 3>{ac, ce, ea}})
                    b.Triangle(corner(tri[0]), corner(tri[1]), corner(tri[2]));
            }
            return b.Finish("Icosphere");
        }
    }
    // Reached only by a value outside the enum; the result has no vertices and one empty sub-mesh.
    return b.Finish("Empty");
}

// ---- Wavefront OBJ ----------------------------------------------------------------------------

namespace {

[[noreturn]] void ObjFail(const std::string& path, int line, const std::string& what) {
    throw std::runtime_error(path + ":" + std::to_string(line) + ": " + what);
}

float ParseFloat(const std::string& s, const std::string& path, int line) {
    float value = 0;
    auto [ptr, ec] = engine::compat::FromChars(s.data(), s.data() + s.size(), value);
    // The whole text must be a number, so "1.5x" is refused rather than read as 1.5.
    if (ec != std::errc() || ptr != s.data() + s.size()) ObjFail(path, line, "bad number '" + s + "'");
    return value;
}

// A 1-based (or negative, counted from the end) OBJ index into a list of `count` entries.
int ResolveIndex(const std::string& s, size_t count, const std::string& path, int line) {
    int value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || ptr != s.data() + s.size() || value == 0) ObjFail(path, line, "bad index '" + s + "'");
    // With 8 entries, "3" gives 2 and "-1" gives 7, while "-9" gives -1 and is refused below. The
    // count is what has been read so far, so a face can only use entries defined above it.
    int resolved = value > 0 ? value - 1 : static_cast<int>(count) + value;
    if (resolved < 0 || static_cast<size_t>(resolved) >= count) ObjFail(path, line, "index " + s + " is out of range");
    return resolved;
}

}  // namespace

// Reads line by line and turns each distinct face corner into one output vertex, since OBJ indexes
// positions, texture coordinates and normals separately but a Mesh has one index for all three.
std::unique_ptr<Mesh> Mesh::LoadObj(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot open '" + path + "'");
    std::vector<Vector3> positions, normals;
    std::vector<Vector2> texcoords;
    std::vector<Vector3> outV, outN;
    std::vector<Vector2> outUv;
    std::vector<std::vector<uint32_t>> subs(1);
    std::map<std::string, size_t> subByMaterial;
    size_t currentSub = 0;
    bool anyNormals = false, anyUv = false;
    // Maps a (position, texture, normal) index triple, with -1 for an absent part, to its output
    // vertex. Corners that differ in any part become separate vertices.
    std::map<std::tuple<int, int, int>, uint32_t> corners;

    std::string text;
    int lineNo = 0;
    while (std::getline(file, text)) {
        ++lineNo;
        if (auto hash = text.find('#'); hash != std::string::npos) text.resize(hash);
        std::istringstream in(text);
        std::string tag;
        if (!(in >> tag)) continue;
        std::vector<std::string> args;
        for (std::string a; in >> a;) args.push_back(a);
        if (tag == "v") {
            if (args.size() < 3) ObjFail(path, lineNo, "a vertex needs three coordinates");
            positions.push_back({-ParseFloat(args[0], path, lineNo), ParseFloat(args[1], path, lineNo),
                                 ParseFloat(args[2], path, lineNo)});
        } else if (tag == "vt") {
            if (args.size() < 2) ObjFail(path, lineNo, "a texture coordinate needs two values");
            texcoords.push_back({ParseFloat(args[0], path, lineNo), ParseFloat(args[1], path, lineNo)});
        } else if (tag == "vn") {
            if (args.size() < 3) ObjFail(path, lineNo, "a normal needs three values");
            normals.push_back({-ParseFloat(args[0], path, lineNo), ParseFloat(args[1], path, lineNo),
                               ParseFloat(args[2], path, lineNo)});
        } else if (tag == "usemtl") {
            std::string material = args.empty() ? "" : args[0];
            auto it = subByMaterial.find(material);
            if (it == subByMaterial.end()) {
                // The first material takes over the default sub-mesh if nothing used it yet.
                size_t index = subByMaterial.empty() && subs[0].empty() ? 0 : subs.size();
                if (index == subs.size()) subs.emplace_back();
                it = subByMaterial.emplace(material, index).first;
            }
            // Returning to an earlier material continues its sub-mesh, so a, b, a gives two
            // sub-meshes, ordered by first use.
            currentSub = it->second;
        } else if (tag == "f") {
            if (args.size() < 3) ObjFail(path, lineNo, "a face needs at least three corners");
            // Output indices of this polygon's corners. Four corners 0, 1, 2, 3 become triangles
            // (0, 2, 1) and (0, 3, 2).
            std::vector<uint32_t> face;
            for (auto& corner : args) {
                // Position, texture and normal text in that order; "5//2" leaves the middle one
                // empty, which counts as absent.
                std::string parts[3];
                int k = 0;
                for (char ch : corner) {
                    if (ch == '/') {
                        if (++k > 2) ObjFail(path, lineNo, "bad face corner '" + corner + "'");
                    } else {
                        parts[k] += ch;
                    }
                }
                int vi = ResolveIndex(parts[0], positions.size(), path, lineNo);
                int ti = parts[1].empty() ? -1 : ResolveIndex(parts[1], texcoords.size(), path, lineNo);
                int ni = parts[2].empty() ? -1 : ResolveIndex(parts[2], normals.size(), path, lineNo);
                auto key = std::make_tuple(vi, ti, ni);
                auto found = corners.find(key);
                if (found == corners.end()) {
                    outV.push_back(positions[vi]);
                    // Zero stands in for an absent value, here and for normals, to keep the three
                    // lists the same length.
                    outUv.push_back(ti >= 0 ? texcoords[ti] : Vector2{});
                    outN.push_back(ni >= 0 ? normals[ni] : Vector3{});
                    anyUv |= ti >= 0;
                    anyNormals |= ni >= 0;
                    found = corners.emplace(key, static_cast<uint32_t>(outV.size() - 1)).first;
                }
                face.push_back(found->second);
            }
            // A fan; mirroring x turned the file's winding, so each triangle is reversed.
            for (size_t i = 1; i + 1 < face.size(); ++i)
                subs[currentSub].insert(subs[currentSub].end(), {face[0], face[i + 1], face[i]});
        }
        // Other statements (o, g, s, mtllib, l, p) carry nothing a mesh keeps.
    }
    if (outV.empty()) throw std::runtime_error("'" + path + "' has no faces");

    auto mesh = std::make_unique<Mesh>();
    mesh->name = std::filesystem::path(path).stem().string();
    mesh->SetVertices(std::move(outV));
    if (anyUv) mesh->SetUV(std::move(outUv));
    mesh->SetSubMeshCount(static_cast<int>(subs.size()));
    for (size_t i = 0; i < subs.size(); ++i) mesh->SetTriangles(std::move(subs[i]), static_cast<int>(i));
    // Corners without a normal in a file that has some get the computed one; so does a file without any.
    bool complete = anyNormals;
    // A single zero normal is enough to have the whole list recomputed, because RecalculateNormals
    // replaces every entry. It runs after SetTriangles since it works from the stored triangles.
    for (auto& n : outN) complete = complete && n.sqrMagnitude() > 0;
    if (complete) mesh->SetNormals(std::move(outN));
    else mesh->RecalculateNormals();
    return mesh;
}

}  // namespace engine
