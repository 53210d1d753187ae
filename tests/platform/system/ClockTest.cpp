#include "platform/system/Clock.h"

#include <gtest/gtest.h>

namespace {

TEST(ClockTest, ElapsedIsRightAcrossTheWrap) {
  struct Case {
    std::uint32_t now, since, elapsed;
  };
  const Case cases[] = {
      {10, 5, 5},
      {5, 5, 0},
      {3, 0xFFFFFFFEu, 5},
      {0, 0xFFFFFFFFu, 1},
      {0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000000u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sys::ElapsedMs(c.now, c.since), c.elapsed) << c.now << " - " << c.since;
  }
}

TEST(ClockTest, FakeClockAdvancesWrapsAndRecordsSleeps) {
  sys::FakeClock clock(0xFFFFFFF0u);
  const std::uint32_t start = clock.NowMs();
  clock.Advance(0x10);
  EXPECT_EQ(clock.NowMs(), 0u);
  clock.SleepMs(555);
  clock.SleepMs(100);
  EXPECT_EQ(clock.NowMs(), 655u);
  EXPECT_EQ(sys::ElapsedMs(clock.NowMs(), start), 671u);
  EXPECT_EQ(clock.Sleeps(), (std::vector<std::uint32_t>{555, 100}));
  clock.Set(7);
  EXPECT_EQ(clock.NowMs(), 7u);
}

TEST(ClockTest, ScopedClockSwapsTheProcessClockAndPutsItBack) {
  sys::Clock* real = &sys::GetClock();
  sys::FakeClock outer(100);
  sys::FakeClock inner(200);
  {
    sys::ScopedClock useOuter(outer);
    EXPECT_EQ(sys::GetClock().NowMs(), 100u);
    {
      sys::ScopedClock useInner(inner);
      sys::GetClock().SleepMs(5);
      EXPECT_EQ(sys::GetClock().NowMs(), 205u);
    }
    EXPECT_EQ(&sys::GetClock(), &outer);
  }
  EXPECT_EQ(&sys::GetClock(), real);
  EXPECT_TRUE(inner.Sleeps().size() == 1 && outer.Sleeps().empty());
}

TEST(ClockTest, SteadyClockMovesAtLeastTheSleptTime) {
  sys::SteadyClock clock;
  const std::uint32_t before = clock.NowMs();
  clock.SleepMs(5);
  EXPECT_GE(sys::ElapsedMs(clock.NowMs(), before), 5u);
}

}  // namespace
