#include "platform/system/FaultGuard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

#include "tests/platform/system/Faults.h"

namespace {

using faults::DivideByZero;
using faults::Recurse;
using faults::TouchInvalidAddress;

TEST(FaultGuardTest, BodyThatEndsNormallyReportsNothing) {
  int runs = 0;
  EXPECT_FALSE(sys::RunGuarded([&] { ++runs; }).has_value());
  EXPECT_EQ(runs, 1);
}

struct FaultCase {
  const char* name;
  void (*raise)();
  sys::Fault::Kind kind;
  int signal;
  const char* text;
};

class FaultGuardCases : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultGuardCases, FaultComesBackAsFaultAndTheProgramGoesOn) {
  const FaultCase& c = GetParam();
  bool after = false;
  auto fault = sys::RunGuarded([&] {
    c.raise();
    after = true;
  });
  ASSERT_TRUE(fault.has_value());
  EXPECT_FALSE(after);
  EXPECT_EQ(fault->kind, c.kind);
  EXPECT_EQ(fault->signal, c.signal);
  EXPECT_NE(fault->what.find(c.text), std::string::npos) << fault->what;

  // The guard is ready for the next region, and the same fault is caught again.
  EXPECT_TRUE(sys::RunGuarded(c.raise).has_value());
  EXPECT_FALSE(sys::RunGuarded([] {}).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultGuardCases,
    testing::Values(FaultCase{"InvalidAccess", [] { TouchInvalidAddress(); },
                              sys::Fault::Kind::Signal, SIGSEGV, "invalid memory access"},
                    FaultCase{"DivisionByZero", [] { (void)DivideByZero(); },
                              sys::Fault::Kind::Signal, SIGFPE, "division by zero"},
                    FaultCase{"StandardException",
                              [] { throw std::runtime_error("map index out of range"); },
                              sys::Fault::Kind::Exception, 0, "map index out of range"},
                    FaultCase{"OtherException", [] { throw 42; }, sys::Fault::Kind::Exception, 0,
                              "unknown type"},
                    FaultCase{"StackOverflow", [] { (void)Recurse(0); }, sys::Fault::Kind::Signal,
                              SIGSEGV, "invalid memory access"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(FaultGuardTest, InnermostRegionCatches) {
  bool innerCaught = false;
  auto outer = sys::RunGuarded(
      [&] { innerCaught = sys::RunGuarded([] { (void)DivideByZero(); }).has_value(); });
  EXPECT_TRUE(innerCaught);
  EXPECT_FALSE(outer.has_value());
}

TEST(FaultGuardDeathTest, FaultOutsideEveryRegionKeepsItsFormerAction) {
  sys::RunGuarded([] {});  // handlers installed
  EXPECT_DEATH(TouchInvalidAddress(), "");
}

TEST(FaultGuardDeathTest, AfterExitOnAnyFaultAFaultEndsTheProcessWithTheCode) {
  EXPECT_EXIT(
      {
        sys::ExitOnAnyFault(1);
        TouchInvalidAddress();
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        sys::ExitOnAnyFault(1);
        sys::RunGuarded([] { (void)DivideByZero(); });
      },
      testing::ExitedWithCode(1), "");
}

}  // namespace
