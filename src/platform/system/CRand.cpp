#include "platform/system/CRand.h"

namespace sys {

CRand& GlobalRand() {
  static CRand rand;
  return rand;
}

void SeedRand(unsigned seed) { GlobalRand().Seed(seed); }

int Rand() { return GlobalRand().Next(); }

}  // namespace sys
