/*
 * Checks where anchors, pivots, sizes and canvas scale put a rect in screen pixels, and how images
 * and text keep their own values in order. Layout tests load a small JSON scene into the fixture's
 * 800 × 600 window and compare world rects with numbers worked out by hand. Tests that resize the
 * window run a frame before they read anything back. The scaler cases and the text test use bare
 * components with no scene. Later tests cover prefab copies, conversion from screen points to
 * local points, fill amounts and sprite loading.
 */
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace {

using engine::Rect;
using engine::Vector2;
using engine::Vector3;
using ui_test::BoxRect;
using ui_test::CanvasJson;

class RectTransformTest : public ui_test::UiTest {};

// The checks are non-fatal and compare within a thousandth of a pixel, so one wrong rect reports
// each side that differs. The reported line is the one in here, so find the caller by its values.
void ExpectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

// Shared by several tests, whose expected numbers come straight from these values. The negative
// sizeDelta on "stretch" makes it 20 units smaller than the canvas on each axis, which leaves a
// border of 10 on each side.
const std::string kLayout = CanvasJson("canvas", 0, R"(
    {"name": "corner", "rect": )" + BoxRect(10, 20, 100, 50) + R"(},
    {"name": "stretch", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -20]},
     "children": [{"name": "topRight", "rect": {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
                                               "anchoredPosition": [-5, -5], "sizeDelta": [30, 30]}}]},
    {"name": "centre", "rect": {"sizeDelta": [40, 40]}})");

TEST_F(RectTransformTest, AnchorsPivotAndSizePlaceRectsInScreenPixels) {
    Load(kLayout);
    ExpectRect(Rect("corner")->worldRect(), {10, 20, 100, 50});
    ExpectRect(Rect("stretch")->worldRect(), {10, 10, 780, 580});
    // The parent's top right corner is at 790, 590. The offset of -5 puts this rect's own top
    // right corner at 785, 585, and taking off its size of 30 gives 755, 555.
    ExpectRect(Rect("topRight")->worldRect(), {755, 555, 30, 30});
    ExpectRect(Rect("centre")->worldRect(), {380, 280, 40, 40});  // the default anchors and pivot are the centre
    EXPECT_EQ(Rect("corner")->anchoredPosition(), (Vector2{10, 20}));
}

TEST_F(RectTransformTest, WindowResizeKeepsAnchoredPositionsAndStretchesSizes) {
    Load(kLayout);
    engine::Input::SetScreenSize(1600, 900);
    Frame();
    ExpectRect(Rect("corner")->worldRect(), {10, 20, 100, 50});
    ExpectRect(Rect("stretch")->worldRect(), {10, 10, 1580, 880});
    // Follows the parent's corner, now at 1590, 890: 1590 - 5 - 30 = 1555 and 890 - 5 - 30 = 855.
    ExpectRect(Rect("topRight")->worldRect(), {1555, 855, 30, 30});
    EXPECT_EQ(Rect("topRight")->anchoredPosition(), (Vector2{-5, -5}));
}

TEST_F(RectTransformTest, ScalerScalesTheInterfaceWithTheWindow) {
    Load(R"({"name": "canvas", "rect": {}, "components": [{"type": "Canvas"},
             {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [800, 600]}],
             "children": [{"name": "corner", "rect": )" + BoxRect(10, 20, 100, 50) + "}]}");
    // Both axes double, so the factor is 2 however the scaler weighs width against height.
    engine::Input::SetScreenSize(1600, 1200);
    Frame();
    ExpectRect(Rect("corner")->worldRect(), {20, 40, 200, 100});
    EXPECT_FLOAT_EQ(Get<engine::Canvas>("canvas")->scaleFactor(), 2.0f);
    EXPECT_EQ(Rect("canvas")->size(), (Vector2{800, 600}));  // canvas units stay the reference
}

TEST_F(RectTransformTest, ScalerModes) {
    using M = engine::CanvasScaler::ScreenMatchMode;
    // The window of 1600 × 600 is twice the reference in width and equal to it in height, so each
    // mode gives a different mix of 2 and 1. Match 0 takes the width ratio and match 1 the height
    // ratio. Halfway gives the square root of 2, a geometric mean and not 1.5. Expand takes the
    // smaller ratio and Shrink the larger.
    struct Case {
        M mode;
        float match;
        float expected;
    } cases[] = {
        {M::MatchWidthOrHeight, 0, 2},  {M::MatchWidthOrHeight, 1, 1}, {M::MatchWidthOrHeight, 0.5f, 1.4142135f},
        {M::Expand, 0, 1},              {M::Shrink, 0, 2},
    };
    engine::CanvasScaler scaler;
    scaler.uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = {800, 600};
    for (const Case& c : cases) {
        scaler.screenMatchMode = c.mode;
        scaler.matchWidthOrHeight = c.match;
        EXPECT_NEAR(scaler.ComputeScaleFactor(1600, 600), c.expected, 1e-5f) << int(c.mode) << " " << c.match;
    }
    scaler.referenceResolution = {0, 600};
    EXPECT_EQ(scaler.ComputeScaleFactor(1600, 600), 1.0f);  // a broken reference does not divide by zero
}

TEST_F(RectTransformTest, TransformMovesAndAnchoredPositionAgree) {
    Load(kLayout);
    engine::RectTransform* corner = Rect("corner");
    corner->SetPosition(Vector3(300, 200, 0));  // as a world-position tween does
    // The two agree number for number because the rect is anchored and pivoted at the bottom left
    // of a canvas that starts at the origin with scale 1.
    EXPECT_EQ(corner->anchoredPosition(), (Vector2{300, 200}));
    corner->SetAnchoredPosition({50, 60});
    EXPECT_EQ(corner->position(), Vector3(50, 60, 0));

    // Re-parented keeping the world placement: same pixels, new anchored position.
    corner->SetParent(Rect("stretch"), true);
    ExpectRect(corner->worldRect(), {50, 60, 100, 50});
    // The new parent starts at 10, 10, so 50, 60 in the world becomes 40, 50 from its corner.
    EXPECT_EQ(corner->anchoredPosition(), (Vector2{40, 50}));

    // The left and right anchors coincide, so the width is simply the size given; the height stays
    // as it was.
    corner->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, 10);
    EXPECT_EQ(corner->size(), (Vector2{10, 50}));
}

TEST_F(RectTransformTest, PrefabCopiesTakeTheFileAnchorsUnlessPlaced) {
    WriteAsset("prefabs/coin.json", R"({"name": "coin", "rect": )" + BoxRect(5, 5, 10, 10) + "}");
    Load(kLayout);
    engine::GameObject* prefab = engine().assets().LoadPrefab("prefabs/coin.json");
    engine::GameObject* a = engine().Instantiate(*prefab, Rect("stretch"));
    // With no position given, the file's offset of 5, 5 counts from the parent's corner at 10, 10.
    ExpectRect(dynamic_cast<engine::RectTransform&>(a->transform()).worldRect(), {15, 15, 10, 10});
    engine::GameObject* b = engine().Instantiate(*prefab, Vector3(420, 330, 0), engine::Quaternion::identity(),
                                                 Rect("stretch"));
    // A given position is in world space and places the pivot, here the bottom-left corner, so it
    // becomes the rect's origin whatever the parent's offset.
    ExpectRect(dynamic_cast<engine::RectTransform&>(b->transform()).worldRect(), {420, 330, 10, 10});
}

TEST_F(RectTransformTest, ScreenPointToLocalPointReportsSuccess) {
    Load(R"({"name": "canvas", "rect": {}, "components": [{"type": "Canvas"},
             {"type": "CanvasScaler", "uiScaleMode": "ConstantPixelSize", "scaleFactor": 2}],
             "children": [{"name": "box", "rect": {"sizeDelta": [100, 100]}}]})");
    // At scale 2 the box of 100 units covers 200 pixels round the window's middle: x 300 to 500
    // and y 200 to 400. The points further down lie just inside and just outside that edge.
    engine::RectTransform* box = Rect("box");
    Vector2 local;
    ASSERT_TRUE(engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*box, {400, 300}, nullptr, local));
    EXPECT_EQ(local, (Vector2{0, 0}));
    ASSERT_TRUE(engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*box, {500, 250}, nullptr, local));
    EXPECT_NEAR(local.x, 50, 1e-4f);  // canvas units: the canvas is scaled by 2
    EXPECT_NEAR(local.y, -25, 1e-4f);
    EXPECT_TRUE(engine::RectTransformUtility::RectangleContainsScreenPoint(*box, {499, 399}, nullptr));
    EXPECT_FALSE(engine::RectTransformUtility::RectangleContainsScreenPoint(*box, {501, 300}, nullptr));

    box->SetLocalEulerAngles(Vector3(0, 0, 90));  // turned in the screen plane: still convertible
    ASSERT_TRUE(engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*box, {400, 350}, nullptr, local));
    EXPECT_NEAR(local.x, 25, 1e-3f);  // +90° about z turns local x to screen up
    EXPECT_NEAR(local.y, 0, 1e-3f);

    // Values that neither call below would produce, so a write to the output on failure would
    // show.
    local = {7, 7};
    box->SetLocalEulerAngles(Vector3(0, 90, 0));  // seen edge-on
    EXPECT_FALSE(engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*box, {400, 300}, nullptr, local));
    // The turn is undone first, so that the second failure comes from the flattened x axis alone,
    // which cannot be inverted.
    box->SetLocalEulerAngles(Vector3::zero());
    box->SetLocalScale(Vector3(0, 1, 1));
    EXPECT_FALSE(engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*box, {400, 300}, nullptr, local));
    EXPECT_EQ(local, (Vector2{7, 7}));  // a failed conversion leaves the output alone
}

TEST_F(RectTransformTest, ImageFillAmountClampsAndFillsFromItsOrigin) {
    Load(CanvasJson("canvas", 0, R"({"name": "bar", "rect": )" + BoxRect(0, 0, 200, 20) +
                                     R"(, "components": [{"type": "Image", "imageType": "Filled"}]})"));
    auto* bar = Get<engine::Image>("bar");
    bar->fillMethod = engine::Image::FillMethod::Horizontal;
    // Anything outside 0 to 1 goes to the nearer end, and NaN becomes 0 so that it never reaches
    // the geometry.
    struct Case {
        float in, out;
    } cases[] = {{0.25f, 0.25f}, {1.5f, 1}, {-1, 0}, {NAN, 0}};
    for (auto c : cases) {
        bar->SetFillAmount(c.in);
        EXPECT_EQ(bar->fillAmount(), c.out) << c.in;
    }
    bar->SetFillAmount(0.25f);
    // A quarter of 200 is 50, measured from the left edge. With origin 1 the same width ends at
    // the right edge, so it starts at 200 - 50 = 150.
    ExpectRect(bar->FilledLocalRect(), {0, 0, 50, 20});
    bar->fillOrigin = 1;
    ExpectRect(bar->FilledLocalRect(), {150, 0, 50, 20});
}

TEST_F(RectTransformTest, ImageSpriteComesFromItsFile) {
    // The sprite loader has to be registered before a scene that names a sprite is loaded.
    engine::RegisterUiAssetLoaders(engine().assets());
    WriteAsset("sprites/coin.png", "not decoded here");
    // Left open in the middle of the asset path; each load below appends a file name and closes
    // the JSON.
    const std::string image = R"({"name": "icon", "rect": {}, "components": [{"type": "Image", "sprite": {"asset": ")";
    Load(CanvasJson("canvas", 0, image + R"(sprites/coin.png"}}]})"));
    engine::Sprite* sprite = Get<engine::Image>("icon")->sprite.get();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->texturePath, (AssetDir() / "sprites/coin.png").string());

    try {
        Load(CanvasJson("canvas", 0, image + R"(sprites/missing.png"}}]})"));
        ADD_FAILURE() << "a missing sprite must fail the load";
    } catch (const engine::SceneError& e) {
        // The error has to name the asset, so that whoever edits the scene can tell which
        // reference is broken.
        EXPECT_NE(std::string(e.what()).find("sprites/missing.png"), std::string::npos) << e.what();
    }
}

TEST_F(RectTransformTest, TextSplitsLines) {
    engine::Text t;
    // Two line breaks make three lines: the one at the end leaves an empty last line that still
    // counts.
    t.text = "Park here\nall six sensors\n";
    auto lines = t.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "all six sensors");
    EXPECT_EQ(lines[2], "");
}

}  // namespace
