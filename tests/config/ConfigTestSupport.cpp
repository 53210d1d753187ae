#include "ConfigTestSupport.h"

#include <clocale>
#include <cstdio>
#include <iostream>
#include <locale>

namespace config_test {

namespace fs = std::filesystem;

void TempDir::CopyFixture(const fs::path& name) const {
  fs::create_directories((path() / name).parent_path());
  fs::copy(Fixture(name), path() / name, fs::copy_options::recursive);
}

fs::path Fixture(const fs::path& name) { return fs::path(MORVANTA_FIXTURES) / "config" / name; }

bool CommaLocaleActive() {
  char printed[16];
  std::snprintf(printed, sizeof printed, "%g", 0.5);
  return std::string(printed) == "0,5";
}

namespace {

// Every test of this program runs under a comma-decimal locale, as on a desktop set to
// German: numbers in scripts must still read "0.5" as a half and be written with a point.
class CommaLocaleEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
      std::cerr << "config_tests: de_DE.UTF-8 is not installed; running in the C locale\n";
      return;
    }
    std::locale::global(std::locale("de_DE.UTF-8"));
  }
};

[[maybe_unused]] testing::Environment* const kCommaLocale =
    testing::AddGlobalTestEnvironment(new CommaLocaleEnvironment);

}  // namespace

}  // namespace config_test
