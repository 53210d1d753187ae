#include "platform/math/Ray.h"

#include <gtest/gtest.h>

namespace {

struct BoxCase {
  const char* name;
  math::Vec3 origin;
  math::Vec3 direction;
  bool hit;
};

TEST(RayTest, RayAgainstBox) {
  const math::Vec3 lo{0, 0, 0}, hi{4, 2, 4};
  const BoxCase cases[] = {
      {"straight down onto the top", {2, 10, 2}, {0, -1, 0}, true},
      {"slanted, unnormalised", {-4, 5, -4}, {3, -2, 3}, true},
      {"pointing away", {2, 10, 2}, {0, 1, 0}, false},
      {"box behind the start", {10, 1, 1}, {1, 0, 0}, false},
      {"starts inside, any direction", {1, 1, 1}, {0, 1, 0}, true},
      {"starts inside, zero direction", {1, 1, 1}, {0, 0, 0}, true},
      {"parallel to a face, outside its slab", {-1, 5, 2}, {1, 0, 0}, false},
      {"parallel to a face, inside its slab", {-1, 1, 2}, {1, 0, 0}, true},
      {"grazes an edge", {-1, 2, 0}, {1, 0, 0}, true},
      {"passes beside the box", {-1, 1, 5}, {1, 0, 0.1f}, false},
      {"passes over a corner", {-1, 3, -1}, {1, -0.1f, 1}, false},
  };
  for (const BoxCase& c : cases) {
    EXPECT_EQ(math::RayHitsBox(lo, hi, c.origin, c.direction), c.hit) << c.name;
  }
}

TEST(RayTest, RayAgainstTriangleGivesWeightsAndDistance) {
  const math::Vec3 v0{0, 0, 0}, v1{1, 0, 0}, v2{0, 0, 1};

  // From above, with a direction of length 2: the distance counts in direction units.
  auto hit = math::RayHitsTriangle(v0, v1, v2, {0.25f, 5, 0.5f}, {0, -2, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_FLOAT_EQ(hit->u, 0.25f);  // weight of v1 (along x)
  EXPECT_FLOAT_EQ(hit->v, 0.5f);   // weight of v2 (along z)
  EXPECT_FLOAT_EQ(hit->distance, 2.5f);

  // Two-sided: the same triangle from below.
  hit = math::RayHitsTriangle(v0, v1, v2, {0.25f, -5, 0.5f}, {0, 1, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_FLOAT_EQ(hit->distance, 5.0f);

  // The hit point rebuilds from the weights.
  const math::Vec3 a{10, 3, 7}, b{14, 5, 7}, c{10, 4, 12};
  const math::Vec3 origin{10, 20, 7.5f}, direction{0.5f, -4, 0.25f};
  hit = math::RayHitsTriangle(a, b, c, origin, direction);
  ASSERT_TRUE(hit.has_value());
  const math::Vec3 onTriangle = a + (b - a) * hit->u + (c - a) * hit->v;
  const math::Vec3 onRay = origin + direction * hit->distance;
  EXPECT_NEAR(onTriangle.x, onRay.x, 1e-4f);
  EXPECT_NEAR(onTriangle.y, onRay.y, 1e-4f);
  EXPECT_NEAR(onTriangle.z, onRay.z, 1e-4f);
}

TEST(RayTest, RayAgainstTriangleMisses) {
  const math::Vec3 v0{0, 0, 0}, v1{1, 0, 0}, v2{0, 0, 1};
  EXPECT_FALSE(math::RayHitsTriangle(v0, v1, v2, {0.25f, 5, 0.5f}, {0, 1, 0}))
      << "triangle behind the start";
  EXPECT_FALSE(math::RayHitsTriangle(v0, v1, v2, {0.8f, 5, 0.8f}, {0, -1, 0})) << "outside";
  EXPECT_FALSE(math::RayHitsTriangle(v0, v1, v2, {-0.1f, 5, 0.5f}, {0, -1, 0})) << "outside";
  EXPECT_FALSE(math::RayHitsTriangle(v0, v1, v2, {-1, 0, 0.2f}, {1, 0, 0})) << "in its plane";
  EXPECT_FALSE(math::RayHitsTriangle(v0, v0, v2, {0, 5, 0.2f}, {0, -1, 0})) << "degenerate";
}

TEST(RayTest, RayAgainstTriangleCountsEdgesAndStartOnTheSurface) {
  const math::Vec3 v0{0, 0, 0}, v1{1, 0, 0}, v2{0, 0, 1};
  auto hit = math::RayHitsTriangle(v0, v1, v2, {0.5f, 1, 0.5f}, {0, -1, 0});
  ASSERT_TRUE(hit.has_value()) << "on the long edge";
  EXPECT_FLOAT_EQ(hit->u + hit->v, 1.0f);
  hit = math::RayHitsTriangle(v0, v1, v2, {0.2f, 0, 0.2f}, {0, -1, 0});
  ASSERT_TRUE(hit.has_value()) << "starting on the triangle";
  EXPECT_EQ(hit->distance, 0.0f);
}

}  // namespace
