#pragma once

#include <cstdint>

// Real processor faults for the fault guard's tests. The sanitizers' own checks are kept out of
// their way, so the processor raises them as it does in the optimised build.
namespace faults {

inline volatile std::uintptr_t invalidAddress = 16;  // in the unmapped first page
inline volatile int zero = 0;
inline volatile int recursionLimit = -1;  // never reached: the stack runs out first

// Each fault stays in a call of its own that the optimiser cannot see through (GCC's noipa; clang
// has no such attribute, and leaving the function unoptimised and never inlined does the same).
#if defined(__clang__)
#define MORVANTA_FAULT_CALL noinline, optnone
#else
#define MORVANTA_FAULT_CALL noipa
#endif

__attribute__((MORVANTA_FAULT_CALL, no_sanitize("address", "undefined"))) inline void
TouchInvalidAddress() {
  volatile int* bad = reinterpret_cast<volatile int*>(invalidAddress);
  *bad = 1;
}

__attribute__((MORVANTA_FAULT_CALL, no_sanitize("undefined"))) inline int DivideByZero() {
  volatile int numerator = 7;
  return numerator / zero;
}

__attribute__((MORVANTA_FAULT_CALL, no_sanitize("address"))) inline int Recurse(int depth) {
  if (depth == recursionLimit) return 0;
  volatile char block[4096];
  block[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + block[0];
}

}  // namespace faults
