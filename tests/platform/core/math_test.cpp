/*
 * Pins down the conventions of the vector, quaternion, matrix, scalar, rectangle and colour
 * helpers, so that a change of handedness, multiplication order, storage layout or wrapping range
 * fails a test. Vectors are mostly compared component by component, rotations by the angle between
 * them, and inverses by multiplying back to the identity. Tables hold the edge cases, and
 * hand-computed values serve as expectations. The tests share no mutable state, so their order
 * does not matter.
 */
#include "platform/core/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace engine {
namespace {

// An absolute tolerance, not a relative one: it suits the small magnitudes used here, where a
// wrong sign or a swapped axis misses by far more than rounding does.
constexpr float kTol = 1e-4f;

// EXPECT rather than ASSERT lets all three components report, so a failure shows whether one axis
// or the whole vector is off.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tol = kTol) {
    EXPECT_NEAR(actual.x, expected.x, tol) << "x";
    EXPECT_NEAR(actual.y, expected.y, tol) << "y";
    EXPECT_NEAR(actual.z, expected.z, tol) << "z";
}

// Same rotation: q and -q both count.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b, float tolDeg = 0.05f) {
    // Angle works in degrees: yaws of 10 and 110 are 100 apart in SlerpLerpAndRotateTowards. A NaN
    // angle fails as well, because no comparison with NaN is true.
    EXPECT_LT(Quaternion::Angle(a, b), tolDeg) << "a=(" << a.x << "," << a.y << "," << a.z << "," << a.w << ") b=("
                                               << b.x << "," << b.y << "," << b.z << "," << b.w << ")";
}

// Callers choose the tolerance because the rounding error of an inverse grows with the matrix:
// 1e-5 for a translate-rotate-scale matrix, 1e-3 for random ones.
void ExpectNearIdentity(const Matrix4x4& m, float tol) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m(r, c), r == c ? 1.0f : 0.0f, tol) << "(" << r << "," << c << ")";
}

// Quarter and half turns of unit axes fix the sense of rotation: positive yaw takes forward to
// right, positive pitch takes forward to down, and positive roll takes right to up. The AngleAxis
// rows tie that function to the same sense as Euler.
TEST(Axes, LeftHandedRotationsTurnTheDocumentedWay) {
    struct Case {
        Quaternion rotation;
        Vector3 input, expected;
    } cases[] = {
        {Quaternion::Euler(0, 90, 0), Vector3::forward(), Vector3::right()},
        {Quaternion::Euler(90, 0, 0), Vector3::forward(), Vector3::down()},
        {Quaternion::Euler(0, 0, 90), Vector3::right(), Vector3::up()},
        {Quaternion::Euler(0, -90, 0), Vector3::forward(), Vector3::left()},
        {Quaternion::AngleAxis(90, Vector3::up()), Vector3::right(), Vector3::back()},
        {Quaternion::AngleAxis(180, Vector3::right()), Vector3::up(), Vector3::down()},
    };
    for (const auto& c : cases) ExpectNear(c.rotation * c.input, c.expected);
    // Swapping the operands would give back instead of forward, so this also fixes the sign of the
    // cross product.
    ExpectNear(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
}

TEST(Quaternion, EulerAppliesZThenXThenY) {
    // Three different non-zero angles, so that exchanging two axes or two factors cannot go
    // unnoticed.
    const float x = 30, y = 50, z = 70;
    // In a product the right-hand factor acts on the vector first, which is why z stands last here
    // although it is applied first.
    Quaternion composed = Quaternion::AngleAxis(y, Vector3::up()) * Quaternion::AngleAxis(x, Vector3::right()) *
                          Quaternion::AngleAxis(z, Vector3::forward());
    ExpectSameRotation(Quaternion::Euler(x, y, z), composed);
    // Order matters: the reverse order is a different rotation.
    Quaternion reversed = Quaternion::AngleAxis(z, Vector3::forward()) * Quaternion::AngleAxis(x, Vector3::right()) *
                          Quaternion::AngleAxis(y, Vector3::up());
    // One degree is twenty times the tolerance that counts as the same rotation, which shows that
    // the check above can tell the two orders apart.
    EXPECT_GT(Quaternion::Angle(Quaternion::Euler(x, y, z), reversed), 1.0f);
}

TEST(Quaternion, EulerAnglesRoundTrip) {
    // Covers x at and near +-90, where yaw and roll turn about the same axis, x beyond 90, angles
    // past a full turn, and values just off zero.
    const Vector3 table[] = {
        {0, 0, 0},      {10, 20, 30},   {-10, 0, 0},     {0, 359.5f, 0},  {45, 135, 225}, {80, -170, 5},
        {89.9f, 30, 0}, {90, 40, 0},    {90, 40, 25},    {-90, 10, 0},    {270, 0, 60},   {100, 200, 300},
        {720, 15, -15}, {0.01f, 0, 0},  {179, 1, 1},     {-45, -45, -45},
    };
    for (const Vector3& e : table) {
        SCOPED_TRACE(testing::Message() << "euler " << e.x << " " << e.y << " " << e.z);
        Quaternion q = Quaternion::Euler(e);
        Vector3 back = q.eulerAngles();
        // The range is half open. A tiny negative angle is the hard case: adding 360 to -1e-6
        // rounds to exactly 360 in float, which the strict upper bound rejects.
        for (float c : {back.x, back.y, back.z}) {
            EXPECT_GE(c, 0.0f);
            EXPECT_LT(c, 360.0f);
        }
        // Compares rotations rather than angles, because several angle triples describe the same
        // rotation, above all at x = +-90.
        ExpectSameRotation(Quaternion::Euler(back), q);
    }
    // Away from x = +-90 the angles themselves come back (wrapped into [0, 360)).
    ExpectNear(Quaternion::Euler(10, 20, 30).eulerAngles(), {10, 20, 30}, 1e-3f);
    // Each angle is moved by one full turn: -10 + 360 = 350, -20 + 360 = 340 and 400 - 360 = 40.
    ExpectNear(Quaternion::Euler(-10, -20, 400).eulerAngles(), {350, 340, 40}, 1e-3f);
}

TEST(Quaternion, LookRotation) {
    // Named directions.
    ExpectSameRotation(Quaternion::LookRotation(Vector3::right()), Quaternion::Euler(0, 90, 0));
    ExpectSameRotation(Quaternion::LookRotation(Vector3::back()), Quaternion::Euler(0, 180, 0));
    // With right as the up hint, forward stays put and up has to turn onto right, which is a roll
    // of -90.
    ExpectSameRotation(Quaternion::LookRotation(Vector3::forward(), Vector3::right()), Quaternion::Euler(0, 0, -90));
    // Any direction: forward lands on it, and the rotated right stays level (no roll).
    const Vector3 dirs[] = {{1, 2, 3}, {-4, 0.5f, -1}, {0, -1, 0.2f}, {3, 0, 0.001f}};
    // The directions are not unit length, and one points almost straight down, close to the line
    // where the default up hint gives no sideways axis.
    for (const Vector3& d : dirs) {
        Quaternion q = Quaternion::LookRotation(d);
        ExpectNear(q * Vector3::forward(), d.normalized());
        EXPECT_NEAR((q * Vector3::right()).y, 0.0f, kTol);
        // A level right axis also fits an upside-down result, so the sign of the rotated up vector
        // has to be checked separately.
        EXPECT_GT((q * Vector3::up()).y, 0.0f);
    }
    // Degenerate inputs stay finite.
    EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
    // The direction is parallel to the up hint, so their cross product is zero and the roll is
    // arbitrary. Only the mapping of forward is checked.
    ExpectNear(Quaternion::LookRotation(Vector3::up()) * Vector3::forward(), Vector3::up());
}

TEST(Quaternion, FromToRotationMapsFromOntoTo) {
    // Opposite vectors have a zero cross product and no unique axis, so any half turn that maps
    // one onto the other passes. Lengths differ on purpose: only directions count.
    const std::pair<Vector3, Vector3> cases[] = {
        {Vector3::forward(), Vector3::right()}, {{1, 2, 3}, {-2, 0, 1}}, {Vector3::up(), Vector3::up()},
        {Vector3::forward(), Vector3::back()},  {Vector3::right(), Vector3::left()}, {{0, 3, 0}, {0, -1, 0}},
    };
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(testing::Message() << "from " << from.x << " " << from.y << " " << from.z);
        ExpectNear(Quaternion::FromToRotation(from, to) * from.normalized(), to.normalized());
    }
}

TEST(Quaternion, SlerpLerpAndRotateTowards) {
    // The yaws are 100 degrees apart, so halfway is 10 + 50 = 60 and a fraction of 1.5 gives 10 +
    // 150 = 160.
    Quaternion a = Quaternion::Euler(0, 10, 0), b = Quaternion::Euler(0, 110, 0);
    ExpectSameRotation(Quaternion::Slerp(a, b, 0), a);
    ExpectSameRotation(Quaternion::Slerp(a, b, 1), b);
    ExpectSameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 60, 0));
    ExpectSameRotation(Quaternion::Slerp(a, b, 7), b);  // clamped
    ExpectSameRotation(Quaternion::SlerpUnclamped(a, b, 1.5f), Quaternion::Euler(0, 160, 0));
    // The short way round even when b is given in the opposite hemisphere.
    Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    // Without flipping the sign of one end, the blend would take the long way and end up at a yaw
    // of 240 instead of 60.
    ExpectSameRotation(Quaternion::Slerp(a, negB, 0.5f), Quaternion::Euler(0, 60, 0));
    // Halfway, a normalized linear blend agrees with Slerp by symmetry. At other fractions between
    // the ends the two can differ, so those are not compared.
    ExpectSameRotation(Quaternion::Lerp(a, negB, 0.5f), Quaternion::Euler(0, 60, 0));
    ExpectSameRotation(Quaternion::Lerp(a, b, 1), b);

    EXPECT_NEAR(Quaternion::Angle(a, b), 100.0f, 1e-2f);
    // A step of 30 from 10 gives 40, while a step of 500 exceeds the 100 degrees left and must
    // stop at b.
    ExpectSameRotation(Quaternion::RotateTowards(a, b, 30), Quaternion::Euler(0, 40, 0));
    ExpectSameRotation(Quaternion::RotateTowards(a, b, 500), b);
}

TEST(Quaternion, InverseAndApproximateEquality) {
    Quaternion q = Quaternion::Euler(12, 34, 56);
    // This needs a tolerant operator==, since the product carries rounding error. The two
    // comparisons of 30 degrees below bound that tolerance from both sides.
    EXPECT_EQ(q * Quaternion::Inverse(q), Quaternion::identity());
    ExpectNear(Quaternion::Inverse(q) * (q * Vector3{1, 2, 3}), {1, 2, 3});
    EXPECT_EQ(Quaternion::Euler(0, 30, 0), Quaternion::Euler(0, 30.00001f, 0));
    EXPECT_NE(Quaternion::Euler(0, 30, 0), Quaternion::Euler(0, 31, 0));
    float angle;
    Vector3 axis;
    // The axis has length 2 on purpose: it must be normalized on the way in, or the angle and axis
    // would not come back as 70 and forward.
    Quaternion::AngleAxis(70, {0, 0, 2}).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 70.0f, 1e-3f);
    ExpectNear(axis, Vector3::forward());
}

TEST(Matrix4x4, ColumnMajorLayoutAndTransforms) {
    Matrix4x4 t = Matrix4x4::Translate({1, 2, 3});
    // Column 3 starts at element 3 * 4 = 12, so the translation fills elements 12 to 14. In a
    // row-major layout it would sit at 3, 7 and 11.
    EXPECT_EQ(t.data()[12], 1.0f);
    EXPECT_EQ(t.data()[13], 2.0f);
    EXPECT_EQ(t.data()[14], 3.0f);
    EXPECT_EQ(t.GetColumn(3), (Vector4{1, 2, 3, 1}));
    EXPECT_EQ(t.GetRow(0), (Vector4{1, 0, 0, 1}));

    // The scale differs per axis, so scaling after rotating instead of before would change the
    // result.
    Vector3 pos{5, -2, 7}, scale{2, 3, 0.5f};
    Quaternion rot = Quaternion::Euler(20, 140, -35);
    Matrix4x4 trs = Matrix4x4::TRS(pos, rot, scale);
    Vector3 p{0.3f, -1.2f, 4};
    ExpectNear(trs.MultiplyPoint3x4(p), pos + rot * Vector3::Scale(scale, p));
    // For an affine matrix w stays 1, so the variant that divides by w must agree with the one
    // that skips it.
    ExpectNear(trs.MultiplyPoint(p), trs.MultiplyPoint3x4(p));
    ExpectNear(trs.MultiplyVector(p), rot * Vector3::Scale(scale, p));
    ExpectNear(Matrix4x4::Rotate(rot).MultiplyVector(p), rot * p);
    // T * R * S composes in that order.
    Matrix4x4 composed = Matrix4x4::Translate(pos) * Matrix4x4::Rotate(rot) * Matrix4x4::Scale(scale);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(composed.m[i], trs.m[i], 1e-5f) << i;

    ExpectNearIdentity(trs * trs.inverse(), 1e-5f);
    ExpectNearIdentity(trs.inverse() * trs, 1e-5f);
    EXPECT_EQ(trs.transpose().transpose(), trs);
    EXPECT_EQ(trs.transpose()(1, 2), trs(2, 1));

    Matrix4x4 m;
    m.SetRow(2, {1, 2, 3, 4});
    // The column overwrites the element it shares with row 2: its third value, 7, replaces the 1,
    // so the row reads {7, 2, 3, 4}.
    m.SetColumn(0, {9, 8, 7, 6});
    EXPECT_EQ(m.GetRow(2), (Vector4{7, 2, 3, 4}));
    EXPECT_EQ(m(3, 0), 6.0f);
}

TEST(Matrix4x4, GeneralInverse) {
    // A fixed seed repeats the same matrices from run to run. The standard does not fix the
    // distribution's algorithm, so another standard library may draw different ones.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-3, 3);
    for (int n = 0; n < 20; ++n) {
        Matrix4x4 m;
        for (float& v : m.m) v = d(rng);
        ExpectNearIdentity(m * m.inverse(), 1e-3f);
    }
    // A perspective matrix puts depth into w, so an inverse that takes a shortcut for affine
    // matrices would fail here.
    Matrix4x4 proj = Matrix4x4::Perspective(60, 16.0f / 9.0f, 0.3f, 1000);
    ExpectNearIdentity(proj * proj.inverse(), 1e-4f);
    // Singular: a repeated row.
    Matrix4x4 singular = Matrix4x4::identity();
    singular.SetRow(1, singular.GetRow(0));
    // With two equal rows the determinant is zero. The agreed answer is a default-built matrix,
    // not one full of infinities.
    EXPECT_EQ(singular.inverse(), Matrix4x4{});
}

TEST(Matrix4x4, ProjectionsMapNearAndFarToClipBounds) {
    const float n = 0.3f, f = 1000.0f;
    Matrix4x4 proj = Matrix4x4::Perspective(60, 2.0f, n, f);
    // The view looks down negative z, so the near plane lies at z = -n and maps to -1, while the
    // far plane maps to 1.
    EXPECT_NEAR(proj.MultiplyPoint({0, 0, -n}).z, -1.0f, 1e-5f);
    EXPECT_NEAR(proj.MultiplyPoint({0, 0, -f}).z, 1.0f, 1e-4f);
    // The top edge of the frustum at distance 10 maps to y = 1, the right edge to x = 1.
    float halfH = 10 * std::tan(30 * Mathf::Deg2Rad);
    // The 60 degrees are the full vertical angle: the half height at distance 10 is 10 * tan(30) =
    // 5.77, and the aspect of 2 doubles that for the half width.
    Vector3 corner = proj.MultiplyPoint({2 * halfH, halfH, -10});
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5f);

    Matrix4x4 ortho = Matrix4x4::Ortho(-4, 4, -2, 2, 1, 11);
    ExpectNear(ortho.MultiplyPoint({-4, 2, -1}), {-1, 1, -1}, 1e-6f);
    ExpectNear(ortho.MultiplyPoint({4, -2, -11}), {1, -1, 1}, 1e-6f);
}

TEST(Mathf, AngleWrappingTable) {
    // Results lie in (-180, 180]: 181 becomes -179, and half a turn counts as +180 even when
    // reached from -540.
    struct Case {
        float a, b, deltaAngle;
    } deltas[] = {
        {0, 90, 90}, {350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {0, 181, -179}, {720, 30, 30}, {-30, 30, 60},
        {0, -540, 180},
    };
    for (const auto& c : deltas) EXPECT_NEAR(Mathf::DeltaAngle(c.a, c.b), c.deltaAngle, 1e-4f) << c.a << "->" << c.b;

    // Repeat wraps into [0, length), unlike fmod, which keeps the sign: -1 over 3 gives 2, and
    // -370 over 360 gives -370 + 720 = 350.
    struct RepeatCase {
        float t, length, expected;
    } repeats[] = {{5, 3, 2}, {-1, 3, 2}, {3, 3, 0}, {0, 3, 0}, {-370, 360, 350}, {2.5f, 1, 0.5f}};
    for (const auto& c : repeats) EXPECT_NEAR(Mathf::Repeat(c.t, c.length), c.expected, 1e-4f) << c.t;

    // The period is twice the length: 4 is one past the turn at 3 and comes back to 2, and 7 is
    // one into the next period.
    EXPECT_NEAR(Mathf::PingPong(4, 3), 2.0f, 1e-5f);
    EXPECT_NEAR(Mathf::PingPong(7, 3), 1.0f, 1e-5f);
    // The result is not wrapped: the short way from 350 to 10 is +20, and half of it gives 360,
    // not 0.
    EXPECT_NEAR(Mathf::LerpAngle(350, 10, 0.5f), 360.0f, 1e-4f);
    EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 5), 355.0f, 1e-4f);
    EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 50), 10.0f, 1e-4f);
}

TEST(Mathf, RoundingAndScalarHelpers) {
    // Ties go to the even neighbour, so 0.5 gives 0 while 1.5 and 2.5 both give 2. Adding a half
    // and taking the floor would turn 2.5 into 3.
    struct Case {
        float in;
        int round;
    } rounds[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {2.4f, 2}, {2.6f, 3}};
    for (const auto& c : rounds) {
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.round) << c.in;
        EXPECT_EQ(Mathf::Round(c.in), static_cast<float>(c.round)) << c.in;
    }
    EXPECT_EQ(Mathf::FloorToInt(-1.5f), -2);
    EXPECT_EQ(Mathf::CeilToInt(-1.5f), -1);
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.001f), -1.0f);
    // Equal bounds would divide by zero, so 0 is the defined answer.
    EXPECT_EQ(Mathf::InverseLerp(2, 2, 5), 0.0f);
    EXPECT_EQ(Mathf::InverseLerp(2, 4, 3), 0.5f);
    EXPECT_EQ(Mathf::InverseLerp(2, 4, 9), 1.0f);
    EXPECT_EQ(Mathf::Lerp(0, 10, 2), 10.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(0, 10, 2), 20.0f);
    EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
    EXPECT_EQ(Mathf::MoveTowards(9, 10, 3), 10.0f);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    // The tolerance must not have a fixed floor as large as 1e-30: near zero, tiny values still
    // count as different.
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-30f));
}

TEST(Mathf, SmoothDampSettlesWithoutOvershoot) {
    float value = 0, velocity = 0;
    float previous = value;
    for (int i = 0; i < 300; ++i) {
        // The velocity is passed by reference and carries the motion from frame to frame. 300
        // frames of 1/60 second make 5 seconds, over sixteen times the smoothing time.
        value = Mathf::SmoothDamp(value, 10, velocity, 0.3f, 1.0f / 60.0f);
        EXPECT_LE(value, 10.0f);
        EXPECT_GE(value, previous);
        previous = value;
    }
    EXPECT_NEAR(value, 10.0f, 1e-3f);

    // maxSpeed caps the step; a zero-length frame changes nothing and stays finite.
    velocity = 0;
    // A speed limit of 5 over 0.1 seconds allows a step of at most 0.5.
    float capped = Mathf::SmoothDamp(0, 100, velocity, 0.1f, 0.1f, 5.0f);
    EXPECT_LE(capped, 0.5f + 1e-4f);
    velocity = 0;
    // Deriving a velocity from the step would be 0 / 0 here, and a NaN stored in the velocity
    // would spoil every later frame.
    EXPECT_EQ(Mathf::SmoothDamp(3, 3, velocity, 0.3f, 0.0f), 3.0f);
    EXPECT_FALSE(std::isnan(velocity));

    // The angle form goes the short way across 0/360.
    velocity = 0;
    // The short way runs through 360 to 370, so the value must rise. Heading for the plain number
    // 10 would make it fall.
    EXPECT_GT(Mathf::SmoothDampAngle(350, 10, velocity, 0.2f, 0.05f), 350.0f);

    Vector3 pos, vel;
    for (int i = 0; i < 300; ++i) pos = Vector3::SmoothDamp(pos, {3, 0, -4}, vel, 0.3f, 1.0f / 60.0f);
    ExpectNear(pos, {3, 0, -4}, 1e-3f);
}

TEST(Vector3, Helpers) {
    EXPECT_NEAR(Vector3::Angle(Vector3::forward(), Vector3::right()), 90.0f, 1e-4f);
    // A zero vector has no direction, and the defined answer is 0 rather than NaN.
    EXPECT_EQ(Vector3::Angle(Vector3::zero(), Vector3::right()), 0.0f);
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::left(), Vector3::up()), -90.0f, 1e-4f);
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::right(), Vector2::up()), 90.0f, 1e-4f);

    // The target vector is not unit length, so the projection divides by its squared length: 8 / 4
    // * 2 = 4.
    ExpectNear(Vector3::Project({3, 4, 5}, {0, 2, 0}), {0, 4, 0});
    ExpectNear(Vector3::ProjectOnPlane({3, 4, 5}, Vector3::up()), {3, 0, 5});
    EXPECT_EQ(Vector3::Project({1, 1, 1}, Vector3::zero()), Vector3::zero());
    // The vector has length 5, so a limit of 2.5 halves each component.
    ExpectNear(Vector3::ClampMagnitude({3, 0, 4}, 2.5f), {1.5f, 0, 2});
    EXPECT_EQ(Vector3::ClampMagnitude({3, 0, 4}, 6), (Vector3{3, 0, 4}));
    ExpectNear(Vector3::MoveTowards({0, 0, 0}, {0, 0, 10}, 4), {0, 0, 4});
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {0, 0, 10}, 40), (Vector3{0, 0, 10}));
    ExpectNear(Vector3::Reflect({1, -1, 0}, Vector3::up()), {1, 1, 0});
    // A length of 1e-6 counts as zero. Dividing by it would blow rounding noise up into a
    // direction.
    EXPECT_EQ(Vector3(1e-6f, 0, 0).normalized(), Vector3::zero());
    ExpectNear(Vector3(0, 3, 4).normalized(), {0, 0.6f, 0.8f});
    EXPECT_EQ(Vector3(Vector2{1, 2}, 3), (Vector3{1, 2, 3}));
    EXPECT_EQ(Vector3::Min({1, 5, 3}, {4, 2, 6}), (Vector3{1, 2, 3}));
    EXPECT_EQ(Vector2::Distance({1, 1}, {4, 5}), 5.0f);
    EXPECT_EQ(Vector2::Lerp({0, 0}, {2, 4}, 0.5f), (Vector2{1, 2}));
}

TEST(RectAndColor, EdgesAndBlends) {
    // The last two values are a size, not a corner: 10 + 30 = 40 for xMax, and the center is (10 +
    // 15, 20 + 20).
    Rect r{10, 20, 30, 40};
    EXPECT_EQ(r.xMax(), 40.0f);
    EXPECT_EQ(r.center(), (Vector2{25, 40}));
    EXPECT_TRUE(r.Contains({10, 20}));
    EXPECT_FALSE(r.Contains({40, 30}));  // max edge belongs to the neighbour
    EXPECT_FALSE(r.Contains({9.99f, 30}));
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 0.5f), Color::gray());
    // The product is taken per channel and includes alpha.
    EXPECT_EQ(Color::red() * (Color{0.5f, 1, 1, 0.5f}), (Color{0.5f, 0, 0, 0.5f}));
    EXPECT_EQ(Color::clear().a, 0.0f);
}

}  // namespace
}  // namespace engine
