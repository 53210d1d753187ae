// The game's folders as the game sees them: names kept below their folder, entries in the game's
// order, and a walk that ends whatever links the folders hold.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/GameFolder.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(GameFolderTest, RelativeNamesStayBelowTheirFolder) {
  struct Case {
    const char* name;
    const char* result;  // null: refused
  };
  const Case cases[] = {
      {"trees\\pine", "trees/pine"}, {"a/b/c", "a/b/c"},
      {"a..b/c", "a..b/c"},          {"..", nullptr},
      {"a/../../b", nullptr},        {"a\\..\\b", nullptr},
      {"/etc/passwd", nullptr},      {"\\root", nullptr},
      {"c:\\game\\x", nullptr},      {"C:relative", nullptr},
  };
  for (const Case& c : cases) {
    auto checked = sys::CheckRelativeName(c.name);
    if (c.result == nullptr) {
      ASSERT_FALSE(checked.ok()) << c.name;
      EXPECT_NE(checked.reason().find(c.name), std::string::npos);
    } else {
      ASSERT_TRUE(checked.ok()) << c.name << ": " << checked.reason();
      EXPECT_EQ(*checked, c.result);
    }
  }
}

TEST(GameFolderTest, EntriesAreSortedByTheirUpperCasedNames) {
  TempDir folder;
  for (const char* name : {"b.rs", "_x.rs", "A.rs", "a", "Z", "[1]"}) folder.Write(name, "");
  fs::create_directories(folder.path() / "Sub");
  std::vector<std::string> names;
  for (const sys::FolderEntry& entry : sys::ListFolderSorted(folder.path())) {
    names.push_back(entry.name);
    EXPECT_EQ(entry.isFolder, entry.name == "Sub") << entry.name;
  }
  // Upper-cased, '[' and '_' sort after the letters: "A" < "A.RS" < "B.RS" < "SUB" < "Z" < "[1]"
  // < "_X.RS" (lower-cased, "_x.rs" would come before "a").
  EXPECT_EQ(names, (std::vector<std::string>{"a", "A.rs", "b.rs", "Sub", "Z", "[1]", "_x.rs"}));
  EXPECT_TRUE(sys::ListFolderSorted(folder.path() / "missing").empty());
}

TEST(GameFolderTest, WalkVisitsEachFolderOnceDepthFirstThroughLinkLoops) {
  TempDir folder;
  fs::create_directories(folder.path() / "root/b/inner");
  fs::create_directories(folder.path() / "root/A");
  fs::create_directory_symlink(folder.path() / "root", folder.path() / "root/b/inner/loop");
  fs::create_directory_symlink(folder.path() / "root/A", folder.path() / "root/c-link");
  std::vector<std::string> visited;
  sys::WalkFolders(folder.path() / "ROOT", [&](const fs::path& at) {
    visited.push_back(at.lexically_relative(folder.path()).generic_string());
  });
  EXPECT_EQ(visited, (std::vector<std::string>{"root", "root/A", "root/b", "root/b/inner"}));
}

TEST(GameFolderTest, WalkStopsAtItsDepth) {
  TempDir folder;
  fs::path deep = folder.path() / "d";
  for (int i = 0; i < sys::kMaxFolderDepth + 5; ++i) deep /= "x";
  fs::create_directories(deep);
  int visited = 0;
  sys::WalkFolders(folder.path() / "d", [&](const fs::path&) { ++visited; });
  EXPECT_EQ(visited, sys::kMaxFolderDepth + 1);
}

}  // namespace
