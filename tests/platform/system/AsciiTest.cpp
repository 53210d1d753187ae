#include "platform/system/Ascii.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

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

// Every pair of byte values, at the first and last place of a word, past the last whole word,
// and in texts shorter than a word, folds and compares as FoldAscii of each byte does.
TEST(AsciiTest, EveryByteFoldsAndComparesAsItsFoldWhereverItStands) {
  const std::pair<std::size_t, std::size_t> places[] = {{1, 0}, {7, 6},  {8, 0},  {8, 7},
                                                        {9, 8}, {17, 9}, {17, 16}};
  for (const auto& [size, at] : places) {
    for (int v = 0; v < 256; ++v) {
      std::string text(size, 'q');
      text[at] = static_cast<char>(v);
      std::string expected = text;
      expected[at] = sys::FoldAscii(text[at]);
      ASSERT_EQ(sys::ToLowerAscii(text), expected) << size << " " << at << " " << v;
      for (int w = 0; w < 256; ++w) {
        std::string other(size, 'Q');
        other[at] = static_cast<char>(w);
        const bool same = sys::FoldAscii(text[at]) == sys::FoldAscii(other[at]);
        ASSERT_EQ(sys::EqualsNoCase(text, other), same)
            << size << " " << at << " " << v << " " << w;
      }
    }
  }
}

}  // namespace
