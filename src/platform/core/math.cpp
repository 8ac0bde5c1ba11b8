/*
 * Computes the heavier vector, rotation and matrix operations that the header only declares.
 * Nothing is kept between calls: the damped springs read and rewrite a velocity that the caller
 * owns and must pass back on the next step. Rotations are built as half-angle quaternions, either
 * directly or from an orthonormal basis, and blending, Euler extraction and matrix conversion all
 * work from that form. The Euler builder, the Euler reader and the quaternion-to-matrix code rely
 * on one multiplication order and one set of matrix entries, so a sign or order changed in one
 * must be changed in all of them.
 */
#include "platform/core/math.h"

namespace engine {

namespace Mathf {
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime, float maxSpeed) {
    // The floor keeps omega finite when smoothTime is zero or negative.
    smoothTime = Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    // A cheap fit of exp(-omega * dt), accurate for the step sizes a frame produces.
    float x = omega * deltaTime;
    // With smoothTime 1 and deltaTime 0.5, omega is 2, x is 1 and decay is 1 / 2.715, about 0.368.
    // Going from 0 to 10 at zero velocity, change and temp are both -10, so output is 10 - 20 *
    // 0.368, about 2.63, and velocity becomes about 7.37.
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    // The speed cap below replaces target with a nearer goal, but the overshoot test must still
    // compare against the goal the caller asked for.
    float originalTarget = target;
    float maxChange = maxSpeed * smoothTime;
    // Limiting the distance to the goal is what limits the speed, since the spring pulls in
    // proportion to it. With an infinite maxSpeed this changes nothing.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Overshoot: land on the target and stop. Zero velocity directly; dividing by deltaTime
    // would turn a zero-length frame into NaN.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        velocity = 0.0f;
    }
    return output;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime,
                      float maxSpeed) {
    // Moves target to the equivalent angle nearest current, so the spring takes the short way:
    // from 350 to 10 the difference is 20 and the target becomes 370. The result is therefore not
    // wrapped and can leave [0, 360).
    target = current + DeltaAngle(current, target);
    return SmoothDamp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}
}  // namespace Mathf

namespace {
// Repeat can land exactly on 360 after rounding; angles reported to callers stay in [0, 360).
float WrapDegrees(float deg) {
    // For example -1e-6 wraps to 360 - 1e-6, which a float rounds to 360, and the next line turns
    // that into 0.
    float r = Mathf::Repeat(deg, 360.0f);
    return r >= 360.0f ? 0.0f : r;
}
}  // namespace

// ---- Vector2 / Vector3 ----------------------------------------------------------------------

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
    Vector2 diff = target - current;
    float sqr = diff.sqrMagnitude();
    // Comparing squares saves a root when the target is in reach. The sign test is needed because
    // a negative step also has a positive square; such a step falls through and moves away from
    // target. The zero test prevents a division by zero below. From (0, 0) to (3, 4), a step of 5
    // returns target and a step of 1 gives (0.6, 0.8).
    if (sqr == 0.0f || (maxDistanceDelta >= 0.0f && sqr <= maxDistanceDelta * maxDistanceDelta)) return target;
    return current + diff / std::sqrt(sqr) * maxDistanceDelta;
}

float Vector2::Angle(Vector2 from, Vector2 to) {
    float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the ratio for parallel vectors slightly past 1, where acos returns NaN,
    // hence the clamp.
    return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

float Vector2::SignedAngle(Vector2 from, Vector2 to) {
    // The sign comes from the z term of the cross product: (1, 0) to (0, 1) gives +1, so +90.
    // Opposite vectors have a zero term, which Sign counts as positive, so they normally give
    // +180.
    return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
}

float Vector3::Angle(const Vector3& from, const Vector3& to) {
    float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    // Only the side that axis points to matters, not its length. Forward to right has the cross
    // product (0, 1, 0), so about up the angle is +90 and about down it is -90. An axis
    // perpendicular to the cross product gives a positive angle.
    return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}

Vector3 Vector3::MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
    Vector3 diff = target - current;
    float sqr = diff.sqrMagnitude();
    if (sqr == 0.0f || (maxDistanceDelta >= 0.0f && sqr <= maxDistanceDelta * maxDistanceDelta)) return target;
    return current + diff / std::sqrt(sqr) * maxDistanceDelta;
}

Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& targetIn, Vector3& velocity, float smoothTime,
                            float deltaTime, float maxSpeed) {
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    // Clamping the length of the whole vector keeps its direction; clamping each component would
    // bend the path and let diagonal motion go faster.
    Vector3 change = ClampMagnitude(current - targetIn, maxSpeed * smoothTime);
    Vector3 target = current - change;
    Vector3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    Vector3 output = target + (change + temp) * decay;
    // True once output has crossed the plane through targetIn that is perpendicular to the
    // approach. It uses targetIn because target may be the nearer, speed-capped goal.
    if (Dot(targetIn - current, output - targetIn) > 0.0f) {
        output = targetIn;
        velocity = zero();
    }
    return output;
}

// ---- Quaternion -----------------------------------------------------------------------------

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
    // The axis may have any length, but one too short to normalise gives identity. Without the
    // unit axis the result would not be a unit quaternion. 90 degrees about up gives (0, 0.707, 0,
    // 0.707).
    Vector3 n = axis.normalized();
    if (n == Vector3::zero()) return identity();
    float half = degrees * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float x, float y, float z) {
    float hx = x * Mathf::Deg2Rad * 0.5f, hy = y * Mathf::Deg2Rad * 0.5f, hz = z * Mathf::Deg2Rad * 0.5f;
    Quaternion qx{std::sin(hx), 0, 0, std::cos(hx)};
    Quaternion qy{0, std::sin(hy), 0, std::cos(hy)};
    Quaternion qz{0, 0, std::sin(hz), std::cos(hz)};
    // The rightmost factor acts first. eulerAngles reads its terms from the matrix of exactly this
    // product, so another order would break the round trip.
    return qy * qx * qz;
}

namespace {
// Rotation matrix with columns (right, up, forward) to quaternion; the branch picks the
// largest diagonal term so the square root never sees a value near zero.
Quaternion FromBasis(const Vector3& r, const Vector3& u, const Vector3& f) {
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    // For a rotation the trace equals 4 * w * w - 1, so a positive trace means w is large enough
    // to divide by. The basis must be orthonormal and not mirrored.
    float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0.0f) {
        float s = 0.5f / std::sqrt(trace + 1.0f);
        // Each difference of mirrored entries is 4 * w times one component, and s is 1 / (4 * w).
        // For the identity the trace is 3, s is 0.25 and w comes out as 1.
        q = {(m21 - m12) * s, (m02 - m20) * s, (m10 - m01) * s, 0.25f / s};
    } else if (m00 > m11 && m00 > m22) {
        float s = 2.0f * std::sqrt(1.0f + m00 - m11 - m22);
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        // Here s is 4 * y. Half a turn about Y has the diagonal (-1, 1, -1), so s is 2 * sqrt(4) =
        // 4, y is 1 and w is 0, a case the trace branch could not divide by.
        float s = 2.0f * std::sqrt(1.0f + m11 - m00 - m22);
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = 2.0f * std::sqrt(1.0f + m22 - m00 - m11);
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}
}  // namespace

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 f = forward.normalized();
    if (f == Vector3::zero()) return identity();
    // The operand order matters: swapping it negates r, and with it u, which rolls the result by
    // half a turn.
    Vector3 r = Vector3::Cross(up, f);
    // A zero or tiny up also lands here, because the cross product is then just as short as for a
    // parallel one.
    if (r.sqrMagnitude() < 1e-12f) return FromToRotation(Vector3::forward(), f);
    r = r.normalized();
    // f and r are perpendicular unit vectors, so u needs no normalising. It replaces the caller's
    // up, which may lean towards forward.
    Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 f = from.normalized(), t = to.normalized();
    if (f == Vector3::zero() || t == Vector3::zero()) return identity();
    float d = Vector3::Dot(f, t);
    // For opposite vectors both the cross product and 1 + d vanish, leaving nothing to normalise,
    // so an axis is chosen explicitly.
    if (d < -1.0f + 1e-6f) {
        Vector3 axis = Vector3::Cross(Vector3::right(), f);
        // right fails as a helper when f lies almost along it; up is then nearly perpendicular to
        // f and gives a usable axis. AngleAxis normalises whichever one is passed.
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), f);
        return AngleAxis(180.0f, axis);
    }
    // (from x to, 1 + from . to) is the half-angle quaternion up to scale.
    Vector3 c = Vector3::Cross(f, t);
    // From right to up, d is 0 and c is (0, 0, 1), so (0, 0, 1, 1) normalises to a 90 degree turn
    // about Z.
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& bIn, float t) {
    Quaternion b = bIn;
    float d = Dot(a, b);
    // A quaternion and its negation are the same rotation. Flipping b when the dot product is
    // negative makes the blend follow the shorter arc, and keeps theta at 90 degrees or less so
    // that s cannot approach zero at the far end.
    if (d < 0.0f) {
        d = -d;
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    float wa, wb;
    // Nearly parallel: sin(theta) underflows the division, and a linear blend is exact enough.
    if (d > 0.9995f) {
        wa = 1.0f - t;
        wb = t;
    } else {
        float theta = std::acos(d);
        float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .normalized();
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    // Flips b for the short way, as in SlerpUnclamped. The straight blend and the final normalise
    // follow the same arc without trigonometry, but the turning speed varies along it.
    float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    return Quaternion{a.x + (sign * b.x - a.x) * t, a.y + (sign * b.y - a.y) * t, a.z + (sign * b.z - a.z) * t,
                      a.w + (sign * b.w - a.w) * t}
        .normalized();
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    // Angle reports exactly 0 for nearly equal rotations, so this both snaps to the goal and
    // protects the division below.
    if (angle == 0.0f) return to;
    // With 90 degrees between them and a step of 30, t is 1/3. The cap stops at to, while a
    // negative step gives a negative t, which the unclamped blend extrapolates away from to.
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

Vector3 Quaternion::eulerAngles() const {
    // The matrix entries below hold only for a unit quaternion.
    Quaternion q = normalized();
    // Entries of the rotation matrix R = Ry(y) * Rx(x) * Rz(z):
    //   R12 = -sin x,  R02 / R22 = tan y,  R10 / R11 = tan z  (each scaled by cos x).
    float r12 = 2.0f * (q.y * q.z - q.w * q.x);
    float r02 = 2.0f * (q.x * q.z + q.w * q.y);
    float r22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    float r10 = 2.0f * (q.x * q.y + q.w * q.z);
    float r11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    // The root is never negative, so x comes out between -90 and 90 before wrapping. Other inputs
    // return as an equivalent triple: Euler(120, 0, 0) reads back as about (60, 180, 180).
    float cosX = std::sqrt(r02 * r02 + r22 * r22);
    float sinX = -r12;
    float ex = std::atan2(sinX, cosX);
    float ey, ez;
    // Below this cos x the y/z terms are rounding noise; cos x ~ sqrt(float epsilon) balances
    // the error of the two branches.
    if (cosX > 3e-4f) {
        ey = std::atan2(r02, r22);
        ez = std::atan2(r10, r11);
    } else {
        // x = +-90: only y -+ z is defined; put it all in y.
        float r00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
        float r01 = 2.0f * (q.x * q.y - q.w * q.z);
        // At x = 90, r01 is sin(y - z) and r00 is cos(y - z); at x = -90, r01 is -sin(y + z),
        // hence the sign change. Euler(90, 30, 10) reads back as about (90, 20, 0).
        ey = std::atan2(sinX > 0.0f ? r01 : -r01, r00);
        ez = 0.0f;
    }
    return {WrapDegrees(ex * Mathf::Rad2Deg), WrapDegrees(ey * Mathf::Rad2Deg), WrapDegrees(ez * Mathf::Rad2Deg)};
}

void Quaternion::ToAngleAxis(float& degrees, Vector3& axis) const {
    Quaternion q = normalized();
    // Choosing the form with w >= 0 keeps the reported angle within [0, 180].
    if (q.w < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
    degrees = 2.0f * std::acos(Mathf::Min(q.w, 1.0f)) * Mathf::Rad2Deg;
    float s = std::sqrt(Mathf::Max(0.0f, 1.0f - q.w * q.w));
    // s is the sine of half the angle. With almost no rotation there is no axis to recover, so a
    // fixed unit vector is returned instead of dividing by nearly zero.
    axis = s < 1e-6f ? Vector3::right() : Vector3{q.x / s, q.y / s, q.z / s};
}

// ---- Matrix4x4 ------------------------------------------------------------------------------

Matrix4x4 Matrix4x4::Translate(const Vector3& t) {
    Matrix4x4 r = identity();
    r(0, 3) = t.x;
    r(1, 3) = t.y;
    r(2, 3) = t.z;
    return r;
}

// Uses q as given, without normalising: a quaternion that is not of unit length yields a matrix
// that is not a pure rotation.
Matrix4x4 Matrix4x4::Rotate(const Quaternion& q) {
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4x4 r = identity();
    r(0, 0) = 1.0f - 2.0f * (yy + zz);
    r(0, 1) = 2.0f * (xy - wz);
    r(0, 2) = 2.0f * (xz + wy);
    r(1, 0) = 2.0f * (xy + wz);
    r(1, 1) = 1.0f - 2.0f * (xx + zz);
    r(1, 2) = 2.0f * (yz - wx);
    r(2, 0) = 2.0f * (xz - wy);
    r(2, 1) = 2.0f * (yz + wx);
    r(2, 2) = 1.0f - 2.0f * (xx + yy);
    return r;
}

Matrix4x4 Matrix4x4::Scale(const Vector3& s) {
    Matrix4x4 r;
    r(0, 0) = s.x;
    r(1, 1) = s.y;
    r(2, 2) = s.z;
    // A new matrix is all zeros, so the corner must be set or points would lose their w.
    r(3, 3) = 1.0f;
    return r;
}

Matrix4x4 Matrix4x4::TRS(const Vector3& pos, const Quaternion& rot, const Vector3& scale) {
    Matrix4x4 r = Rotate(rot);
    const float s[3] = {scale.x, scale.y, scale.z};
    // Scaling column by column equals multiplying by Scale on the right, without two full matrix
    // products. Scaling rows instead would apply the scale after the rotation.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) r(row, col) *= s[col];
    r(0, 3) = pos.x;
    r(1, 3) = pos.y;
    r(2, 3) = pos.z;
    return r;
}

// The angle is the vertical one, and aspect is width over height. aspect must not be zero and
// zNear must differ from zFar. With zNear 1 and zFar 3 the depth row is (-2, -3): z = -1 gives -1
// / 1 = -1, and z = -3 gives 3 / 3 = 1.
Matrix4x4 Matrix4x4::Perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
    float f = 1.0f / std::tan(fovYDegrees * Mathf::Deg2Rad * 0.5f);
    Matrix4x4 r;
    r(0, 0) = f / aspect;
    r(1, 1) = f;
    r(2, 2) = -(zFar + zNear) / (zFar - zNear);
    r(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    // Puts -z into w, so the later division by w shrinks distant points; the (3, 3) entry must
    // stay zero for this.
    r(3, 2) = -1.0f;
    return r;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 r = identity();
    r(0, 0) = 2.0f / (right - left);
    r(1, 1) = 2.0f / (top - bottom);
    r(2, 2) = -2.0f / (zFar - zNear);
    r(0, 3) = -(right + left) / (right - left);
    r(1, 3) = -(top + bottom) / (top - bottom);
    r(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return r;
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
    Vector4 v = *this * Vector4{p.x, p.y, p.z, 1.0f};
    // Callers need a nonzero w; under Perspective, w is zero for points in the plane z = 0 of view
    // space.
    return {v.x / v.w, v.y / v.w, v.z / v.w};
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) r(row, col) = (*this)(col, row);
    return r;
}

Matrix4x4 Matrix4x4::inverse() const {
    // Cofactor expansion via 2x2 sub-determinants of the top and bottom row pairs; computed in
    // double because projection matrices mix very large and very small terms.
    auto a = [this](int row, int col) { return static_cast<double>((*this)(row, col)); };
    // s0 to s5 come from rows 0 and 1, c0 to c5 from rows 2 and 3, both over the column pairs 01,
    // 02, 03, 12, 13, 23. The determinant pairs each s with the c of the two remaining columns, so
    // their indices add up to 5.
    double s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    double s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    double s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
    double s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    double s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
    double s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    double c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
    double c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    double c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
    double c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    double c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
    double c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
    double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // The finite test also catches NaN or infinite input. The zero test is exact, so a nearly
    // singular matrix is still inverted and may give very large entries.
    if (det == 0.0 || !std::isfinite(det)) return Matrix4x4{};
    double k = 1.0 / det;
    double r[4][4];
    // Each entry is a cofactor with row and column swapped, divided by the determinant. Columns 0
    // and 1 of the result use the c terms, columns 2 and 3 the s terms.
    r[0][0] = (a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3) * k;
    r[0][1] = (-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3) * k;
    r[0][2] = (a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3) * k;
    r[0][3] = (-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3) * k;
    r[1][0] = (-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1) * k;
    r[1][1] = (a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1) * k;
    r[1][2] = (-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1) * k;
    r[1][3] = (a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1) * k;
    r[2][0] = (a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0) * k;
    r[2][1] = (-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0) * k;
    r[2][2] = (a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0) * k;
    r[2][3] = (-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0) * k;
    r[3][0] = (-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0) * k;
    r[3][1] = (a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0) * k;
    r[3][2] = (-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0) * k;
    r[3][3] = (a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0) * k;
    Matrix4x4 out;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) out(row, col) = static_cast<float>(r[row][col]);
    return out;
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    // Column by column: each column of the product is a's columns weighted by one column of b.
    // Written over whole columns so that the compiler keeps four lanes in one register (every
    // moving part's world matrix is built with it, many times a frame); the sums run in the same
    // order as row-by-column, so the results are the same.
    Matrix4x4 r;
    for (int col = 0; col < 4; ++col) {
        // Writing into the local r leaves both inputs intact, so an assignment such as a = a * b
        // works.
        const float* bc = b.m + col * 4;
        float* rc = r.m + col * 4;
        for (int row = 0; row < 4; ++row)
            rc[row] = a.m[row] * bc[0] + a.m[4 + row] * bc[1] + a.m[8 + row] * bc[2] + a.m[12 + row] * bc[3];
    }
    return r;
}

// Exact comparison without tolerance: 0 and -0 are equal, and a matrix holding a NaN is not equal
// even to itself.
bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    for (int i = 0; i < 16; ++i)
        if (a.m[i] != b.m[i]) return false;
    return true;
}

}  // namespace engine
