#include "app/ApplicationState.h"

int& ApplicationActive() {
  static int active = 0;
  return active;
}
