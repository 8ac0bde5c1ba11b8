/*
 * Holds the GLSL text of the renderer's programs: lit geometry, sky, image effects and interface.
 * The sources carry no #version line; BuildProgram puts the dialect header and the variant's
 * defines in front, so the text must be valid in both GLSL 3.30 core and ES 3.00. Vertex and
 * fragment sources are joined by the names of their outputs and inputs, and C++ code sets uniforms
 * by name, so a rename has to be made on every side. Image effects form a chain in which each pass
 * samples the texture the one before it wrote.
 */
#include "platform/render/gl_shaders.h"

namespace engine::gl_shaders {

// Attributes 0 to 2 come from the mesh buffer and 3 to 6 are one matrix per instance. The normal
// trick needs perpendicular matrix columns: with an x scale of 2, the normal's x is divided by 4
// and multiplied by a column of length 2, giving the 1/2 an inverse transpose would. The 1e-12
// floor guards a zero scale. The shadow lookup moves along the normal by 0.5 texel when facing the
// light and by 1.5 when edge-on. Its result is not divided by w, so uShadowMatrix must be affine.
const char* const kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uViewProj;
uniform vec4 uTexST;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
#ifdef MIRROR
out vec4 vClip;
#endif
#ifdef SHADOWS
uniform mat4 uShadowMatrix;    // world to the map: x, y and depth in 0…1
uniform vec2 uShadowTexel;     // the map's texel, and its size in metres
uniform vec3 uShadowDirection; // the way the shadow light travels
out vec3 vShadowCoord;
#endif
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    mat3 m = mat3(model);
    // The inverse transpose of a rotation-and-scale matrix without its inverse: M / scale².
    vec3 scale2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vNormal = m * (aNormal / max(scale2, vec3(1e-12)));
    vWorldPos = world.xyz;
    vUv = aUv * uTexST.xy + uTexST.zw;
    gl_Position = uViewProj * world;
#ifdef MIRROR
    vClip = gl_Position;
#endif
#ifdef SHADOWS
    // Where the point looks the shadow map up, a little off the surface (more where the light
    // grazes it: a surface never shadows itself, and contact shadows stay attached). Linear
    // across a flat face, so worked out per vertex rather than per fragment.
    vec3 n = normalize(vNormal);
    float facing = clamp(dot(n, -uShadowDirection), 0.0, 1.0);
    vShadowCoord = (uShadowMatrix * vec4(world.xyz + n * uShadowTexel.y * (1.5 - facing), 1.0)).xyz;
#endif
}
)";

// Defining DIR_COUNT requires POINT_COUNT and FOG_MODE too, as one guard covers all three. Mask
// bits for point lights follow the directional ones: with 2 directional lights, point light 0 is
// bit 2, so mask and counts must agree. Counts may not exceed 4 and 8, the array sizes. Point
// light falls off as a square: halfway through its range a quarter remains. Shadows fade over the
// last tenth of their distance: at 95 of 100 they have half strength. Linear fog from 10 to 50
// leaves a point at 20 with 75% of its colour.
const char* const kSceneFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
#ifdef MIRROR
in vec4 vClip;
#endif
out vec4 fragColor;
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform vec3 uAmbient;
uniform int uDirCount;
uniform vec3 uDirDirection[4];
uniform vec3 uDirColor[4];
uniform int uPointCount;
uniform vec4 uPointPosRange[8];
uniform vec3 uPointColor[8];
uniform vec3 uCameraPos;
uniform int uFogMode;       // 0 none, 1 linear, 2 exponential, 3 exponential squared
uniform vec3 uFogColor;
uniform vec3 uFogParams;    // density, start, end
uniform int uLightMask;     // bit i: light i reaches this batch (directional lights, then points)
// Shadows of one directional light: SHADOWS 1 (hard) takes one plain fetch, 2 (soft) one
// comparison tap filtered over 2 × 2 texels.
uniform int uShadowLight;   // -1: none
#ifdef SHADOWS
uniform float uShadowStrength;
#if SHADOWS == 1
uniform sampler2D uShadowMap;  // depth read as a value and compared here: one plain fetch
#else
uniform sampler2DShadow uShadowMap;
#endif
uniform float uShadowDistance;
in vec3 vShadowCoord;         // the point's place in the map (see the vertex stage)
#endif
#ifdef SELF_ILLUM
uniform sampler2D uIllumTex;
uniform float uEmission;
#endif
#ifdef MIRROR
uniform sampler2D uReflectionTex;
#endif
// A program built for one camera's lights and fog has their counts and mode compiled in: the
// loops unroll and index the light arrays by constants. The software rasteriser runs a loop
// bounded by a uniform, and gathers from arrays indexed by its counter, for every fragment;
// that was about three quarters of the lit shader's cost.
#ifndef DIR_COUNT
#define DIR_COUNT uDirCount
#define POINT_COUNT uPointCount
#define FOG_MODE uFogMode
#endif

// 1 where the shadow light reaches the point, down to 1 - strength in full shadow.
float Shadow(vec3 n) {
#ifndef SHADOWS
    return 1.0;
#else
    float dist = length(vWorldPos - uCameraPos);
    if (dist >= uShadowDistance) return 1.0;
    vec3 c = vShadowCoord;
    if (c.x <= 0.0 || c.y <= 0.0 || c.x >= 1.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
#if SHADOWS == 1
    float lit = step(c.z, texture(uShadowMap, c.xy).r);
#else
    // One comparison tap, filtered over 2 × 2 texels by the sampler: measured on the software
    // renderer it costs less than four taps over 4 × 4 texels and looks the same at 2048 texels.
    float lit = texture(uShadowMap, c);
#endif
    float fade = clamp((uShadowDistance - dist) / (0.1 * uShadowDistance), 0.0, 1.0);
    return 1.0 - uShadowStrength * (1.0 - lit) * fade;
#endif
}

vec3 Lighting(vec3 n) {
    vec3 light = uAmbient;
    float shadow = Shadow(n);
    // The mask multiplies rather than branches: the rasteriser would run a branch's body anyway.
    for (int i = 0; i < DIR_COUNT; ++i) {
        float on = float((uLightMask >> i) & 1) * (i == uShadowLight ? shadow : 1.0);
        light += uDirColor[i] * max(dot(n, -uDirDirection[i]), 0.0) * on;
    }
    for (int i = 0; i < POINT_COUNT; ++i) {
        float on = float((uLightMask >> (DIR_COUNT + i)) & 1);
        vec3 toLight = uPointPosRange[i].xyz - vWorldPos;
        float dist = length(toLight);
        float fade = clamp(1.0 - dist / uPointPosRange[i].w, 0.0, 1.0);
        light += uPointColor[i] * max(dot(n, toLight / max(dist, 1e-4)), 0.0) * fade * fade * on;
    }
    return light;
}

void main() {
    vec4 albedo = uColor * texture(uMainTex, vUv);
#if defined(UNLIT)
    vec3 color = albedo.rgb;
#elif defined(MIRROR)
    vec2 screen = vClip.xy / vClip.w * 0.5 + 0.5;
    vec3 color = albedo.rgb * texture(uReflectionTex, screen).rgb;
#else
    vec3 color = albedo.rgb * Lighting(normalize(vNormal));
#endif
#ifdef SELF_ILLUM
    color += albedo.rgb * texture(uIllumTex, vUv).a * uEmission;
#endif
    if (FOG_MODE != 0) {
        float dist = length(vWorldPos - uCameraPos);
        float f;
        if (FOG_MODE == 1) f = (uFogParams.z - dist) / max(uFogParams.z - uFogParams.y, 1e-4);
        else if (FOG_MODE == 2) f = exp(-uFogParams.x * dist);
        else f = exp(-(uFogParams.x * dist) * (uFogParams.x * dist));
        color = mix(uFogColor, color, clamp(f, 0.0, 1.0));
    }
    fragColor = vec4(color, albedo.a);
}
)";

// Shadow casters write depth only.
const char* const kDepthFragment = R"(
void main() {}
)";

// Draws one triangle over the whole viewport without any vertex buffer: vertices 0, 1 and 2 get p
// = (0, 0), (2, 0) and (0, 2), which land at (-1, -1), (3, -1) and (-1, 3). The parts outside are
// clipped, and vUv runs from 0 to 1 over what stays visible. It needs a draw of exactly three
// vertices, as ApplyEffects makes with its empty vertex array; a single triangle also has no
// diagonal seam.
const char* const kFullscreenVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// On the far plane, so that the depth test keeps the sky off pixels that geometry covers.
const char* const kSkyVertex = R"(
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

// Finds each pixel's view direction by unprojecting it at the near and far planes and subtracting.
// gl_FragCoord counts from the target's corner, so the viewport origin comes off first. Sky and
// ground both equal uHorizon at dir.y = 0, so they meet without a step; the ground colour is
// complete at dir.y = -1/6, and the square root gives half of the sky tint already at 0.25. The
// power of 900 makes a small disc and the power of 12 a wide glow; uSunDirection must have unit
// length or those powers run away.
const char* const kSkyFragment = R"(
out vec4 fragColor;
uniform mat4 uInvViewProj;  // the view without its translation
uniform vec4 uViewport;      // the camera's pixel rectangle in the target
uniform vec2 uTargetSize;
uniform vec3 uSkyTint;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform float uExposure;
uniform vec3 uSunDirection;  // towards the sun
uniform vec3 uSunColor;
void main() {
    vec2 ndc = (gl_FragCoord.xy - uViewport.xy) / uViewport.zw * 2.0 - 1.0;
    vec4 nearP = uInvViewProj * vec4(ndc, -1.0, 1.0);
    vec4 farP = uInvViewProj * vec4(ndc, 1.0, 1.0);
    vec3 dir = normalize(farP.xyz / farP.w - nearP.xyz / nearP.w);
    vec3 sky = mix(uHorizon, uSkyTint, pow(clamp(dir.y, 0.0, 1.0), 0.5));
    vec3 ground = mix(uHorizon, uGround, clamp(-dir.y * 6.0, 0.0, 1.0));
    vec3 color = dir.y >= 0.0 ? sky : ground;
    float sun = max(dot(dir, uSunDirection), 0.0);
    color += uSunColor * (pow(sun, 900.0) * 4.0 + pow(sun, 12.0) * 0.15);
    fragColor = vec4(color * uExposure, 1.0);
}
)";

// Four taps per pixel of the quarter-size buffer, keeping what lies above the threshold.
const char* const kBrightFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uSource;
uniform vec4 uSourceRect;  // the viewport inside the source, in texture coordinates
uniform vec2 uTexel;       // one source pixel
uniform float uThreshold;
void main() {
    vec2 uv = uSourceRect.xy + vUv * uSourceRect.zw;
    vec3 c = texture(uSource, uv + uTexel * vec2(-1, -1)).rgb + texture(uSource, uv + uTexel * vec2(1, -1)).rgb +
             texture(uSource, uv + uTexel * vec2(-1, 1)).rgb + texture(uSource, uv + uTexel * vec2(1, 1)).rgb;
    c *= 0.25;
    float peak = max(c.r, max(c.g, c.b));
    float keep = max(peak - uThreshold, 0.0) / max(1.0 - uThreshold, 1e-3);
    fragColor = vec4(c * keep, 1.0);
}
)";

// A Gaussian along one axis per pass: blurTwice sets uStep to horizontal, then vertical, which
// costs far fewer taps than a square kernel. The offsets 1.3846 and 3.2308 lie between texels, so
// with a step of one texel the linear filter fetches two weighted texels at once and five fetches
// do the work of nine. This relies on the source being filtered linearly, as BuildTarget sets it.
// The weights add up to 1 (0.227027 + 2 × 0.316216 + 2 × 0.070270), so repeated passes keep the
// brightness.
const char* const kBlurFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uSource;
uniform vec2 uStep;
void main() {
    vec3 c = texture(uSource, vUv).rgb * 0.227027;
    c += (texture(uSource, vUv + uStep * 1.3846).rgb + texture(uSource, vUv - uStep * 1.3846).rgb) * 0.316216;
    c += (texture(uSource, vUv + uStep * 3.2308).rgb + texture(uSource, vUv - uStep * 3.2308).rgb) * 0.070270;
    fragColor = vec4(c, 1.0);
}
)";

// Sky pixels near the sun, from the finished picture and its depth.
const char* const kShaftMaskFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uSource;
uniform sampler2D uDepth;
uniform vec4 uSourceRect;
uniform vec2 uSun;       // the sun's point in the viewport, 0…1
uniform float uAspect;
uniform float uMaxRadius;
void main() {
    vec2 uv = uSourceRect.xy + vUv * uSourceRect.zw;
    float sky = texture(uDepth, uv).r >= 0.99999 ? 1.0 : 0.0;
    vec2 d = (vUv - uSun) * vec2(uAspect, 1.0);
    float fall = 1.0 - smoothstep(0.0, uMaxRadius, length(d));
    vec3 c = texture(uSource, uv).rgb;
    fragColor = vec4(c * sky * fall, 1.0);
}
)";

// Averages six samples on the way from the pixel towards the sun, which smears bright mask pixels
// into streaks pointing away from it. uRadius is the share of that way: at 0.6 each step covers a
// tenth, and the sixth sample lies halfway, since the first is the pixel itself. ApplyEffects
// feeds the output back in, so the gaps between samples of one pass are filled by the next. uSun
// may lie outside 0…1; samples past the border then repeat the edge pixel.
const char* const kRadialBlurFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uSource;
uniform vec2 uSun;
uniform float uRadius;
void main() {
    vec2 toSun = (uSun - vUv) * uRadius / 6.0;
    vec3 c = vec3(0.0);
    vec2 uv = vUv;
    for (int i = 0; i < 6; ++i) {
        c += texture(uSource, uv).rgb;
        uv += toSun;
    }
    fragColor = vec4(c / 6.0, 1.0);
}
)";

// Scales the small effect buffer by a tint. The adding itself is done by the blend state:
// composite in ApplyEffects sets GL_ONE, GL_ONE, and without it this pass would overwrite the
// picture. Linear filtering enlarges the quarter-size source to the viewport. Bloom passes its
// intensity as a grey tint and the shafts pass their scaled sun colour; a tint of zero leaves the
// picture's colour as it was.
const char* const kAddFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uSource;
uniform vec3 uTint;
void main() {
    fragColor = vec4(texture(uSource, vUv).rgb * uTint, 1.0);
}
)";

// A camera's view out of its map: the view's texture coordinates run along two axes from an
// origin, so a view turned about the vertical reads the map turned the other way.
const char* const kMapViewFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uSource;
uniform vec2 uOrigin;
uniform vec2 uAxisS;
uniform vec2 uAxisT;
void main() {
    fragColor = texture(uSource, uOrigin + vUv.x * uAxisS + vUv.y * uAxisT);
}
)";

// Edge smoothing over the finished picture: where the luma of the corners around a pixel
// spans enough contrast, blend along the edge's direction (found from the corner lumas) with two
// or four taps, keeping the two-tap blend when the wider one overshoots the local range.
// It runs as two passes, because the software rasteriser runs both sides of every branch: the
// first (EDGE_MARK) copies the picture and marks each pixel's depth as edge (0) or flat (1);
// the second, drawn at depth 0.5 with the depth test GREATER, is skipped by the rasteriser's
// early depth test wherever a whole block of pixels is flat, so its taps along the edge are paid
// only near edges. Both passes find edges with the same test, so the picture is the one a single
// pass over every pixel makes (which is also what a window without a depth buffer gets).
const char* const kEdgeSmoothFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uSource;
uniform vec2 uTexel;
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    vec3 centre = texture(uSource, vUv).rgb;
    float m = Luma(centre);
    // The corners only find edges: read unfiltered, which costs a software renderer a quarter
    // of a filtered tap, and the same texels where the picture is not scaled.
    ivec2 at = ivec2(vUv / uTexel);
    ivec2 last = textureSize(uSource, 0) - 1;
    float nw = Luma(texelFetch(uSource, clamp(at + ivec2(-1, 1), ivec2(0), last), 0).rgb);
    float ne = Luma(texelFetch(uSource, clamp(at + ivec2(1, 1), ivec2(0), last), 0).rgb);
    float sw = Luma(texelFetch(uSource, clamp(at + ivec2(-1, -1), ivec2(0), last), 0).rgb);
    float se = Luma(texelFetch(uSource, clamp(at + ivec2(1, -1), ivec2(0), last), 0).rgb);
    float lo = min(m, min(min(nw, ne), min(sw, se)));
    float hi = max(m, max(max(nw, ne), max(sw, se)));
    // Flat areas keep their pixel: below the contrast threshold nothing is blended.
    bool plain = hi - lo < max(0.0312, hi * 0.125);
#ifdef EDGE_MARK
    fragColor = vec4(centre, 1.0);
    gl_FragDepth = plain ? 1.0 : 0.0;
#else
    if (plain) {
        fragColor = vec4(centre, 1.0);
        return;
    }
    vec2 dir = vec2((sw + se) - (nw + ne), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), -8.0, 8.0) * uTexel;
    vec3 two = 0.5 * (texture(uSource, vUv - dir / 6.0).rgb + texture(uSource, vUv + dir / 6.0).rgb);
    vec3 four = 0.5 * two + 0.25 * (texture(uSource, vUv - dir * 0.5).rgb + texture(uSource, vUv + dir * 0.5).rgb);
    float l4 = Luma(four);
    fragColor = vec4((l4 < lo || l4 > hi) ? two : four, 1.0);
#endif
}
)";

// Positions share the unit of uScreen and start at the bottom left, with y upwards: on a screen
// 800 wide, x = 200 becomes 200 / 800 × 2 - 1 = -0.5. Nothing is flipped here, so a layout counted
// from the top must be turned over before its vertices are written. The colour is used as 0…1, so
// the bytes of UiVertex have to arrive as normalised attributes. Depth is constant, so overlapping
// items depend on the order they are drawn in.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// One product serves images, text and plain fills: where the texture is white, the vertex colour
// comes through unchanged, so a fill only needs coordinates that point at a white texel and can
// share a draw with glyphs from the same page. Colour is not multiplied by alpha here, which
// leaves that to the blend state.
const char* const kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uTexture;
void main() {
    fragColor = texture(uTexture, vUv) * vColor;
}
)";

}  // namespace engine::gl_shaders
