#include "platform/system/UnreadFiles.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(UnreadFilesTest, AFileNotedIsFoundUnderAnySpellingOrLinkWhileItIsThere) {
  TempDir dir;
  const fs::path map = dir.Write("Level/Materialmap.raw", "painted");
  const fs::path other = dir.Write("Level/Heightmap.raw", "heights");
  fs::create_symlink(map, dir.path() / "link.raw");
  sys::UnreadFiles unread;
  EXPECT_TRUE(unread.Empty());
  EXPECT_FALSE(unread.Find(map));

  unread.Add(dir.path() / "LEVEL/materialmap.RAW", "it is short");
  EXPECT_FALSE(unread.Empty());
  for (const fs::path& spelled :
       {map, dir.path() / "level/MATERIALMAP.raw", dir.path() / "link.raw",
        dir.path() / "Level/../Level/Materialmap.raw"}) {
    EXPECT_EQ(unread.Find(spelled), "it is short") << spelled;
  }
  EXPECT_FALSE(unread.Find(other));
  EXPECT_FALSE(unread.Find(dir.path() / "Level/Missing.raw"));

  unread.Add(map, "it cannot be opened");
  EXPECT_EQ(unread.Find(map), "it cannot be opened") << "noted once, with the last reason";
  unread.Add(other, "too long");
  unread.Remove(dir.path() / "link.raw");
  EXPECT_FALSE(unread.Find(map));
  EXPECT_EQ(unread.Find(other), "too long");

  // A file that has gone since holds nothing that a write could lose.
  fs::remove(other);
  EXPECT_FALSE(unread.Find(other));
}

}  // namespace
