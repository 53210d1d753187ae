#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace sys {

// A millisecond clock that counts in 32 bits and wraps modulo 2^32, about every 49.7 days,
// from an arbitrary start. Elapsed times are taken with ElapsedMs, which stays right across
// the wrap. The sleep lives beside the clock so tests can run timed code without waiting.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint32_t NowMs() = 0;
  virtual void SleepMs(std::uint32_t ms) = 0;
};

// Milliseconds from `since` to `now`, correct when the counter wrapped once in between.
constexpr std::uint32_t ElapsedMs(std::uint32_t now, std::uint32_t since) { return now - since; }

// The machine's monotonic clock with millisecond resolution, and a real sleep.
class SteadyClock final : public Clock {
 public:
  std::uint32_t NowMs() override;
  void SleepMs(std::uint32_t ms) override;
};

// A clock that moves only when told to. Sleeping advances it by the slept time at once and
// records the duration, so a test can check what was slept. Safe to share between threads.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::uint32_t startMs = 0) : now_(startMs) {}

  std::uint32_t NowMs() override;
  void SleepMs(std::uint32_t ms) override;

  void Advance(std::uint32_t ms);  // wraps like the real counter
  void Set(std::uint32_t ms);
  std::vector<std::uint32_t> Sleeps() const;  // every SleepMs duration, oldest first

 private:
  mutable std::mutex mutex_;
  std::uint32_t now_;
  std::vector<std::uint32_t> sleeps_;
};

// The process-wide clock every editor part reads; a SteadyClock unless a test swapped it.
Clock& GetClock();

// Makes `clock` the process-wide clock (nullptr restores the real one) and returns the one it
// replaced. The caller keeps `clock` alive while it is installed.
Clock* SetClock(Clock* clock);

// Installs a clock for the lifetime of a scope, then puts the previous one back.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock) : previous_(SetClock(&clock)) {}
  ~ScopedClock() { SetClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace sys
