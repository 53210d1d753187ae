#include "platform/system/TextFile.h"

#include <gtest/gtest.h>

#include <sstream>

#include <unistd.h>

#include "platform/system/OpenFile.h"
#include "tests/support/TempDir.h"

namespace {

using Lines = std::vector<std::string>;

struct LinesCase {
  const char* name;
  std::string text;
  Lines lines;
};

const std::string kLong(5000, 'x');
// Longer than one read of a file, with its CR LF split across two reads.
const std::string kPastOneRead(65535, 'r');

const LinesCase kLineCases[] = {
    {"Empty", "", {}},
    {"NoFinalNewline", "a", {"a"}},
    {"Lf", "a\nb\n", {"a", "b"}},
    {"CrLf", "a\r\nb\r\n", {"a", "b"}},
    {"CrLfNoFinalNewline", "a\r\nb", {"a", "b"}},
    {"LastLineEndsWithCr", "a\r\nb\r", {"a", "b"}},
    {"EmptyLines", "\n\r\n\n", {"", "", ""}},
    {"CrBeforeCrLf", "a\r\r\n", {"a", ""}},
    {"LoneCrEndsALine", "a\rb\rc\r", {"a", "b", "c"}},
    {"LoneCrNoFinalEnd", "a\rb", {"a", "b"}},
    {"EveryEndMixed", "a\r\nb\nc\rd\n\re\r\r", {"a", "b", "c", "d", "", "e", ""}},
    {"OnlyCrs", "\r\r", {"", ""}},
    {"LongLinesWhole", kLong + "\r\n" + kLong + "y\nz", {kLong, kLong + "y", "z"}},
    {"NulKept", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
    // Exactly one read's worth: the end shows only in the read after it.
    {"ExactlyOneRead", std::string(65534, 'e') + "\r\n", {std::string(65534, 'e')}},
    {"PastOneRead",
     kPastOneRead + "\r\nnext\n" + kPastOneRead + "y",
     {kPastOneRead, "next", kPastOneRead + "y"}},
    // A CR that is the last byte of one read, its LF the first of the next (the line and its
    // CR make exactly one read's worth), and then a lone CR there.
    {"CrLfSplitAcrossReads",
     std::string(65535, 'c') + "\r\nnext\r" + std::string(65534, 'd') + "\rx",
     {std::string(65535, 'c'), "next", std::string(65534, 'd'), "x"}},
    {"LoneCrAtTheEndOfARead",
     std::string(65535, 'c') + "\rnext",
     {std::string(65535, 'c'), "next"}},
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class LineReaderTest : public testing::TestWithParam<LinesCase> {};

TEST_P(LineReaderTest, ReadsLinesFromStringAndFile) {
  const LinesCase& c = GetParam();
  auto readAll = [](sys::LineReader& reader) {
    Lines lines;
    std::string line = "stale";
    while (reader.ReadLine(line)) lines.push_back(line);
    EXPECT_EQ(line, "");
    EXPECT_FALSE(reader.Failed());
    return lines;
  };
  sys::LineReader fromString = sys::LineReader::FromString(c.text);
  EXPECT_EQ(readAll(fromString), c.lines);

  TempDir dir;
  auto fromFile = sys::LineReader::Open(dir.Write("script.con", c.text));
  ASSERT_TRUE(fromFile) << fromFile.reason();
  EXPECT_EQ(readAll(*fromFile), c.lines);

  // Text in memory is split the same way.
  Lines next;
  std::string_view line;
  for (std::size_t at = 0; sys::NextLine(c.text, at, line);) next.emplace_back(line);
  EXPECT_EQ(next, c.lines);
  EXPECT_EQ(sys::CountLines(c.text), c.lines.size());
}

INSTANTIATE_TEST_SUITE_P(Texts, LineReaderTest, testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the readers of the files the editor rewrites take for a script, and why they refuse the
// rest.
TEST(CheckScriptTextTest, RefusesBytesThatShowTheyAreNoScript) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;  // a part of the reason; nothing for text
  };
  const Case cases[] = {
      {"empty", "", nullptr},
      {"plain lines", "rem a\r\nObject.create b\n", nullptr},
      {"tab, vertical tab, form feed, lone CR", "a\tb\vc\fd\re", nullptr},
      {"Ctrl+Z at the end", "a\r\n\x1A", nullptr},
      {"Latin-1 and UTF-8 letters, DEL", "ch\xE2teau \xC3\xA9t\xC3\xA9 \x7F", nullptr},
      {"a UTF-8 byte order mark", "\xEF\xBB\xBFrem", nullptr},
      {"UTF-16 little-endian", std::string("\xFF\xFEr\0", 4), "UTF-16"},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0r", 4), "UTF-16"},
      {"UTF-16 with letters beyond Latin-1 only", "\xFF\xFE\x34\x12", "UTF-16"},
      {"UTF-16 without a byte order mark", std::string("r\0e\0m\0", 6), "NUL"},
      {"one NUL at the end", std::string("rem\0", 4), "NUL"},
      {"a control byte", "rem\r\n\x01", "control byte 0x01 at byte 5"},
      {"escape", "a\x1B[0m", "0x1B"},
      {"a unit separator", "a\x1F", "0x1F"},
  };
  for (const Case& c : cases) {
    const sys::Status status = sys::CheckScriptText(c.bytes);
    EXPECT_EQ(status.ok(), c.reason == nullptr) << c.what;
    if (c.reason != nullptr) {
      EXPECT_NE(status.reason().find(c.reason), std::string::npos) << status.reason();
    }
  }
}

TEST(LineReaderFileTest, FindsFileWithoutRegardToCase) {
  TempDir dir;
  dir.Write("Levels/Map1/Init.con", "run sub\r\n");
  auto lines = sys::ReadLines(dir.path() / "levels/MAP1/init.CON");
  ASSERT_TRUE(lines) << lines.reason();
  EXPECT_EQ(*lines, Lines{"run sub"});
}

TEST(LineReaderFileTest, MissingFileOrFolderIsRefusedWithReason) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "folder");
  auto missing = sys::LineReader::Open(dir.path() / "nothing.con");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.reason().find("nothing.con"), std::string::npos) << missing.reason();
  EXPECT_FALSE(sys::LineReader::Open(dir.path() / "folder"));
  EXPECT_FALSE(sys::ReadLines(dir.path() / "nothing.con"));
}

// A read that gives less than was asked ends a file only once its known size was read: a short
// read before that (here from a pipe, as a network or user-space file system may give one) is
// read on from, and a file of unknown size ends only with a read that gives nothing.
TEST(ReadStepTest, AShortReadEndsAFileOnlyOnceItsKnownSizeWasRead) {
  struct Case {
    long long size;         // as the file said when it was opened; 0: not known
    const char* pieces[3];  // what the writer gives between reads; the writer then closes
    int readsToEnd;         // reads until the end is seen, the last one included
  } const cases[] = {
      {10, {"abcd", "efghij", nullptr}, 2},
      {10, {"abcdefghij", nullptr, nullptr}, 1},
      {0, {"abcd", "efghij", nullptr}, 3},
      {4, {"abcd", "efghij", nullptr}, 1},  // grew after opening: what it held then
  };
  for (const Case& c : cases) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    long long left = c.size;
    std::string read;
    int reads = 0;
    bool atEnd = false;
    for (int piece = 0; !atEnd && reads < 5; ++piece) {
      if (piece < 3 && c.pieces[piece] != nullptr) {
        const std::string text = c.pieces[piece];
        ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
      } else if (ends[1] >= 0) {
        ::close(ends[1]);
        ends[1] = -1;
      }
      char buffer[11];
      const long got = sys::detail::ReadStep(ends[0], buffer, sizeof buffer, left, atEnd);
      ASSERT_GE(got, 0);
      read.append(buffer, static_cast<std::size_t>(got));
      ++reads;
    }
    if (ends[1] >= 0) ::close(ends[1]);
    ::close(ends[0]);
    EXPECT_EQ(reads, c.readsToEnd) << c.size << " " << c.pieces[0];
    EXPECT_EQ(read, c.size == 4 ? "abcd" : "abcdefghij") << c.size;
  }
}

TEST(LineWriterTest, EndsEveryLineWithCrLf) {
  std::ostringstream out;
  sys::LineWriter writer(out);
  writer.Line("editor.path.game ", "/games/korrandal/").Line().Line("a ", 1, "/", 0.5f, "/", -2.25);
  EXPECT_EQ(out.str(), "editor.path.game /games/korrandal/\r\n\r\na 1/0.5/-2.25\r\n");
}

TEST(LineWriterTest, WrittenLinesReadBack) {
  std::ostringstream out;
  sys::LineWriter writer(out);
  const Lines lines = {"first", "", kLong, "last"};
  for (const std::string& line : lines) writer.Line(line);
  sys::LineReader reader = sys::LineReader::FromString(out.str());
  Lines back;
  std::string line;
  while (reader.ReadLine(line)) back.push_back(line);
  EXPECT_EQ(back, lines);
}

}  // namespace
