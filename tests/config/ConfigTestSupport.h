#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/TempDir.h"

namespace config_test {

// The shared test folder, able to copy in a fixture of tests/fixtures/config.
class TempDir : public ::TempDir {
 public:
  // Copies a file or folder of tests/fixtures/config into this folder under the same name.
  void CopyFixture(const std::filesystem::path& name) const;
};

// A fixture of tests/fixtures/config.
std::filesystem::path Fixture(const std::filesystem::path& name);

// True when the process runs under the comma-decimal locale that every test of this program
// is run under (see ConfigTestSupport.cpp).
bool CommaLocaleActive();

}  // namespace config_test
