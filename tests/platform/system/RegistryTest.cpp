#include "platform/system/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using sys::RegistryFailure;

constexpr char kKey[] = "SOFTWARE\\OSTVANE\\Korrandal";
constexpr char kHeader[] = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n";

struct RegistryCase {
  const char* name;
  std::string body;  // the file after its header
  const char* valueName;
  std::optional<std::string> value;  // expected value, or
  RegistryFailure failure;           // the expected failure
};

const RegistryCase kCases[] = {
    {"Plain",
     "[Software\\\\OSTVANE\\\\Korrandal] 1700000000\n#time=1d9a1b2c3d4e5f6\n"
     "\"GAMEDIR\"=\"C:\\\\Games\\\\Korrandal\\\\\"\n",
     "GAMEDIR",
     "C:\\Games\\Korrandal\\",
     {}},
    {"KeyAndNameWithoutCase",
     "[software\\\\ostvane\\\\KORRANDAL] 1\n\"GameDir\"=\"D:\\\\K\"\n",
     "GAMEDIR",
     "D:\\K",
     {}},
    {"Wow6432Node",
     "[Software\\\\Wow6432Node\\\\OSTVANE\\\\Korrandal] 1\n\"GAMEDIR\"=\"C:\\\\K32\"\n",
     "GAMEDIR",
     "C:\\K32",
     {}},
    {"Wow6432NodeBeforePlain",
     "[Software\\\\OSTVANE\\\\Korrandal] 1\n\"GAMEDIR\"=\"C:\\\\K64\"\n"
     "[Software\\\\Wow6432Node\\\\OSTVANE\\\\Korrandal] 1\n\"GAMEDIR\"=\"C:\\\\K32\"\n",
     "GAMEDIR",
     "C:\\K32",
     {}},
    {"OtherValuesAndKeysAround",
     "[Software\\\\OSTVANE] 1\n\"GAMEDIR\"=\"wrong\"\n"
     "[Software\\\\OSTVANE\\\\Korrandal] 1\n\"Version\"=dword:00000001\n"
     "\"Blob\"=hex:01,02,\\\n  03,04\n@=\"default\"\n\"GAMEDIR\"=\"right\"\n"
     "[Software\\\\OSTVANE\\\\Korrandal\\\\Patch] 1\n\"GAMEDIR\"=\"patch\"\n",
     "GAMEDIR",
     "right",
     {}},
    {"DefaultValue", "[Software\\\\OSTVANE\\\\Korrandal] 1\n@=\"default\"\n", "", "default", {}},
    {"Escapes",
     "[Software\\\\OSTVANE\\\\Korrandal] 1\n"
     "\"GAMEDIR\"=\"q\\\"\\\\\\n\\t\\x00e9\\xd83d\\xde00\\101\\z\"\n",
     "GAMEDIR",
     "q\"\\\n\t\xc3\xa9\xf0\x9f\x98\x80"
     "Az",
     {}},
    {"EscapedValueName",
     "[Software\\\\OSTVANE\\\\Korrandal] 1\n\"Game\\\"Dir\"=\"x\"\n",
     "Game\"Dir",
     "x",
     {}},
    {"StopsAtNul",
     "[Software\\\\OSTVANE\\\\Korrandal] 1\n\"GAMEDIR\"=\"ab\\0cd\"\n",
     "GAMEDIR",
     "ab",
     {}},
    {"ExpandString",
     "[Software\\\\OSTVANE\\\\Korrandal] 1\n\"GAMEDIR\"=str(2):\"%ProgramFiles%\\\\K\"\n",
     "GAMEDIR",
     "%ProgramFiles%\\K",
     {}},
    {"CrLfFile",
     "[Software\\\\OSTVANE\\\\Korrandal] 1\r\n\"GAMEDIR\"=\"C:\\\\K\"\r\n",
     "GAMEDIR",
     "C:\\K",
     {}},
    {"ValueMissing",
     "[Software\\\\OSTVANE\\\\Korrandal] 1\n\"Other\"=\"x\"\n",
     "GAMEDIR",
     {},
     RegistryFailure::kNoValue},
    {"KeyOnlyThroughSubkey",
     "[Software\\\\OSTVANE\\\\Korrandal\\\\Patch] 1\n\"A\"=\"x\"\n",
     "GAMEDIR",
     {},
     RegistryFailure::kNoValue},
    {"KeyMissing",
     "[Software\\\\OSTVANE\\\\Other] 1\n\"GAMEDIR\"=\"x\"\n",
     "GAMEDIR",
     {},
     RegistryFailure::kNoKey},
    {"SimilarKeyIsNotTheKey",
     "[Software\\\\OSTVANE\\\\KorrandalII] 1\n\"GAMEDIR\"=\"x\"\n",
     "GAMEDIR",
     {},
     RegistryFailure::kNoKey},
    {"Dword",
     "[Software\\\\OSTVANE\\\\Korrandal] 1\n\"GAMEDIR\"=dword:00000001\n",
     "GAMEDIR",
     {},
     RegistryFailure::kBadValue},
    {"HexString",
     "[Software\\\\OSTVANE\\\\Korrandal] 1\n\"GAMEDIR\"=hex(2):41,00,00,00\n",
     "GAMEDIR",
     {},
     RegistryFailure::kBadValue},
    {"MultiString",
     "[Software\\\\OSTVANE\\\\Korrandal] 1\n\"GAMEDIR\"=str(7):\"a\\0b\\0\"\n",
     "GAMEDIR",
     {},
     RegistryFailure::kBadValue},
    {"UnclosedString",
     "[Software\\\\OSTVANE\\\\Korrandal] 1\n\"GAMEDIR\"=\"C:\\\\Games\n",
     "GAMEDIR",
     {},
     RegistryFailure::kBadValue},
    {"DanglingBackslash",
     "[Software\\\\OSTVANE\\\\Korrandal] 1\n\"GAMEDIR\"=\"abc\\\n",
     "GAMEDIR",
     {},
     RegistryFailure::kBadValue},
    {"TextAfterString",
     "[Software\\\\OSTVANE\\\\Korrandal] 1\n\"GAMEDIR\"=\"a\"b\n",
     "GAMEDIR",
     {},
     RegistryFailure::kBadValue},
    {"UnclosedSection",
     "[Software\\\\OSTVANE\\\\Korrandal\n\"GAMEDIR\"=\"x\"\n",
     "GAMEDIR",
     {},
     RegistryFailure::kNoKey},
    {"UnclosedValueName",
     "[Software\\\\OSTVANE\\\\Korrandal] 1\n\"GAMEDIR=\"x\n",
     "GAMEDIR",
     {},
     RegistryFailure::kNoValue},
};

void PrintTo(const RegistryCase& c, std::ostream* os) { *os << c.name; }

class ReadMachineStringTest : public testing::TestWithParam<RegistryCase> {};

TEST_P(ReadMachineStringTest, ReadsOrSaysWhatIsMissing) {
  const RegistryCase& c = GetParam();
  TempDir prefix;
  prefix.Write("system.reg", kHeader + c.body);
  RegistryFailure failure{};
  auto value = sys::ReadMachineString(prefix.path(), kKey, c.valueName, &failure);
  if (c.value) {
    ASSERT_TRUE(value) << value.reason();
    EXPECT_EQ(*value, *c.value);
  } else {
    ASSERT_FALSE(value) << "read " << *value;
    EXPECT_EQ(failure, c.failure) << value.reason();
    EXPECT_FALSE(value.reason().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ReadMachineStringTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegistryTest, NoPrefixOrNoRegistryFile) {
  TempDir dir;
  RegistryFailure failure{};
  const fs::path prefixes[] = {"", dir.path() / "missing", dir.path()};
  for (const fs::path& prefix : prefixes) {
    auto value = sys::ReadMachineString(prefix, kKey, "GAMEDIR", &failure);
    ASSERT_FALSE(value);
    EXPECT_EQ(failure, RegistryFailure::kNoRegistry) << value.reason();
  }
  dir.Write("system.reg", "REGEDIT4\n[Software\\\\OSTVANE\\\\Korrandal]\n\"GAMEDIR\"=\"x\"\n");
  EXPECT_FALSE(sys::ReadMachineString(dir.path(), kKey, "GAMEDIR", &failure));
  EXPECT_EQ(failure, RegistryFailure::kNoRegistry);
}

TEST(RegistryTest, EveryTruncationOfAFileIsReadSafely) {
  const std::string file = std::string(kHeader) + kCases[4].body;
  TempDir prefix;
  for (std::size_t size = 0; size <= file.size(); ++size) {
    prefix.Write("system.reg", file.substr(0, size));
    auto value = sys::ReadMachineString(prefix.path(), kKey, "GAMEDIR");
    if (value) {
      EXPECT_EQ(*value, "right") << size;
    }
  }
  // Hostile lines: huge, binary, escapes cut short.
  std::string hostile = kHeader;
  hostile += '[';
  hostile += std::string(100000, '\\') + "]\n";
  static constexpr char kBinaryName[] =
      "[Software\\\\OSTVANE\\\\Korrandal] 1\n\"\xff\x00\x01\"=\"\\x\"\n";
  hostile += std::string(kBinaryName, sizeof kBinaryName - 1);
  hostile += "\"GAMEDIR\"=\"" + std::string(50000, 'a') + "\\x12\"\n";
  prefix.Write("system.reg", hostile);
  auto value = sys::ReadMachineString(prefix.path(), kKey, "GAMEDIR");
  ASSERT_TRUE(value) << value.reason();
  EXPECT_EQ(*value, std::string(50000, 'a') + "\x12");
}

class MapWindowsPathTest : public testing::Test {
 protected:
  void SetUp() override {
    prefix_.Write("drive_c/Games/Korrandal/Mods/readme.txt", "");
    fs::create_directories(prefix_.path() / "dosdevices");
    fs::create_directory_symlink("../drive_c", prefix_.path() / "dosdevices" / "c:");
    root_ = fs::canonical(prefix_.path() / "drive_c");
  }
  TempDir prefix_;
  fs::path root_;
};

TEST_F(MapWindowsPathTest, MapsThroughTheDriveLinkWithoutRegardToCase) {
  struct Case {
    const char* windows;
    const char* linux;
  };
  const Case cases[] = {
      {"C:\\Games\\Korrandal\\", "Games/Korrandal/"},
      {"c:\\games\\KORRANDAL", "Games/Korrandal"},
      {"C:/Games//Korrandal/./mods\\", "Games/Korrandal/Mods/"},
      {"C:\\Games\\New Game\\", "Games/New Game/"},
      {"C:\\..\\..\\Games", "Games"},
      {"C:\\", ""},
  };
  for (const Case& c : cases) {
    auto mapped = sys::MapWindowsPath(prefix_.path(), c.windows);
    ASSERT_TRUE(mapped) << c.windows << ": " << mapped.reason();
    EXPECT_EQ(*mapped, root_ / c.linux) << c.windows;
  }
}

TEST_F(MapWindowsPathTest, RefusesPathsItCannotMap) {
  for (const char* windows : {"D:\\Games", "Games\\Korrandal", "\\\\server\\share", "", "1:\\x"}) {
    auto mapped = sys::MapWindowsPath(prefix_.path(), windows);
    EXPECT_FALSE(mapped) << windows;
    if (!mapped) {
      EXPECT_FALSE(mapped.reason().empty());
    }
  }
}

TEST_F(MapWindowsPathTest, ToWindowsPathTakesTheDriveThatHoldsThePathMostClosely) {
  // Drive Z maps the whole file system, as Wine makes it; drive C holds the prefix's own folder.
  fs::create_directory_symlink("/", prefix_.path() / "dosdevices" / "z:");
  std::string outside = "Z:";
  for (const fs::path& part : fs::canonical(prefix_.path()).relative_path()) {
    outside.push_back('\\');
    outside.append(part.string());
  }
  struct Case {
    fs::path linux;
    std::string windows;
  };
  const Case cases[] = {
      {root_ / "Games" / "Korrandal" / "", "C:\\Games\\Korrandal\\"},
      {root_ / "Games" / "New Game" / "x.raw", "C:\\Games\\New Game\\x.raw"},
      {root_, "C:\\"},
      {prefix_.path() / "dosdevices" / "c:" / "Games", "C:\\Games"},
      {prefix_.path() / "levels" / "", outside.append("\\levels\\")},
  };
  for (const Case& c : cases) {
    auto windows = sys::ToWindowsPath(prefix_.path(), c.linux);
    ASSERT_TRUE(windows) << c.linux << ": " << windows.reason();
    EXPECT_EQ(*windows, c.windows) << c.linux;
  }

  // Without drive Z a folder outside drive C lies on no drive.
  fs::remove(prefix_.path() / "dosdevices" / "z:");
  EXPECT_FALSE(sys::ToWindowsPath(prefix_.path(), prefix_.path() / "levels"));
  EXPECT_FALSE(sys::ToWindowsPath(prefix_.path() / "absent", root_));
}

TEST(RegistryTest, DefaultPrefixFollowsTheEnvironment) {
  const char* savedPrefix = std::getenv("WINEPREFIX");
  const std::string saved = savedPrefix ? savedPrefix : "";
  ::setenv("WINEPREFIX", "/somewhere/prefix", 1);
  EXPECT_EQ(sys::DefaultWinePrefix(), fs::path("/somewhere/prefix"));
  ::unsetenv("WINEPREFIX");
  const char* home = std::getenv("HOME");
  if (home && *home) {
    EXPECT_EQ(sys::DefaultWinePrefix(), fs::path(home) / ".wine");
  }
  if (savedPrefix) ::setenv("WINEPREFIX", saved.c_str(), 1);
}

}  // namespace
