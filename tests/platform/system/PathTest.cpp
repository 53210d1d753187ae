/*
 * Checks how paths are found without regard to case and how files are read, listed and replaced on
 * a case-sensitive file system. ResolveTest builds a small tree of mixed case and compares
 * ResolveExisting and ResolveForWrite with the same lookups made through a FolderCache or a
 * FolderListing. WriteFileAtomicTest checks that a write either replaces its target whole or
 * leaves it as it was, mostly by listing the folder afterwards, where a leftover temporary file
 * would show. The last tests cover the names of those temporary files and the removal of the stale
 * ones.
 */
#include "platform/system/Path.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <utility>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/system/FolderCache.h"
#include "platform/system/FolderEntries.h"
#include "platform/system/Log.h"
#include "platform/system/TextFile.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Sorted because a directory iterator gives its entries in no fixed order. The order is by bytes:
// '.' before capitals, capitals before small letters, as the expected lists in the tests are
// written.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PathTest, ToSlashes) {
  EXPECT_EQ(sys::ToSlashes("C:\\Games\\Korrandal\\"), "C:/Games/Korrandal/");
  EXPECT_EQ(sys::ToSlashes("textures/Tx00x00.dds"), "textures/Tx00x00.dds");
  EXPECT_EQ(sys::ToSlashes(""), "");
}

TEST(PathTest, JoinPathPutsOneSeparatorBetweenFolderAndName) {
  // A '/' is added only where the folder and the name both hold something and the folder does not
  // end in one. So an empty folder gives a relative path, and an empty name leaves the folder as
  // it is.
  const struct {
    const char* folder;
    const char* name;
    const char* joined;
  } cases[] = {
      {"/game/standardMesh", "objects/crate_box.sm", "/game/standardMesh/objects/crate_box.sm"},
      {"/game/standardMesh/", "objects/crate_box.sm", "/game/standardMesh/objects/crate_box.sm"},
      {"levels", "Abc", "levels/Abc"},
      {"/", "init.con", "/init.con"},
      {"", "init.con", "init.con"},
      {"/game/textures", "", "/game/textures"},
      {"/game/textures/", "", "/game/textures/"},
      {"", "", ""},
      // A doubled separator that the setting itself holds is the setting's.
      {"/game//", "a.dds", "/game//a.dds"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sys::JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
  }
}

TEST(PathTest, FolderEntriesListWhatTheLibraryListsAcrossManyReads) {
  TempDir dir;
  // Long names, so the listing takes several of the lister's reads.
  std::set<std::pair<std::string, unsigned char>> made;
  for (int i = 0; i < 600; ++i) {
    const std::string name = std::to_string(i) + std::string(200, 'n');
    dir.Write(name, "");
    made.emplace(name, DT_REG);
  }
  // One entry of each further kind. The link must be reported as a link, not as the folder it
  // points to.
  fs::create_directory(dir.path() / "sub");
  made.emplace("sub", DT_DIR);
  fs::create_symlink("sub", dir.path() / "link");
  made.emplace("link", DT_LNK);
  made.emplace(".hidden", DT_REG);
  dir.Write(".hidden", "");

  std::set<std::pair<std::string, unsigned char>> listed;
  sys::FolderEntries entries(dir.path().c_str());
  ASSERT_TRUE(entries.ok());
  std::string_view name;
  unsigned char type = DT_UNKNOWN;
  while (entries.Next(name, type)) {
    // Not every file system gives the kind; where it does not, it is left to the caller.
    if (type == DT_UNKNOWN) type = made.lower_bound({std::string(name), 0})->second;
    // The insertion fails if an entry is listed twice. Since the whole sets are compared
    // afterwards, an entry for "." or ".." would fail the test as well.
    EXPECT_TRUE(listed.emplace(name, type).second) << name;
  }
  EXPECT_EQ(listed, made);
  // Once the end is reached, asking again must keep giving false.
  EXPECT_FALSE(entries.Next(name, type));

  sys::FolderEntries missing((dir.path() / "missing").c_str());
  EXPECT_FALSE(missing.ok());
  EXPECT_FALSE(missing.Next(name, type));
  sys::FolderEntries file((dir.path() / ".hidden").c_str());
  EXPECT_FALSE(file.ok());
}

TEST(PathTest, CheckUserName) {
  for (const char* bad : {"", "a/b", "a\\b", "/", ".", ".."}) {
    sys::Status status = sys::CheckUserName(bad);
    EXPECT_FALSE(status) << '"' << bad << '"';
    EXPECT_FALSE(status.reason().empty());
  }
  // The length is given because a plain C string would end at the NUL, and the acceptable name "a"
  // would be checked instead.
  EXPECT_FALSE(sys::CheckUserName(std::string_view("a\0b", 3)));
  // Only the exact names "." and ".." are refused: more dots, a leading dot, dots inside a name,
  // spaces and letters beyond ASCII are all accepted.
  for (const char* good : {"Map 1", "...", ".hidden", "a..b", "Wüste"}) {
    EXPECT_TRUE(sys::CheckUserName(good)) << good;
  }
}

// A level tree with the mixed case of a folder copied from Windows.
class ResolveTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("Levels/Map1/Init.con", "init");
    dir_.Write("Levels/Map1/textures/Tx00x00.dds", "tile");
    // Two names that differ only in case, to tell an exact match from the choice made when neither
    // matches exactly.
    dir_.Write("Data/a.txt", "lower");
    dir_.Write("Data/A.txt", "upper");
    dir_.Write("Mix/sub", "a file named like the folder below");
    dir_.Write("Mix/SUB/x", "x");
  }
  fs::path At(const fs::path& relative) const { return dir_.path() / relative; }

  TempDir dir_;
};

TEST_F(ResolveTest, ResolvesEachComponentWithoutRegardToCase) {
  struct Case {
    const char* asked;
    const char* found;
  };
  // Every component but the last must be a folder, so "Mix/sub/x" passes over the file "sub" and
  // takes "SUB". In the last place either kind will do: "mix/sub" matches the file exactly, while
  // "mix/Sub" matches neither and takes "SUB", which comes first in byte order. The components "."
  // and ".." stay in the result, and so does a trailing '/'.
  const Case cases[] = {
      {"Levels/Map1/Init.con", "Levels/Map1/Init.con"},
      {"levels/map1/init.con", "Levels/Map1/Init.con"},
      {"LEVELS/MAP1/TEXTURES/tx00X00.DDS", "Levels/Map1/textures/Tx00x00.dds"},
      {"levels/map1/", "Levels/Map1/"},
      {"levels/map1/../MAP1/./init.con", "Levels/Map1/../Map1/./Init.con"},
      {"data/a.txt", "Data/a.txt"},  // an exact match wins
      {"data/A.txt", "Data/A.txt"},
      {"data/a.TXT", "Data/A.txt"},  // else the first in byte order
      {"mix/Sub/x", "Mix/SUB/x"},    // a folder is preferred inside the path
      {"Mix/sub/x", "Mix/SUB/x"},    // even over an exact match that is a file
      {"mix/Sub", "Mix/SUB"},
      {"mix/sub", "Mix/sub"},
  };
  for (const Case& c : cases) {
    auto found = sys::ResolveExisting(At(c.asked));
    ASSERT_TRUE(found) << c.asked << ": " << found.reason();
    EXPECT_EQ(*found, At(c.found)) << c.asked;
  }
}

TEST_F(ResolveTest, ReadersOpenTheFileResolvingFinds) {
  // None of these files ends in a line break, so ReadLines must give exactly one line equal to the
  // whole content.
  const std::pair<const char*, const char*> cases[] = {
      {"Data/a.txt", "lower"},  {"DATA/a.txt", "lower"},
      {"Data/A.txt", "upper"},  {"data/a.TXT", "upper"},
      {"Data//a.txt", "lower"}, {"mix/sub", "a file named like the folder below"},
  };
  for (const auto& [asked, text] : cases) {
    auto bytes = sys::ReadFileBytes(At(asked));
    ASSERT_TRUE(bytes) << asked << ": " << bytes.reason();
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), text) << asked;
    auto lines = sys::ReadLines(At(asked));
    ASSERT_TRUE(lines) << asked << ": " << lines.reason();
    EXPECT_EQ(*lines, std::vector<std::string>{text}) << asked;
  }
}

TEST_F(ResolveTest, AFolderListingFindsNamesAsResolvingThemWould) {
  // The listing is made from a folder spelled in the wrong case, yet the paths it gives carry the
  // folder's real name.
  const sys::FolderListing data(At("DATA"));
  for (const char* name : {"a.txt", "A.txt", "a.TXT", "A.TXT"}) {
    auto found = data.Find(name);
    ASSERT_TRUE(found) << name;
    EXPECT_EQ(*found, *sys::ResolveExisting(At("DATA") / name)) << name;
  }
  EXPECT_FALSE(data.Find("b.txt"));
  const sys::FolderListing textures(At("levels/map1/TEXTURES"));
  EXPECT_EQ(textures.Find("TX00X00.DDS"), At("Levels/Map1/textures/Tx00x00.dds"));
  // A listing of a folder that does not exist can still be made and asked: it finds nothing.
  EXPECT_FALSE(sys::FolderListing(At("no/such/folder")).Find("a.txt"));
}

TEST_F(ResolveTest, ACacheOfListingsResolvesAsResolvingWithoutOne) {
  fs::create_directories(At("Links"));
  // Links to a folder, to a file, to nothing and to itself. The kind of a link's target decides
  // whether the path can go on through it, so the cache has to judge each of them as plain
  // resolving does.
  fs::create_symlink("../Levels/Map1", At("Links/ToMap"));
  fs::create_symlink("../Data/a.txt", At("Links/toFile"));
  fs::create_symlink("nowhere", At("Links/Dangling"));
  fs::create_symlink("Loop", At("Links/Loop"));
  dir_.Write("Twins/b/x", "x");  // an exact match, and one in another case before it
  dir_.Write("Twins/B/y", "y");
  fs::create_directories(At("Locked/Inner"));
  // Read permission alone lets the names be listed but not the entries be examined, so for an
  // ordinary user the kind of "Inner" cannot be found out through its path.
  fs::permissions(At("Locked"), fs::perms::owner_read);  // listed, but nothing in it reached
  using namespace std::string_literals;
  // Strings rather than C strings because the last three hold a NUL, and the s suffix keeps what
  // follows it.
  const std::string cases[] = {
      "Levels/Map1/Init.con",
      "levels/map1/INIT.CON",
      "LEVELS/MAP1/TEXTURES/tx00X00.DDS",
      "levels/map1/",
      "levels/map1/textures/",
      "levels/map1/../MAP1/./init.con",
      "levels/Map1/textures/../../map1/INIT.con",
      "data/a.txt",
      "data/A.txt",
      "DATA/a.TXT",
      "data/b.txt",
      "Data//a.txt",
      "mix/Sub/x",
      "Mix/sub/x",
      "mix/Sub",
      "mix/sub",
      "mix/sub/",
      "links/tomap/init.con",
      "Links/ToMap/TEXTURES/tx00x00.dds",
      "links/TOFILE",
      "links/tofile/x",
      "links/dangling",
      "links/Dangling/x",
      "links/loop",
      "links/LOOP/x",
      "locked/inner",
      "Locked/Inner/x",
      "levels/Map2/init.con",
      "levels/map2/",
      "nothing",
      "Twins/b/x",
      "twins/b/x",
      "Twins/b/y",
      "twins/B/y",
      "Twins/b/",
      "levels/map1/init.con/more",
      "levels/map1/Init.con/../INIT.CON",
      ".",
      "./data/A.TXT",
      "..",
      "/",
      "//",
      "data/A.txt\0"s,
      "Data\0/a.txt"s,
      "dat\0a/a.txt"s,
  };
  // One cache for every case, so later ones are answered from listings earlier ones made; and
  // a fresh one for each. Absolute paths, and relative ones from the tree's folder.
  for (const bool relative : {false, true}) {
    // An optional, so that the current folder changes only in the relative pass, and the object
    // still lives until all lookups of that pass are done.
    std::optional<ScopedCurrentPath> inDir;
    if (relative) inDir.emplace(dir_.path());
    sys::FolderCache shared;
    // The second round asks everything again of a shared cache that has by then seen every case,
    // failed lookups among them.
    for (int round = 0; round < 2; ++round) {
      for (const std::string& asked : cases) {
        const fs::path path = relative ? fs::path(asked) : At(asked);
        const auto plain = sys::ResolveExisting(path);
        const fs::path plainWrite = sys::ResolveForWrite(path);
        // Made anew for each path, so its answers cannot lean on an earlier case. A difference in
        // the shared cache alone would point to something remembered wrongly.
        sys::FolderCache fresh;
        for (sys::FolderCache* cache : {&shared, &fresh}) {
          const auto cached = sys::ResolveExisting(path, *cache);
          ASSERT_EQ(bool(cached), bool(plain)) << path << " round " << round;
          if (plain) {
            EXPECT_EQ(*cached, *plain) << path;
          } else {
            // A failure must also read the same, down to the folder and the name it mentions.
            EXPECT_EQ(cached.reason(), plain.reason()) << path;
          }
          EXPECT_EQ(sys::ResolveForWrite(path, *cache), plainWrite) << path;
        }
      }
    }
  }
  // Deleting what is in "Locked" takes write and search permission on it, so both are given back
  // before the tree is cleaned up.
  fs::permissions(At("Locked"), fs::perms::owner_all);
}

TEST_F(ResolveTest, ACacheForgetsWhatItListedWhenTold) {
  sys::FolderCache cache;
  // Nothing in "Data" matches yet, so the name keeps the spelling asked for, and the cache now
  // holds a listing without the new file. Forget drops that listing, and the second lookup finds
  // "New.txt".
  EXPECT_EQ(sys::ResolveForWrite(At("data/NEW.txt"), cache), At("Data/NEW.txt"));
  dir_.Write("Data/New.txt", "made after the listing");
  cache.Forget();
  EXPECT_EQ(sys::ResolveForWrite(At("data/NEW.txt"), cache), At("Data/New.txt"));
}

// A cache told of a file created where nothing was answers as resolving afresh does, whether
// the folder was listed before (under this or another spelling) or not.
TEST_F(ResolveTest, ACacheLearnsTheFilesCreatedInItsFolders) {
  struct Case {
    const char* listedBefore;  // resolved through the cache before the file is made
    const char* created;       // as resolving names the folder, and the new file's name
    const char* asked;         // resolved after
    const char* found;
  };
  const Case cases[] = {
      {"data/NEW.txt", "Data/New.txt", "data/NEW.txt", "Data/New.txt"},  // in another case
      {"data/a.txt", "Data/New.txt", "DATA/new.TXT", "Data/New.txt"},
      {"data/x", "Data/New.txt", "Data/New.txt", "Data/New.txt"},         // as spelled
      {"levels/map1/x", "Data/New.txt", "data/new.txt", "Data/New.txt"},  // not listed yet
      // The folder listed under another name too.
      {"./data/NEW.txt", "Data/New.txt", "./data/NEW.txt", "./Data/New.txt"},
      {"mix/SUB/../sub/y", "Mix/SUB/New", "mix/sub/../SUB/new", "Mix/SUB/../SUB/New"},
      {"NEW.TXT", "New.txt", "new.txt", "New.txt"},  // the current folder
  };
  // Makes the tree's root the current folder, so that the relative paths in the cases and those
  // given to dir_.Write mean the same files.
  const sys::ScopedCurrentPath inRoot(At(""));
  for (const Case& c : cases) {
    // A new cache for each case. In the first one, "data/NEW.txt" is looked up while "Data" has no
    // such file; then "Data/New.txt" is made and Learn is told of it, and the same lookup must now
    // give "Data/New.txt" with no call to Forget.
    sys::FolderCache cache;
    (void)sys::ResolveForWrite(c.listedBefore, cache);
    (void)sys::ResolveExisting(c.asked, cache);
    dir_.Write(c.created, "new");
    const fs::path created(c.created);
    // Learn takes the folder and the bare name apart. For "New.txt" the parent path is empty,
    // which stands for the current folder.
    cache.Learn(created.parent_path(), created.filename().native());
    EXPECT_EQ(sys::ResolveForWrite(c.asked, cache), fs::path(c.found)) << c.asked;
    // The path looked up before the file was made is asked again too: an answer the cache
    // remembered from then must not outlive the new file.
    for (const char* asked : {c.asked, c.listedBefore}) {
      EXPECT_EQ(sys::ResolveForWrite(asked, cache), sys::ResolveForWrite(asked)) << asked;
      const auto found = sys::ResolveExisting(asked, cache);
      const auto expected = sys::ResolveExisting(asked);
      ASSERT_EQ(found.ok(), expected.ok()) << asked;
      if (found) {
        EXPECT_EQ(*found, *expected) << asked;
      }
    }
    // Puts the tree back as it was, since the next cases make the same file and rely on its not
    // being there at first.
    fs::remove(At(c.created));
  }
}

// However the folder is spelled (relative, ".", a trailing or doubled '/'), a found name is the
// resolved folder joined with the entry's name as paths join.
TEST_F(ResolveTest, AFolderListingJoinsItsFolderAndTheNameAsPathsDo) {
  const sys::ScopedCurrentPath inRoot(At(""));
  const std::string folders[] = {"Data",
                                 "data/",
                                 "DATA//",
                                 "./data",
                                 ".",
                                 "Levels/Map1/TEXTURES",
                                 At("data").string(),
                                 At("Data/").string()};
  for (const std::string& folder : folders) {
    const sys::FolderListing listing(folder);
    const fs::path resolved = *sys::ResolveExisting(folder);
    // Each name exists in only some of the folders: "Data" is found in "." alone and "tx00x00.dds"
    // in the textures folder alone. The misses have to agree as well as the hits.
    for (const char* name : {"a.txt", "A.TXT", "Data", "tx00x00.dds"}) {
      const auto found = listing.Find(name);
      const auto expected = sys::ResolveExisting(resolved / name);
      ASSERT_EQ(found.has_value(), expected.ok()) << folder << " " << name;
      if (found) {
        // Compares the text of the paths. The == of two paths goes by components and would take
        // "Data//a.txt" and "Data/a.txt" for equal.
        EXPECT_EQ(found->native(), expected->native()) << folder << " " << name;
      }
    }
  }
}

TEST_F(ResolveTest, MissingComponentIsNamedInTheReason) {
  auto found = sys::ResolveExisting(At("levels/Map2/init.con"));
  ASSERT_FALSE(found);
  EXPECT_NE(found.reason().find("\"Map2\""), std::string::npos) << found.reason();
  // A file in the middle of a path is no folder, so the lookup fails there even though "Init.con"
  // exists. The empty path fails too.
  EXPECT_FALSE(sys::ResolveExisting(At("levels/map1/init.con/more")));
  EXPECT_FALSE(sys::ResolveExisting(""));

  // The whole reason: the missing name, the folder it was looked for in, the path asked for;
  // the same with a cache of listings, also when the folder is listed already.
  ScopedCurrentPath inDir(dir_.path());
  const std::string abs = dir_.path().native();
  // The folder is named as it was found and the rest as it was asked. For
  // "./levels//map1/none.con" the reason gives the folder as "./Levels/Map1", with real case and
  // single slashes, but repeats the path asked for unchanged.
  const struct {
    std::string path, reason;
  } cases[] = {
      {"levels/Map2/init.con",
       R"(no file or folder named "Map2" in "Levels" (looking for "levels/Map2/init.con"))"},
      {"nothing.con",
       R"(no file or folder named "nothing.con" in "." (looking for "nothing.con"))"},
      {"./levels//map1/none.con", R"(no file or folder named "none.con" in "./Levels/Map1" )"
                                  R"((looking for "./levels//map1/none.con"))"},
      {abs + "/data/b.txt", "no file or folder named \"b.txt\" in \"" + abs +
                                "/Data\" (looking for \"" + abs + "/data/b.txt\")"},
  };
  sys::FolderCache shared;
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.path);
      EXPECT_EQ(sys::ResolveExisting(c.path).reason(), c.reason);
      EXPECT_EQ(sys::ResolveExisting(c.path, shared).reason(), c.reason);
    }
  }
}

TEST_F(ResolveTest, RelativePathsResolveFromTheCurrentFolderAndStayRelative) {
  ScopedCurrentPath inDir(dir_.path());
  auto found = sys::ResolveExisting("levels/MAP1/init.con");
  ASSERT_TRUE(found) << found.reason();
  // No part of the current folder gets into the result, so it holds only as long as the current
  // folder stays the same.
  EXPECT_EQ(*found, fs::path("Levels/Map1/Init.con"));
}

TEST_F(ResolveTest, ResolveForWriteKeepsExistingSpelling) {
  struct Case {
    const char* asked;
    const char* written;
  };
  // Components take their existing spelling up to the first one that is missing. From there on the
  // path stays as asked: below "NewMap", "Textures" keeps its capital although another map has
  // "textures".
  const Case cases[] = {
      {"levels/map1/INIT.CON", "Levels/Map1/Init.con"},
      {"levels/map1/new.con", "Levels/Map1/new.con"},
      {"levels/NewMap/Textures/x.dds", "Levels/NewMap/Textures/x.dds"},
  };
  for (const Case& c : cases) EXPECT_EQ(sys::ResolveForWrite(At(c.asked)), At(c.written));
}

TEST_F(ResolveTest, WriteOverDifferentCaseReplacesTheExistingFile) {
  auto status = sys::WriteFileAtomic(At("levels/map1/INIT.CON"), "new content");
  ASSERT_TRUE(status) << status.reason();
  // A second file named "INIT.CON" beside the first would show up here.
  EXPECT_EQ(Listing(At("Levels/Map1")), (std::vector<std::string>{"Init.con", "textures"}));
  EXPECT_EQ(TempDir::Read(At("Levels/Map1/Init.con")), "new content");
}

TEST_F(ResolveTest, CreateFoldersUsesExistingSpellingAndMakesTheRest) {
  // "Textures" exists as "textures" and is used; "sub" and "deeper" do not exist and are made as
  // spelled.
  auto made = sys::CreateFolders(At("levels/MAP1/Textures/sub/deeper"));
  ASSERT_TRUE(made) << made.reason();
  EXPECT_EQ(*made, At("Levels/Map1/textures/sub/deeper"));
  EXPECT_TRUE(fs::is_directory(*made));
  EXPECT_EQ(Listing(At("Levels/Map1")), (std::vector<std::string>{"Init.con", "textures"}));

  // Asked for again in another case, the folders made above are found and no second "SUB" appears
  // beside "sub".
  auto again = sys::CreateFolders(At("levels/map1/textures/SUB/deeper"));
  ASSERT_TRUE(again) << again.reason();
  EXPECT_EQ(*again, *made);

  // "Init.con" is a file, so no folder can be made below it.
  auto blocked = sys::CreateFolders(At("levels/map1/init.con/sub"));
  EXPECT_FALSE(blocked);
}

TEST_F(ResolveTest, ReadAndCopyFiles) {
  // Nine bytes with the length given, as the first is a NUL. The "\r\n" and the 0xff byte show
  // that nothing is translated on the way in or out.
  const std::string bytes("\0\x01\r\n\xff end", 9);
  dir_.Write("Binary.raw", bytes);
  auto read = sys::ReadFileBytes(At("binary.RAW"));
  ASSERT_TRUE(read) << read.reason();
  EXPECT_EQ(std::string(read->begin(), read->end()), bytes);

  dir_.Write("Empty.raw", "");
  // An empty file is a success with no bytes, unlike a missing file or a folder, which are
  // failures.
  auto empty = sys::ReadFileBytes(At("empty.raw"));
  ASSERT_TRUE(empty) << empty.reason();
  EXPECT_TRUE(empty->empty());

  EXPECT_FALSE(sys::ReadFileBytes(At("missing.raw")));
  EXPECT_FALSE(sys::ReadFileBytes(At("levels")));

  // The first bytes of a file only, or all of a shorter one.
  for (const std::size_t count :
       {std::size_t{0}, std::size_t{4}, std::size_t{9}, std::size_t{20}}) {
    auto head = sys::ReadFileBytes(At("BINARY.raw"), count);
    ASSERT_TRUE(head) << head.reason();
    // substr also stops at the end of the text, so a count of 20 expects all nine bytes and a
    // count of 0 expects none.
    EXPECT_EQ(std::string(head->begin(), head->end()), bytes.substr(0, count)) << count;
  }
  EXPECT_FALSE(sys::ReadFileBytes(At("missing.raw"), 4));

  // Both ends are resolved. The target's folders take their real names, while the new file name
  // keeps the spelling asked for.
  ASSERT_TRUE(sys::CopyFile(At("binary.raw"), At("levels/map1/init.con.backup")));
  EXPECT_EQ(TempDir::Read(At("Levels/Map1/init.con.backup")), bytes);
  EXPECT_FALSE(sys::CopyFile(At("missing.raw"), At("copy.raw")));
  // A copy that fails on its source must not leave an empty target behind.
  EXPECT_FALSE(fs::exists(At("copy.raw")));
}

// The system reads a path only up to a NUL byte, so "a.txt\0junk" would open "a.txt": such a
// path names no file for reading or writing. Anything but a regular file (a FIFO without a
// writer, a device) is refused at once rather than read, which could block or never end.
TEST_F(ResolveTest, PathsHoldingNulAndFilesThatAreNotRegularAreRefused) {
  // Five bytes with the length given, as the text begins with the NUL.
  const std::string nul("\0junk", 5);
  ASSERT_EQ(::mkfifo(At("Pipe").c_str(), 0600), 0);
  // The NUL comes after an exact name, after a name in another case, and inside a folder's name,
  // so that neither the direct open nor the lookup by case can let it through. The pipe is asked
  // for in both ways for the same reason.
  const fs::path refused[] = {
      At("Data/a.txt").native() + nul,
      At("data/a.txt").native() + nul,
      At("Data").native() + nul + "/a.txt",
      At("Pipe"),
      At("pipe"),
      "/dev/null",
      "/dev/zero",
  };
  for (const fs::path& path : refused) {
    const std::string shown = sys::Quoted(path.string());
    EXPECT_FALSE(sys::ReadFileBytes(path)) << shown;
    EXPECT_FALSE(sys::ReadFileBytes(path, 4)) << shown;
    EXPECT_FALSE(sys::ReadLines(path)) << shown;
    EXPECT_FALSE(sys::ReadRegularFileBytes(path, 100)) << shown;
    auto spelled = sys::LineReader::OpenAsSpelled(path);
    // The refusal may come as a failed result or as a result whose value tests false; either will
    // do.
    EXPECT_TRUE(!spelled || !*spelled) << shown;
  }
  // Only the two paths with the NUL in the file name are tried for writing. Cut at the NUL, they
  // would name "Data/a.txt", which is why its content and the folder's listing are checked next.
  for (const fs::path& path : {refused[0], refused[1]}) {
    EXPECT_FALSE(sys::ResolveExisting(path)) << sys::Quoted(path.string());
    EXPECT_FALSE(sys::WriteFileAtomic(path, "changed")) << sys::Quoted(path.string());
    EXPECT_FALSE(sys::CreateFolders(path)) << sys::Quoted(path.string());
  }
  EXPECT_EQ(TempDir::Read(At("Data/a.txt")), "lower");
  EXPECT_EQ(Listing(At("Data")), (std::vector<std::string>{"A.txt", "a.txt"}));
  auto pipe = sys::ReadFileBytes(At("PIPE"));
  ASSERT_FALSE(pipe);
  EXPECT_NE(pipe.reason().find("not a regular file"), std::string::npos) << pipe.reason();
}

class WriteFileAtomicTest : public testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(WriteFileAtomicTest, WritesNewAndReplacesOldFiles) {
  const fs::path file = dir_.path() / "Heightmap.raw";
  const std::vector<std::uint8_t> first = {0, 1, 2, 255};
  ASSERT_TRUE(sys::WriteFileAtomic(file, std::span<const std::uint8_t>(first)));
  EXPECT_EQ(TempDir::Read(file), std::string("\0\1\2\xff", 4));

  // A mode that new files do not usually get, so the check below shows that the replacing file
  // took over the mode of the old one.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  auto status = sys::WriteFileAtomic(file, [](std::ostream& out) {
    out << "line"
        << "\r\n";
    return true;
  });
  ASSERT_TRUE(status) << status.reason();
  EXPECT_EQ(TempDir::Read(file), "line\r\n");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Besides the target nothing may be left, neither from the first write nor from the replacement.
  EXPECT_EQ(Listing(dir_.path()), std::vector<std::string>{"Heightmap.raw"});
}

TEST_F(WriteFileAtomicTest, NamesAsLongAsAFileNameMayBeAreWritten) {
  // 251 + 4 = 255 bytes, the longest name common Linux file systems allow. A temporary name that
  // wrapped the whole target name in more characters would be too long to create.
  const std::string name = std::string(251, 'n') + ".txt";
  auto status = sys::WriteFileAtomic(dir_.path() / name, "long");
  ASSERT_TRUE(status) << status.reason();
  EXPECT_EQ(TempDir::Read(dir_.path() / name), "long");
  EXPECT_EQ(Listing(dir_.path()), std::vector<std::string>{name});
}

TEST_F(WriteFileAtomicTest, FailureLeavesTheOldFileWholeAndNoTemporaryFile) {
  const fs::path file = dir_.Write("init.con", "old");
  fs::create_directories(dir_.path() / "folder");

  // A callback that returns false calls the write off, and what it has put out so far must not
  // reach the target.
  auto abandoned = sys::WriteFileAtomic(file, [](std::ostream& out) {
    out << "half a file";
    return false;
  });
  EXPECT_FALSE(abandoned);
  EXPECT_FALSE(abandoned.reason().empty());

  auto streamFailed = sys::WriteFileAtomic(file, [](std::ostream& out) {
    out << "half a file";
    // Stands in for a write error on the stream. The callback still returns true, so the writer
    // has to look at the state of the stream itself.
    out.setstate(std::ios::badbit);
    return true;
  });
  EXPECT_FALSE(streamFailed);

  auto overFolder = sys::WriteFileAtomic(dir_.path() / "folder", "data");
  EXPECT_FALSE(overFolder);
  EXPECT_TRUE(fs::is_directory(dir_.path() / "folder"));

  auto noFolder = sys::WriteFileAtomic(dir_.path() / "missing" / "x.con", "data");
  EXPECT_FALSE(noFolder);
  // The reason must name the missing folder, so that a user can tell what to create.
  EXPECT_NE(noFolder.reason().find("missing"), std::string::npos) << noFolder.reason();

  // Checked once after all four failures: the old content is whole, and neither a temporary file
  // nor the missing folder has appeared.
  EXPECT_EQ(TempDir::Read(file), "old");
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"folder", "init.con"}));
}

// The temporary file goes beside the target however its folder is spelled, and a folder that is
// not there is named as the target's parent path names it, after the target itself.
TEST_F(WriteFileAtomicTest, TargetsSpelledWithSlashRunsAndDotsAreWrittenBesideThemselves) {
  fs::create_directories(dir_.path() / "sub");
  const std::string base = dir_.path().string();
  const std::string written[] = {"/sub/a.con",    "//sub//b.con", "/sub/./c.con",
                                 "/sub/../d.con", "///e.con",     "/sub/.//f.con"};
  for (const std::string& spelled : written) {
    // WriteResolvedFileAtomic is given the path as it stands. Each file gets its own spelling as
    // content, so a write that ended up in the wrong file would show when read back.
    auto status = sys::WriteResolvedFileAtomic(base + spelled, spelled);
    ASSERT_TRUE(status) << spelled << ": " << status.reason();
    EXPECT_EQ(TempDir::Read(base + spelled), spelled);
  }
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"d.con", "e.con", "sub"}));
  EXPECT_EQ(Listing(dir_.path() / "sub"),
            (std::vector<std::string>{"a.con", "b.con", "c.con", "f.con"}));

  const std::string missing[] = {"/missing/x.con", "/missing//x.con", "//missing///x.con",
                                 "/missing/./x.con", "/missing/..//x.con"};
  for (const std::string& spelled : missing) {
    const fs::path target = base + spelled;
    auto status = sys::WriteResolvedFileAtomic(target, "data");
    ASSERT_FALSE(status) << spelled;
    // Compared up to the last colon only, because the system's own message follows. For
    // "/missing/..//x.con" the parent is "/missing/..", which cannot be entered because "missing"
    // does not exist.
    EXPECT_TRUE(status.reason().starts_with("cannot write " + sys::Quoted(target.string()) +
                                            ": cannot create a temporary file in " +
                                            sys::Quoted(target.parent_path().string()) + ": "))
        << status.reason();
  }
}

TEST_F(WriteFileAtomicTest, AGroupReplacesItsFilesOnlyOnceAllAreWrittenWhole) {
  const fs::path a = dir_.Write("A.con", "old a");
  const fs::path b = dir_.Write("b.con", "old b");
  // The second file's folder is missing: nothing is replaced, no temporary file stays.
  const sys::FileContent failing[] = {
      {dir_.path() / "a.con", "new a"}, {dir_.path() / "missing" / "c.con", "new c"}, {b, "new b"}};
  // The failing file stands between two good ones: the first must not be replaced before the
  // second has been tried, nor the third after it has failed.
  EXPECT_FALSE(sys::WriteFilesAtomic(failing));
  EXPECT_EQ(TempDir::Read(a), "old a");
  EXPECT_EQ(TempDir::Read(b), "old b");
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"A.con", "b.con"}));

  // Empty content is valid and gives an empty file. The name "a.con" replaces "A.con" without
  // adding a second entry.
  const sys::FileContent whole[] = {{dir_.path() / "a.con", "new a"}, {b, ""}};
  ASSERT_TRUE(sys::WriteFilesAtomic(whole));
  EXPECT_EQ(TempDir::Read(a), "new a") << "under its existing spelling";
  EXPECT_EQ(TempDir::Read(b), "");
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"A.con", "b.con"}));
}

// A file the user protected is left as it is, alone or in a group, and the refusal names it. The
// mode bits decide, so that a privileged user (the system lets one write anything) is refused
// the same way.
TEST_F(WriteFileAtomicTest, AWriteProtectedFileIsNotReplaced) {
  const fs::path locked = dir_.Write("Materialmap.raw", "painted");
  const fs::path open = dir_.Write("Heightmap.raw", "old heights");
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);

  const sys::Status alone = sys::WriteFileAtomic(dir_.path() / "MATERIALMAP.raw", "blank");
  ASSERT_FALSE(alone);
  // The file was asked for as "MATERIALMAP.raw", but the reason gives the name it has on disk.
  EXPECT_EQ(alone.reason(),
            "cannot write " + sys::Quoted(locked.string()) + ": the file is write-protected");
  // The file that may be written comes first, so a group that replaced its files one by one would
  // already have changed it by the time the locked one is refused.
  const sys::FileContent group[] = {{open, "new heights"}, {locked, "blank"}};
  const sys::Status grouped = sys::WriteFilesAtomic(group);
  ASSERT_FALSE(grouped);
  EXPECT_NE(grouped.reason().find(sys::Quoted(locked.string())), std::string::npos)
      << grouped.reason();
  // The copy and the writer that leaves the folder unsynced are held to the same rule as the other
  // writers.
  EXPECT_FALSE(sys::CopyFile(open, locked));
  const std::vector<std::uint8_t> blank(4, 10);
  EXPECT_FALSE(sys::WriteFileAtomicFolderUnsynced(locked, blank));
  EXPECT_EQ(TempDir::Read(locked), "painted");
  EXPECT_EQ(TempDir::Read(open), "old heights") << "no file of the group is replaced";
  EXPECT_EQ(fs::status(locked).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"Heightmap.raw", "Materialmap.raw"}));

  // Any write permission at all lets the owner's own rules decide; a file only its owner may
  // write is the owner's to replace.
  ASSERT_EQ(::chmod(locked.c_str(), 0200), 0);
  ASSERT_TRUE(sys::WriteFileAtomic(locked, "repainted"));
  // The replaced file has kept mode 0200, which lets its owner write but not read, so reading has
  // to be allowed before the content can be checked.
  ASSERT_EQ(::chmod(locked.c_str(), 0600), 0);
  EXPECT_EQ(TempDir::Read(locked), "repainted");
  // A writer of many files that flushes their folder once replaces them the same way.
  ASSERT_TRUE(sys::WriteFileAtomicFolderUnsynced(dir_.path() / "MATERIALMAP.RAW", blank));
  // This writer leaves flushing the folder to its caller, so one call after the last file serves
  // for all of them.
  sys::SyncFolder(dir_.path());
  // The four bytes of value 10 in blank are four '\n' characters.
  EXPECT_EQ(TempDir::Read(locked), std::string(4, '\n'));
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"Heightmap.raw", "Materialmap.raw"}));
}

TEST(TemporaryFilesTest, NamesOfTheWritersTemporaryFiles) {
  // The form is a dot, the target's name, a dot, digits, '-', digits and ".tmp". The target's name
  // may hold dots itself, so the numbers have to be found from the end: in "...1-2.tmp" the target
  // is ".".
  for (const char* name : {".Heightmap.raw.123-0.tmp", ".init.con.backup.4567-89.tmp",
                           ".Tx00x00.dds.1-2.tmp", ".a.b.c.4000000-1.tmp", "...1-2.tmp"}) {
    EXPECT_TRUE(sys::IsTemporaryFileName(name)) << name;
  }
  // Each name breaks one part of the form. In "..1-2.tmp" the target's name is empty, in
  // ".x.-0.tmp" and ".x.123-.tmp" one of the numbers is, and in ".x.12345678901-0.tmp" the first
  // number has eleven digits, which is too many.
  for (const char* name : {"Heightmap.raw", ".hidden", "x.123-0.tmp", ".x.123-0.tmpx", ".x.123.tmp",
                           ".x.-0.tmp", ".x.123-.tmp", ".123-0.tmp", ".x123-0.tmp", ".x.12a-0.tmp",
                           ".x.12345678901-0.tmp", "..1-2.tmp", ".tmp", ""}) {
    EXPECT_FALSE(sys::IsTemporaryFileName(name)) << name;
  }
}

// What a save killed midway leaves is removed; what a running editor is writing stays, and so does
// every file that is not a temporary file of the writers.
TEST(TemporaryFilesTest, StaleTemporaryFilesAreRemovedAndLiveOnesKept) {
  TempDir dir;
  // A process that has ended.
  const pid_t ended = fork();
  ASSERT_GE(ended, 0);
  // _exit ends the child at once, without running the exit handlers or flushing the output buffers
  // it shares in copy with the test program.
  if (ended == 0) _exit(0);
  // Waiting also clears the ended child from the process table. Until then its id would still
  // count as an existing process.
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  // A process of this same program, running (as another editor saving the level would be).
  const pid_t running = fork();
  ASSERT_GE(running, 0);
  // The child must never return from here, or it would run the rest of the test a second time. It
  // sleeps until it is killed.
  if (running == 0) {
    for (;;) pause();
  }
  // Ends the sleeping child when the test is left, also when a failed ASSERT returns early, and
  // waits for it so that no zombie stays.
  struct Stop {
    pid_t pid;
    ~Stop() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } stop{running};

  // Builds a name in the writers' form with the given process id and 7 as the second number:
  // process 42 and "a.raw" give ".a.raw.42-7.tmp".
  auto temporary = [](const std::string& target, long pid) {
    return "." + target + "." + std::to_string(pid) + "-7.tmp";
  };
  const std::string ofEnded = temporary("Heightmap.raw", ended);
  // Carries the id of the test's own process, which is running. It is expected to be removed all
  // the same, unlike the file of the other running process.
  const std::string ofThis = temporary("Materialmap.raw", getpid());
  const std::string ofRunning = temporary("staticObjects.con", running);
  for (const std::string& name : {ofEnded, ofThis, ofRunning, std::string("Heightmap.raw"),
                                  std::string(".hidden.1-2.tmpx")}) {
    dir.Write("Level/" + name, "bytes");
  }
  // A folder whose name fits a stale temporary file exactly. Only files are removed, so it has to
  // stay.
  fs::create_directories(dir.path() / "Level" / temporary("folder", ended));

  sys::LogCapture log;
  // The two are the files of the ended process and of this one. The folder is asked for in another
  // case, and the log below must show its real name.
  EXPECT_EQ(sys::RemoveStaleTemporaries(dir.path() / "LEVEL"), 2);
  // The order is settled by the first letters, f, h and s after the dot and then the capital H, so
  // it does not depend on the process ids.
  EXPECT_EQ(Listing(dir.path() / "Level"),
            (std::vector<std::string>{temporary("folder", ended), ".hidden.1-2.tmpx", ofRunning,
                                      "Heightmap.raw"}));
  EXPECT_NE(log.Text().find("Stale temporary file removed : " +
                            (dir.path() / "Level" / ofEnded).string() + "\n"),
            std::string::npos)
      << log.Text();
  // The running process still holds its file, so a second pass finds nothing to remove. A missing
  // folder counts as nothing to remove as well.
  EXPECT_EQ(sys::RemoveStaleTemporaries(dir.path() / "Level"), 0);
  EXPECT_EQ(sys::RemoveStaleTemporaries(dir.path() / "Missing"), 0);
}

}  // namespace
