// Runs a fuzz target over every file of its corpus (the seeds and the inputs kept from crashes
// that were fixed), one test case per file, so the ordinary builds, sanitizers included, keep
// every fixed crash fixed without clang or libFuzzer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(MORVANTA_FUZZ_CORPUS)) {
    if (entry.is_regular_file()) files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class Replay : public testing::TestWithParam<std::string> {};

TEST_P(Replay, RunsClean) {
  const std::string bytes = fuzz::ReadFile(fs::path(MORVANTA_FUZZ_CORPUS) / GetParam());
  // The target aborts on a broken property; returning at all is the pass.
  EXPECT_EQ(
      0, LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string CaseName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// The cases are named after the target: <target>/Replay.RunsClean/<file>.
#define MORVANTA_REPLAY(target) \
  INSTANTIATE_TEST_SUITE_P(target, Replay, testing::ValuesIn(CorpusFiles()), CaseName)
MORVANTA_REPLAY(MORVANTA_FUZZ_TARGET);

}  // namespace
