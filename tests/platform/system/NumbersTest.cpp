/*
 * Pins down how numbers are read from text and written to it, whatever locale the process runs in.
 * Tables of inputs go through Atof, Atol, Atoi, AtofFloat, TruncateToInt32 and FormatNumber,
 * covering cut-off text, overflow and values that are not finite. CommaLocaleTest then switches
 * the C and the C++ locale of the whole process to German and repeats the check on the functions,
 * the log, the line writer and the file writer.
 */
#include "platform/system/Numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

#include "platform/system/Log.h"
#include "platform/system/Path.h"
#include "platform/system/TextFile.h"
#include "tests/support/TempDir.h"

namespace {

TEST(NumbersTest, AtofReadsTheLongestValidPrefix) {
  struct Case {
    const char* text;
    double value;
  };
  // Reading stops at the first character that cannot continue the number. "1e+" gives 1.0 because
  // an exponent without digits is left out, and "0x10" gives the 0 before the x.
  const Case cases[] = {
      {"0.5", 0.5},
      {"  -1.25e2xyz", -125.0},
      {"+3", 3.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"1e", 1.0},
      {"1e+", 1.0},
      {"1E-2", 0.01},
      {"\t\n\v\f\r 7", 7},
      {"1,5", 1.0},
      {"1.5/2.5/3", 1.5},
      {"abc", 0.0},
      {"", 0.0},
      {"-", 0.0},
      {".", 0.0},
      {"-.e5", 0.0},
      {"0x10", 0.0},
      {"inf", 0.0},
      {"nan", 0.0},
      {"- 1", 0.0},
      {"1e-400", 0.0},
      {"0.1", 0.1},
      {"3.4028235e38", 3.4028235e38},
  };
  for (const Case& c : cases) EXPECT_EQ(sys::Atof(c.text), c.value) << '"' << c.text << '"';
  EXPECT_EQ(sys::Atof("1e400"), HUGE_VAL);
  EXPECT_EQ(sys::Atof("-1e400"), -HUGE_VAL);
  // -0.0 == 0.0 is true, so only the sign bit shows that the minus was kept.
  EXPECT_TRUE(std::signbit(sys::Atof("-0")));
  // A number cut off by the end of the text is read up to there.
  EXPECT_EQ(sys::Atof(std::string_view("12.75", 4)), 12.7);
}

TEST(NumbersTest, AtolSaturatesAtThe32BitLimits) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  const Case cases[] = {
      {"42", 42},
      {"  -17abc", -17},
      {"+5", 5},
      {"12.9", 12},
      {"007", 7},
      {"abc", 0},
      {"", 0},
      {"- 5", 0},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"-2147483649", std::numeric_limits<std::int32_t>::min()},
      {"99999999999999999999999999", 2147483647},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sys::Atol(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(sys::Atoi(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(NumbersTest, TruncateToInt32CutsTowardZeroAndSaturates) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    double value;
    std::int32_t result;
  };
  // The cut comes before the limit: 2147483647.9 becomes 2147483647, which still fits, while
  // 2147483648.0 is one too many and is held at kMax. NaN has no nearest value and gives 0.
  const Case cases[] = {
      {100.7, 100},
      {-100.7, -100},
      {-0.5, 0},
      {2147483647.9, kMax},
      {2147483648.0, kMax},
      {-2147483648.9, kMin},
      {1e30, kMax},
      {-1e30, kMin},
      {std::numeric_limits<double>::infinity(), kMax},
      {-std::numeric_limits<double>::infinity(), kMin},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(sys::TruncateToInt32(c.value), c.result) << c.value;
}

TEST(NumbersTest, FormatNumberWritesAsTheStreamDefault) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.5, "0.5"},
      {1e-07, "1e-07"},
      {100000, "100000"},
      {1e6, "1e+06"},
      {-0.0, "-0"},
      {0.0, "0"},
      {123456789, "1.23457e+08"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {1.0f / 3.0f, "0.333333"},
      {0.1f, "0.1"},
      {57.295776, "57.2958"},
      {-2.5, "-2.5"},
      {1e308, "1e+308"},
  };
  for (const Case& c : cases) {
    // Checked twice: against the literal text and against a real stream. A stream's default is six
    // significant digits, so 123456789 becomes 1.23457e+08.
    EXPECT_EQ(sys::FormatNumber(c.value), c.text);
    std::ostringstream stream;
    sys::UseClassicLocale(stream);
    stream << c.value;
    EXPECT_EQ(sys::FormatNumber(c.value), stream.str()) << "differs from the stream";
  }
  // Integers keep all their digits. Formatted as a double, 4000000000 would come out as 4e+09.
  EXPECT_EQ(sys::FormatNumber(-42), "-42");
  EXPECT_EQ(sys::FormatNumber(std::uint32_t{4000000000u}), "4000000000");
}

// No file holds "inf" or "nan": what is not finite is written as the readers read a number
// beyond a float's range, and read back so.
TEST(NumbersTest, WhatIsNotFiniteIsWrittenAndReadAsZero) {
  for (const double value : {HUGE_VAL, -HUGE_VAL, std::numeric_limits<double>::quiet_NaN(),
                             static_cast<double>(std::numeric_limits<float>::infinity())}) {
    EXPECT_EQ(sys::FormatNumber(value), "0") << value;
  }
  struct Case {
    const char* text;
    float value;
  };
  // The largest float is about 3.4028235e38, so 3.5e38 is beyond the range and reads as 0, while
  // 3.4028e38 is just inside and is kept.
  const Case cases[] = {
      {"1e308", 0.0f}, {"-1e40", 0.0f},    {"3.5e38", 0.0f}, {"inf", 0.0f},
      {"nan", 0.0f},   {"-inf", 0.0f},     {"12.5", 12.5f},  {"3.4028e38", 3.4028e38f},
      {"1e-50", 0.0f}, {"-7 rest", -7.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sys::AtofFloat(c.text), c.value) << c.text;
    // Reads, formats and reads again. The finite values here have at most five significant digits,
    // so the six that are written lose nothing.
    EXPECT_EQ(sys::AtofFloat(sys::FormatNumber(sys::AtofFloat(c.text))), c.value) << c.text;
  }
}

// Runs each test under the comma-decimal German locale, as a user's desktop may set it.
class CommaLocaleTest : public testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string because a later setlocale call may overwrite the text this pointer
    // refers to. Both locales are saved before the skip below, since TearDown runs for a skipped
    // test too.
    savedC_ = std::setlocale(LC_ALL, nullptr);
    savedGlobal_ = std::locale();
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // The std::locale constructor throws for a name the system lacks, which the setlocale check
    // above has ruled out.
    std::locale::global(std::locale("de_DE.UTF-8"));
    char printed[16];
    std::snprintf(printed, sizeof printed, "%g", 0.5);
    ASSERT_STREQ(printed, "0,5") << "the locale does not use a decimal comma";
  }
  void TearDown() override {
    // Setting a named global C++ locale also sets the C locale, so the C locale is put back last.
    std::locale::global(savedGlobal_);
    std::setlocale(LC_ALL, savedC_.c_str());
  }

 private:
  std::string savedC_;
  std::locale savedGlobal_;
};

TEST_F(CommaLocaleTest, ReadsAndFormatsInTheCLocale) {
  EXPECT_EQ(sys::Atof("0.5"), 0.5);
  EXPECT_EQ(sys::Atof("1,5"), 1.0);
  EXPECT_EQ(sys::Atof("-2.5e1"), -25.0);
  EXPECT_EQ(sys::FormatNumber(0.5), "0.5");
  EXPECT_EQ(sys::FormatNumber(1234567.0), "1.23457e+06");
  EXPECT_EQ(sys::FormatNumber(1000000), "1000000");
}

TEST_F(CommaLocaleTest, WritersUseTheClassicLocale) {
  std::ostringstream plain;  // takes the global locale: what every writer must avoid
  plain << 1.5 << ' ' << 1000000;
  EXPECT_EQ(plain.str(), "1,5 1.000.000");

  std::ostringstream imbued;
  sys::UseClassicLocale(imbued);
  imbued << 1.5f << ' ' << 1000000;
  EXPECT_EQ(imbued.str(), "1.5 1000000");

  std::ostringstream lines;
  sys::LineWriter(lines).Line("editor.fov ", 0.25f, " ", 4096);
  EXPECT_EQ(lines.str(), "editor.fov 0.25 4096\r\n");

  sys::LogCapture capture;
  GetLog().Line("worldSize=", 2048, " scale=", 0.75);
  EXPECT_EQ(capture.Text(), "worldSize=2048 scale=0.75\n");

  TempDir dir;
  // The callback sets no locale itself: the stream it is handed must already be a classic one, or
  // 65536 would be written as 65.536.
  auto status = sys::WriteFileAtomic(dir.path() / "out.con", [](std::ostream& out) {
    out << 1.5 << ' ' << 65536;
    return true;
  });
  ASSERT_TRUE(status) << status.reason();
  EXPECT_EQ(TempDir::Read(dir.path() / "out.con"), "1.5 65536");
}

}  // namespace
