#include "platform/system/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace sys {

std::uint32_t SteadyClock::NowMs() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // Keeping the low 32 bits gives the wrapping counter the editor's timing expects.
  return static_cast<std::uint32_t>(ms.count());
}

void SteadyClock::SleepMs(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::uint32_t FakeClock::NowMs() {
  std::lock_guard lock(mutex_);
  return now_;
}

void FakeClock::SleepMs(std::uint32_t ms) {
  std::lock_guard lock(mutex_);
  sleeps_.push_back(ms);
  now_ += ms;
}

void FakeClock::Advance(std::uint32_t ms) {
  std::lock_guard lock(mutex_);
  now_ += ms;
}

void FakeClock::Set(std::uint32_t ms) {
  std::lock_guard lock(mutex_);
  now_ = ms;
}

std::vector<std::uint32_t> FakeClock::Sleeps() const {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

namespace {

SteadyClock& RealClock() {
  static SteadyClock clock;
  return clock;
}

std::atomic<Clock*> installed{nullptr};

}  // namespace

Clock& GetClock() {
  Clock* clock = installed.load(std::memory_order_acquire);
  return clock ? *clock : RealClock();
}

Clock* SetClock(Clock* clock) {
  Clock* previous = installed.exchange(clock, std::memory_order_acq_rel);
  return previous ? previous : &RealClock();
}

}  // namespace sys
