// Axis-aligned boxes, shared by rendering (culling) and anything else that needs bounds.
// Header only, on top of math.h.
#pragma once

#include "platform/core/math.h"

namespace engine {

// An axis-aligned box by centre and half size.
struct Bounds {
    Vector3 center;
    Vector3 extents;

    Bounds() = default;
    Bounds(const Vector3& c, const Vector3& size) : center(c), extents(size * 0.5f) {}

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMinMax(const Vector3& lo, const Vector3& hi) {
        center = (lo + hi) * 0.5f;
        extents = (hi - lo) * 0.5f;
    }
    void Encapsulate(const Vector3& p) { SetMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p)); }
    void Encapsulate(const Bounds& b) {
        SetMinMax(Vector3::Min(min(), b.min()), Vector3::Max(max(), b.max()));
    }
    bool Contains(const Vector3& p) const {
        Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    bool Intersects(const Bounds& b) const {
        Vector3 lo = min(), hi = max(), blo = b.min(), bhi = b.max();
        return lo.x <= bhi.x && hi.x >= blo.x && lo.y <= bhi.y && hi.y >= blo.y && lo.z <= bhi.z && hi.z >= blo.z;
    }
    // The box around this one after an affine transform (a TRS matrix).
    Bounds Transformed(const Matrix4x4& m) const {
        Bounds r;
        r.center = m.MultiplyPoint3x4(center);
        for (int row = 0; row < 3; ++row) {
            float e = Mathf::Abs(m(row, 0)) * extents.x + Mathf::Abs(m(row, 1)) * extents.y +
                      Mathf::Abs(m(row, 2)) * extents.z;
            (row == 0 ? r.extents.x : row == 1 ? r.extents.y : r.extents.z) = e;
        }
        return r;
    }
};

}  // namespace engine
