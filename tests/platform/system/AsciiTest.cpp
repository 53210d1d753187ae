#include "platform/system/Ascii.h"

#include <gtest/gtest.h>

namespace {

TEST(AsciiTest, FoldsOnlyTheAsciiLetters) {
  EXPECT_EQ(sys::ToLowerAscii("GeometryTemplate.Create @Z[]"), "geometrytemplate.create @z[]");
  // Bytes outside ASCII (here UTF-8 for "Ä") are left as they are.
  EXPECT_EQ(sys::ToLowerAscii("\xc3\x84X"), "\xc3\x84x");
  EXPECT_EQ(sys::ToLowerAscii(""), "");
}

TEST(AsciiTest, EqualsNoCaseComparesFoldedBytes) {
  EXPECT_TRUE(sys::EqualsNoCase("patchTerrain", "PATCHTERRAIN"));
  EXPECT_TRUE(sys::EqualsNoCase("", ""));
  EXPECT_FALSE(sys::EqualsNoCase("run", "run "));
  EXPECT_FALSE(sys::EqualsNoCase("[", "{"));  // 0x5B and 0x7B differ by the case bit only
  EXPECT_FALSE(sys::EqualsNoCase("\xc3\x84", "\xc3\xa4"));
}

}  // namespace
