#include <gtest/gtest.h>

#include "platform/physics/physics_world.h"  // Ray
#include "render_fixture.h"

using namespace engine;

namespace {

void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class CameraTest : public testing_support::RenderTest {};

TEST_F(CameraTest, ProjectsPointsLikeALeftHandedCamera) {
    Camera* cam = MakeCamera("cam", {0, 0, -10});
    // Straight ahead is the centre; right and up stay right and up on screen.
    ExpectNear(cam->WorldToScreenPoint({0, 0, 0}), {640, 360, 10});
    Vector3 right = cam->WorldToScreenPoint({1, 0, 0}), up = cam->WorldToScreenPoint({0, 1, 0});
    EXPECT_GT(right.x, 640);
    EXPECT_GT(up.y, 360);
    // Behind the camera, the distance is negative.
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -20}).z, 0);

    // A camera turned to look along +x.
    cam->transform().SetEulerAngles({0, 90, 0});
    ExpectNear(cam->WorldToScreenPoint({10, 0, -10}), {640, 360, 10});
}

TEST_F(CameraTest, ScreenPointsRoundTripThroughTheWorld) {
    for (bool ortho : {false, true}) {
        Camera* cam = MakeCamera(ortho ? "ortho" : "persp", {3, 4, -5});
        cam->transform().SetEulerAngles({20, 30, 0});
        cam->orthographic = ortho;
        for (Vector3 s : {Vector3{100, 50, 7}, Vector3{1200, 700, 30}, Vector3{640, 360, 1}}) {
            Vector3 world = cam->ScreenToWorldPoint(s);
            ExpectNear(cam->WorldToScreenPoint(world), s, 2e-2f);
            Ray ray = cam->ScreenPointToRay(s);
            // The ray passes through the same world point.
            Vector3 toPoint = world - ray.origin;
            ExpectNear(Vector3::Cross(toPoint.normalized(), ray.direction), {0, 0, 0}, 1e-3f);
            EXPECT_GT(Vector3::Dot(toPoint, ray.direction), 0);
        }
    }
}

TEST_F(CameraTest, OrthographicSizeIsHalfTheHeightAndViewportDrivesAspect) {
    Camera* cam = MakeCamera("cam");
    cam->orthographic = true;
    cam->orthographicSize = 5;
    cam->rect = {0.5f, 0, 0.5f, 1};  // the right half of 1280 × 720
    EXPECT_FLOAT_EQ(cam->aspect(), 640.0f / 720.0f);
    Vector3 corner = cam->WorldToScreenPoint({5 * cam->aspect(), 5, 0});
    ExpectNear(corner, {1280, 720, 10});
    cam->SetAspect(2);
    EXPECT_FLOAT_EQ(cam->aspect(), 2);
    cam->ResetAspect();
    EXPECT_FLOAT_EQ(cam->aspect(), 640.0f / 720.0f);
}

TEST_F(CameraTest, HandSetMatricesHoldUntilReset) {
    Camera* cam = MakeCamera("cam");
    Matrix4x4 view = Matrix4x4::Translate({1, 2, 3});
    Matrix4x4 proj = Matrix4x4::Ortho(-1, 1, -1, 1, 0.1f, 10);
    cam->SetWorldToCameraMatrix(view);
    cam->SetProjectionMatrix(proj);
    cam->transform().SetPosition({50, 50, 50});
    cam->fieldOfView = 10;
    EXPECT_EQ(cam->worldToCameraMatrix(), view);
    EXPECT_EQ(cam->projectionMatrix(), proj);
    cam->ResetWorldToCameraMatrix();
    cam->ResetProjectionMatrix();
    ExpectNear(cam->worldToCameraMatrix().MultiplyPoint3x4({50, 50, 51}), {0, 0, -1});
    EXPECT_NE(cam->projectionMatrix(), proj);
}

TEST_F(CameraTest, ObliqueNearPlaneClipsExactlyAtThePlane) {
    Camera* cam = MakeCamera("cam", {0, 0, 0});
    // A tilted plane 5 m ahead, in view space (which looks down -z): visible side beyond it.
    Vector3 n = Vector3{0.3f, 0.2f, -1}.normalized();
    Vector3 onPlane{0, 0, -5};
    Vector4 plane{n.x, n.y, n.z, -Vector3::Dot(n, onPlane)};
    Matrix4x4 p = cam->CalculateObliqueMatrix(plane);
    auto ndcZ = [&](Vector3 v) {
        Vector4 c = p * Vector4{v.x, v.y, v.z, 1};
        return c.z / c.w;
    };
    // Points on the plane land on the near plane; beyond it inside the depth range; before it outside.
    Vector3 side = Vector3::Cross(n, {0, 1, 0}).normalized();
    EXPECT_NEAR(ndcZ(onPlane), -1, 1e-4f);
    EXPECT_NEAR(ndcZ(onPlane + side * 0.5f), -1, 1e-4f);
    EXPECT_GT(ndcZ(onPlane + n * 2), -1);
    EXPECT_LT(ndcZ(onPlane + n * 2), 1);
    EXPECT_LT(ndcZ(onPlane - n * 1), -1);
    // x and y are untouched: screen positions match the plain projection.
    Matrix4x4 plain = cam->projectionMatrix();
    Vector4 a = p * Vector4{1, 1, -8, 1}, b = plain * Vector4{1, 1, -8, 1};
    EXPECT_NEAR(a.x / a.w, b.x / b.w, 1e-5f);
    EXPECT_NEAR(a.y / a.w, b.y / b.w, 1e-5f);
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    Camera* plain = MakeCamera("plain");
    Camera* first = MakeCamera("first");
    first->gameObject().SetTag("MainCamera");
    Camera* second = MakeCamera("second");
    second->gameObject().SetTag("MainCamera");
    (void)plain;
    EXPECT_EQ(Camera::main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    second->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Camera::allCamerasCount(), 1);
}

TEST_F(CameraTest, RenderTargetSizeDrivesThePixelRect) {
    Camera* cam = MakeCamera("cam");
    auto rt = std::make_unique<RenderTexture>(256, 128, 16);
    cam->targetTexture = rt.get();
    EXPECT_EQ(cam->pixelWidth(), 256);
    EXPECT_EQ(cam->pixelHeight(), 128);
    EXPECT_FLOAT_EQ(cam->aspect(), 2);
    rt.reset();  // the handle reads null once the texture is gone: back to the window
    EXPECT_EQ(cam->pixelWidth(), 1280);
}

}  // namespace
