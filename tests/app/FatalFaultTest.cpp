#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "app/IdlePass.h"
#include "platform/system/Log.h"
#include "tests/app/ScriptScene.h"
#include "tests/platform/system/Faults.h"
#include "tests/support/TempDir.h"

namespace {

enum class FaultKind { InvalidAccess, DivisionByZero, Exception };

void Raise(FaultKind kind) {
  switch (kind) {
    case FaultKind::InvalidAccess:
      faults::TouchInvalidAddress();
      break;
    case FaultKind::DivisionByZero:
      (void)faults::DivideByZero();
      break;
    case FaultKind::Exception:
      throw std::out_of_range("brush outside the map");
  }
}

// Each case runs the loop's pass in a child process, as the editor would: a log file, a scripted
// answer to the prompt (noted in the log by the test's hook), a scene that faults in its update
// and a recovery save that notes itself or faults in turn. The parent reads the log afterwards.
class FatalFaultTest : public testing::Test {
 protected:
  // Runs in the child; never returns.
  void RunFaultingPass(FaultKind kind, MessageAnswer answer,
                       const std::function<void()>& recovery) {
    GetLog().Open(logPath);
    ScriptedUi ui;
    ui.Answer(answer);
    ui.onShow = [](const Message& message) {
      GetLog().Line("prompt: ", message.caption, " | ", message.text);
    };
    SetUi(&ui);

    sys::FakeClock clock;
    Engine engine;
    int active = 1;
    IdlePass pass(engine, clock, active);
    ScriptScene scene;
    scene.onUpdate = [&] {
      GetLog().Line("before the fault");
      Raise(kind);
      GetLog().Line("after the fault");
    };
    engine.SetScene(&scene);
    pass.Start();
    RunGuardedIdlePass(pass, recovery);
    GetLog().Line("the pass came back");
    std::exit(0);
  }

  std::string Log() const { return TempDir::Read(logPath); }

  // The death tests fork, so the child writes into this same folder and ends without removing it.
  TempDir folder;
  std::filesystem::path logPath = folder.path() / "log.txt";
};

std::string ExpectedStart(const std::string& what) {
  return "before the fault\nFATAL ERROR: " + what + "\nprompt: FATAL ERROR | " +
         FatalErrorMessage().text + "\n";
}

struct Case {
  const char* name;
  FaultKind kind;
  const char* what;
};

class FatalFaultCases : public FatalFaultTest, public testing::WithParamInterface<Case> {};

TEST_P(FatalFaultCases, NoEndsWithCodeOneAndSavesNothing) {
  EXPECT_EXIT(
      RunFaultingPass(GetParam().kind, MessageAnswer::No, [] { GetLog().Line("recovery saved"); }),
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(Log(), ExpectedStart(GetParam().what));
}

TEST_P(FatalFaultCases, YesSavesTheRecoveryThenEndsWithCodeOne) {
  EXPECT_EXIT(
      RunFaultingPass(GetParam().kind, MessageAnswer::Yes, [] { GetLog().Line("recovery saved"); }),
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(Log(), ExpectedStart(GetParam().what) + "recovery saved\n");
}

TEST_P(FatalFaultCases, FaultDuringTheRecoveryEndsAtOnceWithCodeOne) {
  for (FaultKind second :
       {FaultKind::InvalidAccess, FaultKind::DivisionByZero, FaultKind::Exception}) {
    EXPECT_EXIT(RunFaultingPass(GetParam().kind, MessageAnswer::Yes,
                                [second] {
                                  GetLog().Line("recovery started");
                                  Raise(second);
                                  GetLog().Line("recovery saved");
                                }),
                testing::ExitedWithCode(1), "");
    EXPECT_EQ(Log(), ExpectedStart(GetParam().what) + "recovery started\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FatalFaultCases,
    testing::Values(Case{"InvalidAccess", FaultKind::InvalidAccess,
                         "processor fault: invalid memory access (SIGSEGV)"},
                    Case{"DivisionByZero", FaultKind::DivisionByZero,
                         "processor fault: arithmetic error, such as an integer division by zero "
                         "(SIGFPE)"},
                    Case{"Exception", FaultKind::Exception, "exception: brush outside the map"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(FatalFaultTest, PassThatEndsNormallyComesBack) {
  EXPECT_EXIT(
      {
        GetLog().Open(logPath);
        sys::FakeClock clock;
        Engine engine;
        int active = 1;
        IdlePass pass(engine, clock, active);
        ScriptScene scene;
        engine.SetScene(&scene);
        pass.Start();
        RunGuardedIdlePass(pass, nullptr);
        GetLog().Line("the pass came back");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(Log(), "the pass came back\n");
}

TEST(FatalErrorMessageTest, CaptionTextAndButtons) {
  const Message message = FatalErrorMessage();
  EXPECT_EQ(message.caption, "FATAL ERROR");
  EXPECT_EQ(message.text,
            "GENERAL PROTECTION FAULT\n\nMorvanta caused an illegal operation and will\nnow "
            "terminate. Morvanta can attempt to recover\nall level information into a recovery "
            "level.\n\nDo you want Morvanta to attempt a recovery?");
  EXPECT_EQ(message.buttons, MessageButtons::YesNo);
  EXPECT_EQ(message.icon, MessageIcon::Error);
  EXPECT_FALSE(message.ownedByFrame);
}

}  // namespace
