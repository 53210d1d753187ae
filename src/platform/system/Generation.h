#pragma once

#include <atomic>
#include <cstdint>

namespace sys {

// A number that no earlier call returned in this process (never 0). A map stamps itself with a
// new one whenever it changes, so that a pointer looked up in it and kept with the stamp can tell
// whether the map still holds it; stamps of different maps never match by chance.
inline std::uint64_t NextGeneration() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

}  // namespace sys
