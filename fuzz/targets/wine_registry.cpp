// libFuzzer: -max_len=4096
//
// The Wine registry reader: the input is a prefix's system.reg, from which the game's install
// folder is read as game detection reads it, then mapped to a Linux path through the prefix's
// drive C:. A mapped path never leaves the folder the drive stands for.
#include <cstdint>
#include <string>
#include <string_view>

#include "config/EditorConfig.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/system/Registry.h"

namespace {

namespace fs = std::filesystem;

// The prefix, with its drive C: and a folder of the game on it; made once.
const fs::path& Prefix() {
  static const fs::path prefix = [] {
    const fs::path folder = fuzz::Scratch::Get().Kept("prefix");
    fs::create_directories(folder / "drive_c" / "Games" / "Korrandal");
    fs::create_directories(folder / "dosdevices");
    fs::create_directory_symlink("../drive_c", folder / "dosdevices" / "c:");
    return folder;
  }();
  return prefix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::Get();
  const fs::path& prefix = Prefix();
  scratch.Write((prefix / "system.reg").string(), std::span<const std::uint8_t>(data, size));

  sys::RegistryFailure failure{};
  const auto value = sys::ReadMachineString(prefix, kGameRegistryKey, kGameRegistryValue, &failure);
  if (!value) return 0;
  FUZZ_CHECK(value->find('\0') == std::string::npos);

  const auto folder = sys::MapWindowsPath(prefix, *value);
  if (!folder) return 0;
  const fs::path relative =
      fs::path(*folder).lexically_normal().lexically_relative(fs::canonical(prefix / "drive_c"));
  FUZZ_CHECK(!relative.empty() && *relative.begin() != "..");
  return 0;
}
