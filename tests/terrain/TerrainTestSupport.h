#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/gfx/RecordingBackend.h"
#include "tests/platform/gfx/GfxTestSupport.h"
#include "tests/support/RawHeights.h"
#include "tests/support/TempDir.h"

// A device on the recording backend, as the display textures need one.
inline std::unique_ptr<gfx::Device> MakeTestDevice() {
  return gfx::Device::Create(std::make_unique<gfx::RecordingBackend>(640, 480), {}).value();
}
