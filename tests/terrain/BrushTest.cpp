#include <gtest/gtest.h>

#include <vector>

#include "terrain/Brush.h"

namespace {

Brush Built(int size, int shape, float strength = 1.0f) {
  Brush brush;
  brush.size = size;
  brush.shape = shape;
  brush.strength = strength;
  brush.BuildKernel();
  return brush;
}

void ExpectKernel(const Brush& brush, const std::vector<float>& expected) {
  ASSERT_EQ(brush.kernel.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(brush.kernel[i], expected[i], 0.0006) << "cell " << i;
  }
}

TEST(BrushTest, ConeOfFiveMatchesTheExample) {
  ExpectKernel(Built(5, 2), {0, 0,     0,     0,     0,      //
                             0, 0.151, 0.368, 0.368, 0.151,  //
                             0, 0.368, 0.717, 0.717, 0.368,  //
                             0, 0.368, 0.717, 0.717, 0.368,  //
                             0, 0.151, 0.368, 0.368, 0.151});
}

TEST(BrushTest, CirclesMatchTheExamples) {
  ExpectKernel(Built(5, 4), {0.109, 0.723, 0.938, 0.754, 0.137,  //
                             0.723, 1,     1,     1,     0.785,  //
                             0.938, 1,     1,     1,     1,      //
                             0.754, 1,     1,     1,     0.816,  //
                             0.137, 0.785, 1,     0.816, 0.168});
  ExpectKernel(Built(2, 4), {0.059, 0.414, 0.414, 1});
}

TEST(BrushTest, BellPeaksOnTheFourCentralCells) {
  const Brush bell = Built(5, 3);
  for (int r : {2, 3}) {
    for (int c : {2, 3}) EXPECT_NEAR(bell.Weight(r, c), 0.815, 0.0006);
  }
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(bell.Weight(0, i), 0.0f);
    EXPECT_EQ(bell.Weight(i, 0), 0.0f);
  }
}

struct SizeOneCase {
  int shape;
  float weight;  // at strength 1
};

class BrushSizeOneTest : public testing::TestWithParam<SizeOneCase> {};

TEST_P(BrushSizeOneTest, WeighsByShapeAndStrength) {
  const Brush brush = Built(1, GetParam().shape, 0.5f);
  ASSERT_EQ(brush.kernel.size(), 1u);
  EXPECT_NEAR(brush.kernel[0], GetParam().weight * 0.5f, 0.0006);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BrushSizeOneTest,
                         testing::Values(SizeOneCase{1, 1.0f}, SizeOneCase{2, 0.0f},
                                         SizeOneCase{3, 0.0f}, SizeOneCase{4, 0.754f},
                                         SizeOneCase{5, 1.0f}));

TEST(BrushTest, ConeAndBellOfTwoWeighOnlyTheCentre) {
  for (int shape : {2, 3}) {
    ExpectKernel(Built(2, shape), {0, 0, 0, 1});
  }
}

TEST(BrushTest, DotWeighsOnlyTheFirstCell) {
  const Brush dot = Built(4, 1, 0.75f);
  for (std::size_t i = 0; i < dot.kernel.size(); ++i) {
    EXPECT_EQ(dot.kernel[i], i == 0 ? 0.75f : 0.0f);
  }
}

TEST(BrushTest, ShapesOutsideOneToFiveBuildAsSquare) {
  for (int shape : {0, 6, -3, 1000}) {
    const Brush brush = Built(3, shape, 0.25f);
    ASSERT_EQ(brush.kernel.size(), 9u);
    for (float w : brush.kernel) EXPECT_EQ(w, 0.25f) << "shape " << shape;
  }
}

TEST(BrushTest, SizeBelowOneHasNoKernel) {
  EXPECT_TRUE(Built(0, 4).kernel.empty());
  EXPECT_TRUE(Built(-2, 5).kernel.empty());
}

TEST(BrushTest, CopyFromBuildsAKernelOfItsOwn) {
  Brush source = Built(6, 3, 0.8f);
  const std::vector<float> original = source.kernel;
  Brush copy;
  copy.CopyFrom(source);
  EXPECT_EQ(copy.size, 6);
  EXPECT_EQ(copy.shape, 3);
  EXPECT_EQ(copy.kernel, original);
  EXPECT_EQ(source.kernel, original);

  source.size = 3;
  source.BuildKernel();
  EXPECT_EQ(copy.kernel, original);
  copy.shape = 5;
  copy.BuildKernel();
  EXPECT_EQ(source.kernel.size(), 9u);
}

TEST(BrushTest, LargeCircleIsSymmetricAboutItsSubSampleGrid) {
  // Odd sizes centre the disc on a cell; its sub-samples then mirror exactly along the
  // diagonal, so the kernel is symmetric there, and full cells deep inside weigh 1.
  const Brush circle = Built(101, 4);
  for (int r = 0; r < 101; ++r) {
    for (int c = 0; c < 101; ++c) EXPECT_EQ(circle.Weight(r, c), circle.Weight(c, r));
  }
  EXPECT_EQ(circle.Weight(50, 50), 1.0f);
  EXPECT_EQ(circle.Weight(0, 0), 0.0f);
}

}  // namespace
