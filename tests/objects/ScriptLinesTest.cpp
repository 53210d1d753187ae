#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "config/ConfigScript.h"
#include "objects/ScriptLines.h"

namespace {

// The split as the library's searches state it: trim the separators at both ends, cut at the
// first separator, drop the separators at the value's start.
void SearchSplit(std::string_view text, std::string_view& key, std::string_view& value,
                 std::string_view separators) {
  const auto first = text.find_first_not_of(separators);
  if (first == std::string_view::npos) {
    key = value = {};
    return;
  }
  text = text.substr(first, text.find_last_not_of(separators) - first + 1);
  const auto at = text.find_first_of(separators);
  key = text.substr(0, at);
  value = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
  value.remove_prefix(std::min(value.size(), value.find_first_not_of(separators)));
}

TEST(ScriptLinesTest, SplitCutsEveryShortTextAsTheSearchesDo) {
  // Every text of up to five characters from letters, blanks, tabs, CR, LF, slashes and bytes
  // above 63 (the last two of which also differ from '/' and ' ' by 64 and 128).
  constexpr std::string_view kAlphabet = "a b\t\r\n/\x6F\xA0";
  for (std::string_view separators :
       {kBlanks, std::string_view("/"), std::string_view(), std::string_view("a/\xA0")}) {
    for (int length = 0; length <= 5; ++length) {
      int count = 1;
      for (int i = 0; i < length; ++i) count *= static_cast<int>(kAlphabet.size());
      for (int code = 0; code < count; ++code) {
        std::string text;
        for (int i = 0, rest = code; i < length; ++i, rest /= static_cast<int>(kAlphabet.size())) {
          text += kAlphabet[static_cast<std::size_t>(rest) % kAlphabet.size()];
        }
        std::string_view key, value, expectedKey, expectedValue;
        objects_script::Split(text, key, value, separators);
        SearchSplit(text, expectedKey, expectedValue, separators);
        ASSERT_EQ(key, expectedKey) << '"' << text << '"';
        ASSERT_EQ(value, expectedValue) << '"' << text << '"';
        // Both are views into the text itself.
        if (!key.empty()) {
          ASSERT_EQ(key.data(), expectedKey.data());
        }
        if (!value.empty()) {
          ASSERT_EQ(value.data(), expectedValue.data());
        }
      }
    }
  }
}

// Longer texts are searched several bytes at a time: one or two bytes of the alphabet at every
// pair of places in texts of 6 to 20 letters, so each lands in every place of a step and after it.
TEST(ScriptLinesTest, SplitCutsLongerTextsAsTheSearchesDo) {
  constexpr std::string_view kAlphabet = "a b\t\r\n/\x6F\xA0";
  for (std::string_view separators : {kBlanks, std::string_view("/"), std::string_view(),
                                      std::string_view("a/\xA0"), std::string_view(" \t\r\n/")}) {
    for (std::size_t length = 6; length <= 20; ++length) {
      for (std::size_t first = 0; first < length; ++first) {
        for (std::size_t second = first; second < length; ++second) {
          for (const char c : kAlphabet) {
            std::string text(length, 'x');
            text[first] = c;
            text[second] = kAlphabet[(first + second) % kAlphabet.size()];
            std::string_view key, value, expectedKey, expectedValue;
            objects_script::Split(text, key, value, separators);
            SearchSplit(text, expectedKey, expectedValue, separators);
            ASSERT_EQ(key, expectedKey) << '"' << text << '"';
            ASSERT_EQ(value, expectedValue) << '"' << text << '"';
          }
        }
      }
    }
  }
}

}  // namespace
