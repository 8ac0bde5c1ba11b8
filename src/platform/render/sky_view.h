// The procedural sky as one camera sees it: what its shader is given, and the part of the view
// where it has to run at all.
//
// Far enough below the horizon and away from the sun the sky is one flat colour (the ground's,
// exposed). The camera's clear lays that colour down, and the sky pass, which comes after the
// opaque geometry and tests every pixel of its rectangle against depth (on a software rasteriser
// nearly as dear as shading it), is scissored to the rectangle where the sky is anything else.
#pragma once

#include "platform/core/math.h"

namespace engine {

struct CameraRenderData;

struct SkyView {
    // Clip space to the view without its translation: only the rays matter. The projection's
    // depth row is a plain one (an oblique mirror's would turn some rays backwards).
    Matrix4x4 invViewProj;
    Color tint, horizon, ground;
    float exposure = 1;
    Vector3 toSun;  // zero without a directional light
    Color sunColor = Color::black();

    // The ray through a point of the viewport given in normalised device coordinates.
    Vector3 Ray(Vector2 ndc) const;
    // What the sky is wherever Differs() is false (alpha 1, as the sky writes).
    Color Flat() const;
    // Whether the sky along `ray` may come out other than Flat() in eight-bit colour: above a
    // band below the horizon, or in the sun's glow.
    bool Differs(const Vector3& ray) const;
};

SkyView MakeSkyView(const CameraRenderData& data);

// The rectangle of `viewport` (target pixels, whole pixels) outside which every ray is Flat():
// the box of a grid of rays that differ, one grid cell wider all round. The set that differs is
// a broad band and a broad disc, far wider than a cell, so no part of it slips between the rays.
// Width 0 when no ray differs.
Rect SkyShadedRect(const SkyView& sky, const Rect& viewport);

}  // namespace engine
