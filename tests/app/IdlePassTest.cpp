#include "app/IdlePass.h"

#include <gtest/gtest.h>

#include "tests/app/ScriptScene.h"

namespace {

using Calls = std::vector<std::string>;

class IdlePassTest : public testing::Test {
 protected:
  void SetUp() override {
    engine.SetScene(&scene);
    pass.Start();
  }

  sys::FakeClock clock{1000};
  Engine engine;
  int active = 1;
  IdlePass pass{engine, clock, active};
  ScriptScene scene;
};

TEST_F(IdlePassTest, FirstPassGetsTheTimeSinceTheLoopStarted) {
  clock.Advance(40);
  pass.Run();
  EXPECT_EQ(scene.calls, (Calls{"input", "update 40", "render"}));
  clock.Advance(7);
  pass.Run();
  EXPECT_EQ(scene.calls.back(), "render");
  EXPECT_EQ(scene.calls[4], "update 7");
  EXPECT_TRUE(clock.Sleeps().empty()) << "no frame cap while active";
}

TEST_F(IdlePassTest, ElapsedTimeIsRightAcrossTheClocksWrap) {
  clock.Set(0xFFFFFFF0u);
  pass.Start();
  clock.Advance(0x30);
  pass.Run();
  EXPECT_EQ(scene.calls[1], "update 48");
}

TEST_F(IdlePassTest, InactivePassDrawsAndSleepsWithoutInputOrUpdate) {
  active = 0;
  pass.Run();
  pass.Run();
  EXPECT_EQ(scene.calls, (Calls{"render", "render"}));
  EXPECT_EQ(clock.Sleeps(), (std::vector<std::uint32_t>{kInactiveSleepMs, kInactiveSleepMs}));
}

TEST_F(IdlePassTest, FirstPassAfterReactivationGetsTheInactivePassesTimeSleepIncluded) {
  clock.Advance(10);
  pass.Run();
  active = 0;
  clock.Advance(300);
  pass.Run();  // t0 taken here, then 555 slept
  active = 1;
  clock.Advance(5);
  scene.calls.clear();
  pass.Run();
  EXPECT_EQ(scene.calls, (Calls{"input", "update 560", "render"}));
}

TEST_F(IdlePassTest, BecomingInactiveDuringTheInputGivesZero) {
  clock.Advance(25);
  scene.onInput = [&] { active = 0; };
  pass.Run();
  EXPECT_EQ(scene.calls, (Calls{"input", "update 0", "render"}));
}

TEST_F(IdlePassTest, NoSceneCallsNothingAndKeepsTheTime) {
  engine.SetScene(nullptr);
  clock.Advance(30);
  pass.Run();
  active = 0;
  pass.Run();
  EXPECT_TRUE(clock.Sleeps().empty()) << "an inactive pass without a scene does not sleep";
  active = 1;
  engine.SetScene(&scene);
  clock.Advance(20);
  pass.Run();
  // The inactive pass took t0 even without a scene; the active one without a scene did not.
  EXPECT_EQ(scene.calls, (Calls{"input", "update 20", "render"}));

  engine.SetScene(nullptr);
  clock.Advance(100);
  pass.Run();
  engine.SetScene(&scene);
  clock.Advance(1);
  pass.Run();
  EXPECT_EQ(scene.calls[4], "update 101");
}

TEST_F(IdlePassTest, LevelReplacedDuringTheUpdateIsNotDrawn) {
  // The frame clears the engine's scene, frees it and registers the new one, which an allocator
  // may well place at the old address: only the count of scene changes tells them apart.
  scene.onUpdate = [&] {
    engine.SetScene(nullptr);
    engine.SetScene(&scene);
  };
  clock.Advance(16);
  pass.Run();
  EXPECT_EQ(scene.calls, (Calls{"input", "update 16"})) << "nothing drawn after the replacement";

  scene.onUpdate = nullptr;
  clock.Advance(9);
  pass.Run();
  EXPECT_EQ(scene.calls, (Calls{"input", "update 16", "input", "update 9", "render"}));
}

}  // namespace
