#include "platform/math/Matrix.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void ExpectNear(math::Vec3 actual, math::Vec3 expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectNear(const math::Matrix& actual, const math::Matrix& expected, float tolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(actual(r, c), expected(r, c), tolerance) << "element " << r << "," << c;
}

TEST(MatrixTest, DefaultIsIdentityAndProductAppliesLeftFirst) {
  const math::Matrix identity;
  EXPECT_EQ(identity, math::Identity());
  // Row vectors: scaling first, then the translation.
  const math::Matrix m = math::Scaling(2, 3, 4) * math::Translation(1, 2, 3);
  ExpectNear(math::TransformCoord(math::Vec3{1, 1, 1}, m), {3, 5, 7});
  const math::Matrix n = math::Translation(1, 2, 3) * math::Scaling(2, 3, 4);
  ExpectNear(math::TransformCoord(math::Vec3{1, 1, 1}, n), {4, 9, 16});
  EXPECT_EQ(m.m[3][0], 1.0f);
  EXPECT_EQ(m.m[0][0], 2.0f);
}

TEST(MatrixTest, RotationsTurnClockwiseSeenFromThePositiveAxis) {
  ExpectNear(math::TransformNormal({0, 1, 0}, math::RotationX(kPi / 2)), {0, 0, 1});
  ExpectNear(math::TransformNormal({1, 0, 0}, math::RotationY(kPi / 2)), {0, 0, -1});
  ExpectNear(math::TransformNormal({0, 0, 1}, math::RotationY(kPi / 2)), {1, 0, 0});
  ExpectNear(math::TransformNormal({1, 0, 0}, math::RotationZ(kPi / 2)), {0, 1, 0});
}

TEST(MatrixTest, YawPitchRollRollsThenPitchesThenYaws) {
  const math::Matrix m = math::RotationYawPitchRoll(kPi / 2, kPi / 2, kPi / 2);
  // +y: roll takes it to -x, pitch leaves it, yaw takes -x to +z.
  ExpectNear(math::TransformNormal({0, 1, 0}, m), {0, 0, 1});
  // +x: roll takes it to +y, pitch to +z, yaw to +x.
  ExpectNear(math::TransformNormal({1, 0, 0}, m), {1, 0, 0});
  ExpectNear(m, math::RotationZ(kPi / 2) * math::RotationX(kPi / 2) * math::RotationY(kPi / 2),
             1e-6f);
  ExpectNear(math::RotationYawPitchRoll(0.3f, 0, 0), math::RotationY(0.3f), 1e-6f);
}

TEST(MatrixTest, LookAtMovesTheEyeToTheOriginLookingAlongZ) {
  const math::Matrix view = math::LookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
  ExpectNear(math::TransformCoord(math::Vec3{0, 0, 0}, view), {0, 0, 5});
  ExpectNear(math::TransformCoord(math::Vec3{1, 2, -5}, view), {1, 2, 0});

  // Looking straight down with +z as up: world x stays x, world z becomes the view's y.
  const math::Matrix down = math::LookAtLH({100, 200, 50}, {100, 199, 50}, {0, 0, 1});
  ExpectNear(math::TransformCoord(math::Vec3{110, 0, 60}, down), {10, 10, 200});
}

TEST(MatrixTest, ProjectionsMapDepthToZeroOne) {
  const math::Matrix ortho = math::OrthoLH(200, 100, 0, 1024);
  ExpectNear(math::TransformCoord(math::Vec3{100, 50, 512}, ortho), {1, 1, 0.5f});
  ExpectNear(math::TransformCoord(math::Vec3{-100, 0, 1024}, ortho), {-1, 0, 1});

  const math::Matrix perspective = math::PerspectiveFovLH(kPi / 2, 2.0f, 1.0f, 101.0f);
  EXPECT_NEAR(perspective(0, 0), 0.5f, 1e-6f);
  EXPECT_NEAR(perspective(1, 1), 1.0f, 1e-6f);
  EXPECT_EQ(perspective(2, 3), 1.0f);
  EXPECT_EQ(perspective(3, 3), 0.0f);
  ExpectNear(math::TransformCoord(math::Vec3{2, 1, 1}, perspective), {1, 1, 0});
  ExpectNear(math::TransformCoord(math::Vec3{0, 0, 101}, perspective), {0, 0, 1});
  const math::Vec4 clip = math::Transform(math::Vec4{0, 0, 51, 1}, perspective);
  EXPECT_NEAR(clip.w, 51.0f, 1e-5f);
}

TEST(MatrixTest, InverseUndoesAndSingularHasNone) {
  const math::Matrix m = math::Scaling(2, 0.5f, 3) * math::RotationYawPitchRoll(0.4f, -1.1f, 2.0f) *
                         math::Translation(1000, -20, 3000);
  const auto inverse = math::Inverse(m);
  ASSERT_TRUE(inverse.has_value());
  ExpectNear(m * *inverse, math::Identity(), 1e-3f);
  ExpectNear(math::TransformCoord(math::TransformCoord(math::Vec3{5, 6, 7}, m), *inverse),
             {5, 6, 7}, 1e-3f);
  EXPECT_FALSE(math::Inverse(math::Scaling(1, 0, 1)).has_value());
}

TEST(MatrixTest, DirectionsIgnoreTranslationAndPointsDivideByW) {
  const math::Matrix m = math::RotationY(kPi) * math::Translation(10, 20, 30);
  ExpectNear(math::TransformNormal({1, 2, 3}, m), {-1, 2, -3});
  ExpectNear(math::TransformCoord(math::Vec3{1, 2, 3}, m), {9, 22, 27});
  math::Matrix halve;
  halve(3, 3) = 2.0f;
  ExpectNear(math::TransformCoord(math::Vec3{4, 6, 8}, halve), {2, 3, 4});
  const math::Vec2 flat =
      math::TransformCoord(math::Vec2{1, 0}, math::RotationZ(kPi / 2) * math::Translation(5, 5, 0));
  EXPECT_NEAR(flat.x, 5.0f, 1e-5f);
  EXPECT_NEAR(flat.y, 6.0f, 1e-5f);
}

struct ViewportSize {
  float width = 800;
  float height = 600;
};

// World point to window pixel and depth, as the device maps it.
math::Vec3 Project(math::Vec3 p, const math::Matrix& worldViewProjection, ViewportSize vp) {
  const math::Vec3 ndc = math::TransformCoord(p, worldViewProjection);
  return {(ndc.x + 1) * 0.5f * vp.width, (1 - ndc.y) * 0.5f * vp.height, ndc.z};
}

math::Vec3 Unproject(math::Vec3 screen, const math::Matrix& worldViewProjection, ViewportSize vp) {
  const math::Vec3 ndc{screen.x / vp.width * 2 - 1, 1 - screen.y / vp.height * 2, screen.z};
  return math::TransformCoord(ndc, *math::Inverse(worldViewProjection));
}

TEST(MatrixTest, ProjectAndUnprojectRoundTrip) {
  const ViewportSize vp;
  const math::Matrix world =
      math::RotationYawPitchRoll(0.5f, 0.2f, 0.1f) * math::Translation(3, 4, 5);
  const math::Matrix view = math::LookAtLH({-20, 30, -40}, {0, 0, 0}, {0, 1, 0});
  const math::Matrix projection = math::PerspectiveFovLH(1.0f, vp.width / vp.height, 1.0f, 1000);
  const math::Matrix wvp = world * view * projection;
  for (const math::Vec3 p : {math::Vec3{0, 0, 0}, math::Vec3{1, -2, 3}, math::Vec3{-7, 5, 2}}) {
    const math::Vec3 screen = Project(p, wvp, vp);
    EXPECT_GT(screen.z, 0.0f);
    EXPECT_LT(screen.z, 1.0f);
    ExpectNear(Unproject(screen, wvp, vp), p, 2e-3f);
  }
  // The centre of the view at depth 0 lies on the near plane straight ahead of the eye.
  const math::Vec3 centre = Unproject({400, 300, 0}, view * projection, vp);
  const math::Vec3 ahead =
      math::Normalize(math::Vec3{20, -30, 40}) * 1.0f + math::Vec3{-20, 30, -40};
  ExpectNear(centre, ahead, 1e-3f);
}

TEST(MatrixTest, PickRayThroughCursorPassesThroughTheProjectedPoint) {
  // The view picks with v = ((2x / w - 1) / P11, -(2y / h - 1) / P22, 1) turned by the inverse
  // view matrix; the ray must pass through the world point drawn under the cursor.
  const ViewportSize vp;
  const math::Matrix view =
      math::Translation(-100, -50, -80) * math::RotationY(0.7f - kPi / 2) * math::RotationX(-0.3f);
  const math::Matrix projection = math::PerspectiveFovLH(1.2f, vp.width / vp.height, 0.1f, 500000);
  const math::Vec3 target{130, 20, 95};
  const math::Vec3 screen = Project(target, view * projection, vp);
  const math::Vec3 v{(2 * screen.x / vp.width - 1) / projection(0, 0),
                     -(2 * screen.y / vp.height - 1) / projection(1, 1), 1};
  const math::Matrix inverseView = *math::Inverse(view);
  const math::Vec3 direction = math::TransformNormal(v, inverseView);
  const math::Vec3 origin{inverseView(3, 0), inverseView(3, 1), inverseView(3, 2)};
  ExpectNear(origin, {100, 50, 80}, 1e-3f);
  const math::Vec3 toTarget = target - origin;
  const float along = math::Dot(toTarget, direction) / math::LengthSquared(direction);
  ExpectNear(origin + direction * along, target, 2e-3f);
}

TEST(VectorTest, DotCrossLengthNormaliseLerp) {
  EXPECT_EQ(math::Dot(math::Vec3{1, 2, 3}, math::Vec3{4, -5, 6}), 12.0f);
  EXPECT_EQ(math::Cross(math::Vec3{1, 0, 0}, math::Vec3{0, 1, 0}), (math::Vec3{0, 0, 1}));
  EXPECT_EQ(math::Cross(math::Vec3{0, 0, 1}, math::Vec3{1, 0, 0}), (math::Vec3{0, 1, 0}));
  EXPECT_EQ(math::Length(math::Vec3{3, 4, 12}), 13.0f);
  EXPECT_EQ(math::Length(math::Vec2{3, 4}), 5.0f);
  ExpectNear(math::Normalize(math::Vec3{0, 3, 4}), {0, 0.6f, 0.8f});
  EXPECT_EQ(math::Normalize(math::Vec3{}), (math::Vec3{}));
  EXPECT_EQ(math::Lerp(math::Vec3{0, 10, -2}, math::Vec3{4, 20, 2}, 0.25f),
            (math::Vec3{1, 12.5f, -1}));
}

}  // namespace
