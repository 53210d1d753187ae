// The library of the game's textures: the checkerboard, loading once per name, lookups that add
// nothing, and a device that goes away.

#include <gtest/gtest.h>

#include <memory>

#include "platform/image/Mips.h"
#include "render/TextureLibrary.h"
#include "tests/render/GameDataSupport.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using game_data::LinesStartingWith;

// Runs a texture library against an engine with a recording backend, so the results can be checked
// through texel values and log lines. Each test gets its own temporary folder as the library's
// base directory, writes small DDS files there, requests them with Load and looks at what Find
// returns. Find falls back to the checkerboard for a name that is not loaded, so most tests call
// CreateDefaultTexture first and compare against DefaultTexture to tell a hit from a miss. The
// captured log shows what the pointers can't: how often a file was tried and which errors were
// reported.
class TextureLibraryTest : public RecordingEngineTest {
 protected:
  void SetUp() override {
    RecordingEngineTest::SetUp();
    // The path ends in a slash here, so the tests can build an expected path by joining
    // baseDirectory and the file name.
    library.baseDirectory = folder.path().string() + "/";
  }

  // Reads one texel as a 32-bit value from the texture's stored pixels. It assumes 4 bytes per
  // texel and rows without padding: in a level 8 wide, texel (1, 2) starts at byte (2 * 8 + 1) * 4
  // = 68. The coordinates are not checked against the level's size.
  std::uint32_t Texel(const gfx::Texture& texture, int level, int x, int y) {
    const image::Level& l = texture.Pixels().levels[static_cast<std::size_t>(level)];
    std::uint32_t value = 0;
    std::memcpy(&value, l.bytes.data() + (static_cast<std::size_t>(y) * l.width + x) * 4, 4);
    return value;
  }

  TempDir folder;
  TextureLibrary library;
  sys::LogCapture log;
};

TEST_F(TextureLibraryTest, CheckerboardIsGreySquaresOf32WithBoxMips) {
  EXPECT_EQ(library.Find("anything"), nullptr) << "no checkerboard before it is made";
  library.CreateDefaultTexture();
  gfx::Texture* checker = library.Find("anything");
  ASSERT_NE(checker, nullptr);
  EXPECT_EQ(checker, library.DefaultTexture());
  EXPECT_EQ(checker->Width(), 256);
  // 256 halves eight times down to 1, which with the top level makes 9.
  EXPECT_EQ(checker->LevelCount(), 9);
  EXPECT_EQ(checker->Desc().pool, gfx::Pool::Managed);
  EXPECT_EQ(Texel(*checker, 0, 0, 0), 0xFFEEEEEEu);
  EXPECT_EQ(Texel(*checker, 0, 31, 31), 0xFFEEEEEEu);
  // A square is light when x / 32 + y / 32 is even: (32, 0) gives 1 and is dark, (32, 32) gives 2
  // and is light again.
  EXPECT_EQ(Texel(*checker, 0, 32, 0), 0xFFBBBBBBu);
  EXPECT_EQ(Texel(*checker, 0, 0, 32), 0xFFBBBBBBu);
  EXPECT_EQ(Texel(*checker, 0, 32, 32), 0xFFEEEEEEu);
  // Level 5 is 8 x 8: each texel the mean of one whole square.
  EXPECT_EQ(Texel(*checker, 5, 1, 0), 0xFFBBBBBBu);
  // Level 6 (4 x 4) mixes two light and two dark squares.
  const image::Bitmap top = TextureLibrary::CheckerTexels();
  image::Bitmap level = top;
  // Six halvings take 256 down to 4, the size of level 6.
  for (int i = 0; i < 6; ++i) level = image::BoxFilter(level);
  EXPECT_EQ(Texel(*checker, 6, 0, 0), level.At(0, 0));

  library.CreateDefaultTexture();
  EXPECT_EQ(library.DefaultTexture(), checker) << "made once";
}

TEST_F(TextureLibraryTest, LoadsEachNameOnceAndFindAddsNothing) {
  folder.Write("trees/pine.dds", game_data::SolidDds(0xFF00FF00u));
  library.CreateDefaultTexture();
  library.Load("trees/pine");
  library.Load("trees/pine");
  gfx::Texture* pine = library.Find("trees/pine");
  ASSERT_NE(pine, nullptr);
  EXPECT_NE(pine, library.DefaultTexture());
  EXPECT_EQ(Texel(*pine, 0, 1, 1), 0xFF00FF00u);
  // One line is for the checkerboard and one for the pine; the second Load of the same name adds
  // none.
  EXPECT_EQ(LinesStartingWith(log, "texture<-").size(), 2u);
  EXPECT_EQ(LinesStartingWith(log, "texture.load"),
            std::vector<std::string>{"texture.load" + library.baseDirectory + "trees/pine.dds"});

  EXPECT_EQ(library.Find("trees/oak"), library.DefaultTexture());
  EXPECT_FALSE(library.IsLoaded("trees/oak")) << "a lookup adds nothing";
  EXPECT_EQ(library.Find("Trees/Pine"), library.DefaultTexture()) << "names compare exactly";
}

TEST_F(TextureLibraryTest, MissingFileIsTriedAgainAtTheNextRequest) {
  library.CreateDefaultTexture();
  library.Load("rocks/granite");
  EXPECT_EQ(library.Find("rocks/granite"), library.DefaultTexture());
  // The file appears only after the first request failed, and in other letter case than the name
  // asked for, so the second Load must look in the folder again.
  folder.Write("Rocks/GRANITE.DDS", game_data::SolidDds(0xFF808080u));
  library.Load("rocks/granite");
  EXPECT_NE(library.Find("rocks/granite"), library.DefaultTexture()) << "found in any case";
  EXPECT_EQ(LinesStartingWith(log, "texture.load").size(), 2u);
}

TEST_F(TextureLibraryTest, AFolderWithoutATrailingSeparatorHoldsItsTextures) {
  folder.Write("trees/pine.dds", game_data::SolidDds(0xFF00FF00u));
  // Replaces the path from SetUp, which ends in a slash; the log line below must still have
  // exactly one separator before the name.
  library.baseDirectory = folder.path().string();
  library.CreateDefaultTexture();
  library.Load("trees/pine");
  EXPECT_TRUE(library.IsLoaded("trees/pine"));
  EXPECT_EQ(LinesStartingWith(log, "texture.load"),
            std::vector<std::string>{"texture.load" + folder.path().string() + "/trees/pine.dds"});
}

TEST_F(TextureLibraryTest, ATextureThatCannotBeReadIsLoggedOnceWithItsPathAndReason) {
  std::vector<std::uint8_t> cut = game_data::SolidDds(0xFF00FF00u);
  cut.resize(cut.size() - 1);
  folder.Write("cut.dds", cut);
  library.CreateDefaultTexture();
  // Three rounds of two names give six attempts, but only the first failure of each name is logged
  // as an error, in request order: "missing", then "cut".
  for (int request = 0; request < 3; ++request) {
    library.Load("missing");
    library.Load("cut");
  }
  EXPECT_FALSE(library.IsLoaded("missing"));
  EXPECT_FALSE(library.IsLoaded("cut"));
  EXPECT_EQ(LinesStartingWith(log, "texture.load").size(), 6u) << "each request tries again";
  const std::vector<std::string> errors = LinesStartingWith(log, "Error : ");
  ASSERT_EQ(errors.size(), 2u);
  const std::string base = library.baseDirectory;
  // rfind with position 0 matches only at the start of the string, so the error may go on after
  // this text. The error for the cut file is compared whole.
  EXPECT_EQ(errors[0].rfind("Error : texture not read : " + base +
                                "missing.dds : no file or folder named \"missing.dds\"",
                            0),
            0u)
      << errors[0];
  EXPECT_EQ(errors[1], "Error : texture not read : " + base +
                           "cut.dds : DDS file is truncated in level 0 (191 bytes)");
}

TEST_F(TextureLibraryTest, NamesOutsideTheFolderAreRefused) {
  folder.Write("inside.dds", game_data::SolidDds(0xFF112233u));
  // The last name enters "a", returns to the folder and then climbs out of it. Because inside.dds
  // does exist in the folder, a library that merely dropped the ".." parts would load it and fail
  // here.
  for (const char* name : {"../inside", "/etc/passwd", "c:\\windows\\x", "a\\..\\..\\inside"}) {
    library.Load(name);
    EXPECT_FALSE(library.IsLoaded(name)) << name;
  }
  EXPECT_EQ(LinesStartingWith(log, "Error : texture refused").size(), 4u);
  // The refusal comes before the attempt to load, so no load line is written.
  EXPECT_TRUE(LinesStartingWith(log, "texture.load").empty());
}

TEST_F(TextureLibraryTest, TexturesOfADeviceThatWentAreMadeAgainOnTheNewOne) {
  folder.Write("wall.dds", game_data::SolidDds(0xFF0000FFu));
  library.CreateDefaultTexture();
  library.Load("wall");
  ASSERT_TRUE(library.IsLoaded("wall"));

  // The engine is made again with a new device: the old textures went with the old one.
  auto backend = std::make_unique<gfx::RecordingBackend>(640, 480);
  // The library is not told of the new device, yet it must stop reporting its old textures as
  // loaded.
  ASSERT_TRUE(engine.Create(window, std::move(backend)).ok());
  EXPECT_FALSE(library.IsLoaded("wall"));
  EXPECT_EQ(library.DefaultTexture(), nullptr);

  // CreateDefaultTexture does nothing while a live checkerboard exists, so this call has to notice
  // that the old one is gone and make another.
  library.CreateDefaultTexture();
  ASSERT_NE(library.DefaultTexture(), nullptr) << "the guard looks at the texture, not a pointer";
  library.Load("wall");
  ASSERT_TRUE(library.IsLoaded("wall"));
  EXPECT_FALSE(library.Find("wall")->Dropped());
}

}  // namespace
