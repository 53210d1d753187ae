#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace input {

// N switches (keys or buttons) as events report them and as a poll once per pass sees them.
// Every press that events report shows in the polls: a switch pressed and released between two
// polls reads down in the next poll and up in the one after, and a switch tapped several times
// between two polls reads down and up once for each tap, one poll after another. A switch held
// across polls reads down in each of them, exactly as its events say. Main thread only.
template <std::size_t N>
class PolledSwitches {
 public:
  // An event: switch `index` went down or up. A press of a switch that is already down is no
  // new press.
  void Set(std::size_t index, bool down) {
    if (index >= N) return;
    if (down && !down_[index]) ++pendingPresses_[index];
    down_[index] = down;
  }

  // Whether the switch is down by the events so far.
  bool IsDown(std::size_t index) const { return index < N && down_[index]; }

  // The state a poll sees now; call once per switch and poll.
  bool Poll(std::size_t index) {
    bool down = false;
    if (!reported_[index]) {
      // Up in the previous poll: a press not yet seen shows now, even if it has ended.
      if (pendingPresses_[index] > 0) {
        --pendingPresses_[index];
        down = true;
      }
    } else {
      // Down in the previous poll: it stays down while held with no new press since; a release,
      // or a release and another press, shows as up first.
      down = down_[index] && pendingPresses_[index] == 0;
    }
    reported_[index] = down;
    return down;
  }

  // Everything up, nothing pending, and no poll remembered: what was held is let go.
  void Clear() {
    down_.fill(false);
    reported_.fill(false);
    pendingPresses_.fill(0);
  }

 private:
  std::array<bool, N> down_{};
  std::array<bool, N> reported_{};
  std::array<std::uint32_t, N> pendingPresses_{};
};

}  // namespace input
