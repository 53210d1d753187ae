// Runs every fuzz target over every file of its corpus (the seeds and the inputs kept from
// crashes that were fixed), one test case per file, so the ordinary builds, sanitizers included,
// keep every fixed crash fixed without clang or libFuzzer. All targets share this one program:
// each target's entry point is renamed for it (see CMakeLists.txt), and the generated list
// "ReplayTargets.h" names them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/support/FuzzSupport.h"

namespace {

namespace fs = std::filesystem;

using Target = int (*)(const std::uint8_t* data, std::size_t size);

// One file of a target's corpus.
struct Input {
  Target target = nullptr;
  fs::path file;
};

// As the file's name alone, quoted, which CTest's case list shows beside the case.
void PrintTo(const Input& input, std::ostream* out) {
  *out << testing::PrintToString(input.file.filename().string());
}

std::vector<Input> Corpus(Target target, const fs::path& folder) {
  std::vector<Input> inputs;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) inputs.push_back({target, entry.path()});
  }
  std::sort(inputs.begin(), inputs.end(),
            [](const Input& a, const Input& b) { return a.file < b.file; });
  return inputs;
}

class Replay : public testing::TestWithParam<Input> {};

TEST_P(Replay, RunsClean) {
  const std::string bytes = fuzz::ReadFile(GetParam().file);
  // The target aborts on a broken property; returning at all is the pass.
  EXPECT_EQ(0,
            GetParam().target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string CaseName(const testing::TestParamInfo<Input>& info) {
  std::string name = info.param.file.filename().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

}  // namespace

// The cases are named after the target: <target>/Replay.RunsClean/<file>.
#define MORVANTA_REPLAY(target)                                                                  \
  extern "C" int MorvantaFuzzTarget_##target(const std::uint8_t* data, std::size_t size);        \
  INSTANTIATE_TEST_SUITE_P(                                                                      \
      target, Replay,                                                                            \
      testing::ValuesIn(Corpus(MorvantaFuzzTarget_##target, MORVANTA_FUZZ_CORPORA "/" #target)), \
      CaseName);
#include "ReplayTargets.h"
