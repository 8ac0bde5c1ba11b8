/*
 * Turns one camera's matrices, skybox material and lights into a SkyView, then finds which pixels
 * need the sky shader. MakeSkyView comes first; SkyShadedRect sends a grid of rays through its
 * result and boxes those that Differs picks out. The thresholds follow the shader's gradient, so a
 * change there has to be matched here.
 */
#include "platform/render/sky_view.h"

#include <algorithm>
#include <cmath>

#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/render_backend.h"

namespace engine {

namespace {

// The sky shader's gradient below the horizon: the ground colour is reached where the ray points
// down by a sixth (about 9.6 degrees); a little margin keeps rounding out of it.
constexpr float kFlatBelow = -1.0f / 6.0f - 0.01f;
// The sun's glow under a 4096th of full scale cannot move an eight-bit channel by more than
// what rounding already does.
constexpr float kGlowNegligible = 1.0f / 4096.0f;
constexpr int kGridColumns = 32, kGridRows = 18;

}  // namespace

Vector3 SkyView::Ray(Vector2 ndc) const {
    Vector3 nearP = invViewProj.MultiplyPoint({ndc.x, ndc.y, -1.0f});
    Vector3 farP = invViewProj.MultiplyPoint({ndc.x, ndc.y, 1.0f});
    return (farP - nearP).normalized();
}

Color SkyView::Flat() const { return {ground.r * exposure, ground.g * exposure, ground.b * exposure, 1.0f}; }

// With sun colour and exposure at 1, a ray whose dot with toSun is 0.5 glows by about 0.00004 and
// counts as flat; at 0.7 it glows by about 0.002 and differs. A zero toSun gives no glow.
bool SkyView::Differs(const Vector3& ray) const {
    if (ray.y > kFlatBelow) return true;
    float sun = std::max(Vector3::Dot(ray, toSun), 0.0f);
    float glow = std::pow(sun, 900.0f) * 4.0f + std::pow(sun, 12.0f) * 0.15f;
    float brightest = std::max({sunColor.r, sunColor.g, sunColor.b, 0.0f});
    return glow * brightest * exposure > kGlowNegligible;
}

SkyView MakeSkyView(const CameraRenderData& data) {
    SkyView sky;
    Matrix4x4 view = data.view;
    view(0, 3) = view(1, 3) = view(2, 3) = 0;
    Matrix4x4 proj = data.projection;
    bool perspective = Mathf::Abs(proj(3, 2)) > 0.5f;
    // A perspective matrix has -1 at (3, 2), an orthographic one 0. The new row matches near 0.1
    // and far 1000 for either kind.
    proj.SetRow(2, perspective ? Vector4{0, 0, -1.0002f, -0.20002f} : Vector4{0, 0, -0.002f, -1.0002f});
    sky.invViewProj = (proj * view).inverse();
    if (const Material* m = data.skybox) {
        sky.tint = m->GetColor("_SkyTint");
        sky.horizon = m->GetColor("_HorizonColor");
        sky.ground = m->GetColor("_GroundColor");
        sky.exposure = m->HasProperty("_Exposure") ? m->GetFloat("_Exposure") : 1.0f;
    }
    for (const LightData& l : data.lights)
        if (l.type == Light::Type::Directional) {
            // Negated because a light's direction is the way it shines; the first directional
            // light wins.
            sky.toSun = -l.direction.normalized();
            sky.sunColor = l.color;
            break;
        }
    return sky;
}

Rect SkyShadedRect(const SkyView& sky, const Rect& viewport) {
    // An inverted box, so hiX stays below loX when no ray differs. If columns 10 to 20 differ, it
    // becomes 9 to 21: pixels 360 to 840 of a viewport 1280 wide.
    int loX = kGridColumns + 1, hiX = -2, loY = kGridRows + 1, hiY = -2;
    for (int j = 0; j <= kGridRows; ++j)
        for (int i = 0; i <= kGridColumns; ++i) {
            Vector2 ndc{2.0f * i / kGridColumns - 1.0f, 2.0f * j / kGridRows - 1.0f};
            if (!sky.Differs(sky.Ray(ndc))) continue;
            loX = std::min(loX, i - 1);
            hiX = std::max(hiX, i + 1);
            loY = std::min(loY, j - 1);
            hiY = std::max(hiY, j + 1);
        }
    if (hiX < loX) return {viewport.x, viewport.y, 0, 0};
    // The extra cell can lie outside the grid, at -1 or 33, hence the clamp.
    auto column = [&](int i) { return viewport.x + viewport.width * std::clamp(i, 0, kGridColumns) / kGridColumns; };
    auto row = [&](int j) { return viewport.y + viewport.height * std::clamp(j, 0, kGridRows) / kGridRows; };
    float x0 = std::floor(column(loX)), x1 = std::ceil(column(hiX));
    float y0 = std::floor(row(loY)), y1 = std::ceil(row(hiY));
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace engine
