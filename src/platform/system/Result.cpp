#include "platform/system/Result.h"
