/*
 * Checks that meshes from three sources, built-in primitives, OBJ text and hand-set arrays, come
 * out with usable bounds, normals and winding. The winding helper is shared by all three groups,
 * because a triangle wound against its normals would be taken for a back face. The OBJ tests pass
 * their text through a temporary file, since the loader takes a path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/render/mesh.h"

using namespace engine;

namespace {

// Every front face must wind clockwise seen from outside: Cross(b - a, c - a) along the normals.
void ExpectOutwardWinding(const Mesh& m) {
    for (int s = 0; s < m.subMeshCount(); ++s) {
        const auto& t = m.GetTriangles(s);
        for (size_t i = 0; i < t.size(); i += 3) {
            Vector3 a = m.vertices()[t[i]], b = m.vertices()[t[i + 1]], c = m.vertices()[t[i + 2]];
            // Only the sign of the dot product matters, so the three normals are summed without
            // dividing or normalising.
            Vector3 n = m.normals()[t[i]] + m.normals()[t[i + 1]] + m.normals()[t[i + 2]];
            ASSERT_GT(Vector3::Dot(Vector3::Cross(b - a, c - a), n), 0) << m.name << " triangle " << i / 3;
        }
    }
}

void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(MeshPrimitives, HaveUnitSizesOutwardWindingAndMatchingAttributes) {
    struct Case {
        PrimitiveType type;
        Vector3 size;
    };
    const Case cases[] = {{PrimitiveType::Cube, {1, 1, 1}},     {PrimitiveType::Plane, {10, 0, 10}},
                          {PrimitiveType::Quad, {1, 1, 0}},     {PrimitiveType::Cylinder, {1, 2, 1}},
                          {PrimitiveType::Sphere, {1, 1, 1}},   {PrimitiveType::Icosphere, {1, 1, 1}}};
    for (const Case& c : cases) {
        auto m = Mesh::CreatePrimitive(c.type);
        SCOPED_TRACE(m->name);
        ExpectNear(m->bounds().size(), c.size);
        ExpectNear(m->bounds().center, {0, 0, 0});
        EXPECT_EQ(m->normals().size(), m->vertices().size());
        EXPECT_EQ(m->uv().size(), m->vertices().size());
        EXPECT_GT(m->triangleCount(), 0);
        ExpectOutwardWinding(*m);
    }
}

TEST(MeshPrimitives, QuadFacesACameraLookingAlongZ) {
    auto q = Mesh::CreatePrimitive(PrimitiveType::Quad);
    // The quad's normals point to -z, towards a viewer who stands at negative z and looks along
    // +z.
    for (auto& n : q->normals()) ExpectNear(n, {0, 0, -1});
}

class ObjFile : public ::testing::Test {
protected:
    std::string Write(const std::string& text) {
        // The process id keeps test runs in parallel from overwriting each other's file. Repeated
        // calls within one test reuse the path, so one removal at the end is enough.
        path_ = std::filesystem::temp_directory_path() / ("citybus-obj-" + std::to_string(::getpid()) + ".obj");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed out.
        std::ofstream(path_) << text;
        return path_.string();
    }
    ~ObjFile() override { std::filesystem::remove(path_); }
    std::filesystem::path path_;
};

TEST_F(ObjFile, MirrorsXKeepsOutwardWindingAndSharesCorners) {
    // A unit square in the xy plane facing +z in the file's right-handed space (counter-clockwise
    // seen from +z), written with a negative index, and a second material.
    auto m = Mesh::LoadObj(Write("# square\n"
                                 "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                 "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                 "vn 0 0 1\n"
                                 "usemtl a\n"
                                 "f 1/1/1 2/2/1 3/3/1 -1/4/1\n"
                                 "usemtl b\n"
                                 "f 1/1/1 3/3/1 4/4/1\n"));
    // Each usemtl opens a submesh. The four-cornered face is split into two triangles, giving 6
    // indices, and the second face gives 3.
    EXPECT_EQ(m->subMeshCount(), 2);
    EXPECT_EQ(m->GetTriangles(0).size(), 6u);
    EXPECT_EQ(m->GetTriangles(1).size(), 3u);
    // The corner -1/4/1 counts back from the last vertex and equals 4/4/1, so the seven face
    // corners name only four different ones.
    EXPECT_EQ(m->vertices().size(), 4u);  // corners repeated with the same indices are shared
    // X is negated on loading, so the range 0 to 1 becomes -1 to 0.
    ExpectNear(m->bounds().min(), {-1, 0, 0});
    ExpectNear(m->normals()[0], {0, 0, 1});
    ExpectOutwardWinding(*m);
}

TEST_F(ObjFile, ComputesNormalsWhenTheFileHasNone) {
    auto m = Mesh::LoadObj(Write("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));
    for (auto& n : m->normals()) ExpectNear(n, {0, 0, 1});
    // Mirroring x alone would turn this triangle's cross product to -z, so the corner order has to
    // be reversed as well.
    ExpectOutwardWinding(*m);
}

TEST_F(ObjFile, BadContentNamesFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Lines are counted from 1, so the face on the third line is reported as ":3". A file without
    // faces has no single line to blame.
    const Case cases[] = {{"v 0 0 0\nv 1 0 0\nf 1 2 9\n", ":3: index 9 is out of range"},
                          {"v 0 0 zero\n", ":1: bad number 'zero'"},
                          {"v 0 0 0\nv 1 0 0\nf 1 2\n", ":3: a face needs at least three corners"},
                          {"v 0 0 0\n", "has no faces"}};
    for (const Case& c : cases) {
        std::string path = Write(c.text);
        try {
            Mesh::LoadObj(path);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(Mesh::LoadObj("/nonexistent/model.obj"), std::runtime_error);
}

TEST(MeshEditing, DropsTrianglesPastTheVertexListAndTracksChanges) {
    Mesh m;
    m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    unsigned before = m.version();
    // Index 7 does not exist among three vertices, so the whole second triangle is dropped and
    // three indices remain.
    m.SetTriangles({0, 1, 2, 0, 1, 7});
    EXPECT_EQ(m.GetTriangles(0).size(), 3u);
    EXPECT_GT(m.version(), before);
    m.RecalculateNormals();
    ExpectOutwardWinding(m);
}

}  // namespace
