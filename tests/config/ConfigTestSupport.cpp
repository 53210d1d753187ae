#include "ConfigTestSupport.h"

#include <atomic>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <locale>

#include <unistd.h>

namespace config_test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  path_ = fs::path(testing::TempDir()) /
          ("morvanta-config-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

fs::path TempDir::Write(const fs::path& name, std::string_view bytes) const {
  fs::path file = path_ / name;
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  return file;
}

void TempDir::CopyFixture(const fs::path& name) const {
  fs::create_directories((path_ / name).parent_path());
  fs::copy(Fixture(name), path_ / name, fs::copy_options::recursive);
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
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
