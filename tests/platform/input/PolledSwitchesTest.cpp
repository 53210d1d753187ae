#include "platform/input/PolledSwitches.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A switch's events and polls in order: 'd' and 'u' are events (down, up), 'c' lets go of
// everything, and '1' or '0' is a poll that must read down or up.
struct Script {
  const char* name;
  const char* steps;
};

class PolledSwitchesTest : public testing::TestWithParam<Script> {};

TEST_P(PolledSwitchesTest, EveryPressShowsInThePolls) {
  input::PolledSwitches<4> switches;
  const std::string steps = GetParam().steps;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    switch (steps[i]) {
      case 'd':
      case 'u':
        switches.Set(2, steps[i] == 'd');
        break;
      case 'c':
        switches.Clear();
        break;
      default:
        EXPECT_EQ(switches.Poll(2), steps[i] == '1') << "step " << i << " of " << steps;
        // The other switches are never touched.
        EXPECT_FALSE(switches.Poll(1));
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, PolledSwitchesTest,
                         testing::Values(Script{"NothingReadsUp", "000"},
                                         Script{"HeldReadsDownUntilReleased", "d111u00"},
                                         Script{"TapBetweenPollsReadsDownThenUp", "du100"},
                                         Script{"EachOfFourQuickTapsShows", "dudududu101010100"},
                                         Script{"TapWhileHeldShowsAsReleaseAndPress", "d1ud011u0"},
                                         Script{"TwoTapsWhileHeld", "d1udud01011"},
                                         Script{"ARepeatedDownIsNoNewPress", "dd11u0"},
                                         Script{"ClearLetsGoAndForgetsPendingTaps", "d1c00duduc00"},
                                         Script{"AfterAClearOnlyANewPressCounts", "d1c0u0d1"}),
                         [](const testing::TestParamInfo<Script>& info) {
                           return std::string(info.param.name);
                         });

TEST(PolledSwitchesEventsTest, IsDownFollowsTheEventsAlone) {
  input::PolledSwitches<2> switches;
  switches.Set(0, true);
  EXPECT_TRUE(switches.IsDown(0));
  switches.Set(0, false);
  EXPECT_FALSE(switches.IsDown(0));
  switches.Set(7, true);  // beyond the switches: ignored
  EXPECT_FALSE(switches.IsDown(7));
}

}  // namespace
