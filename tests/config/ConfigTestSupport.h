#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace config_test {

// A fresh folder for one test, removed with everything in it when the test ends.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` to the relative path `name`, creating its folders; returns the full path.
  std::filesystem::path Write(const std::filesystem::path& name, std::string_view bytes) const;

  // Copies a file or folder of tests/fixtures/config into this folder under the same name.
  void CopyFixture(const std::filesystem::path& name) const;

 private:
  std::filesystem::path path_;
};

// The whole content of a file, or of a fixture of tests/fixtures/config.
std::string ReadFile(const std::filesystem::path& file);
std::filesystem::path Fixture(const std::filesystem::path& name);

// True when the process runs under the comma-decimal locale that every test of this program
// is run under (see ConfigTestSupport.cpp).
bool CommaLocaleActive();

}  // namespace config_test
