// Reading the game's geometry and object templates: their lines, the walk over the object folder,
// and committing them.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/Ascii.h"
#include "platform/system/Log.h"
#include "tests/objects/GameFixture.h"
#include "tests/objects/ObjectsTestSupport.h"
#include "tests/render/GameDataSupport.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using game_data::LinesStartingWith;

// The same binary files exist twice, as bytes built in code and as files in the fixture folder.
// Comparing them byte for byte keeps the two in step, so a change to the description without a
// rewritten file fails here under that file's path.
TEST(GameFixtureTest, BinaryFilesAreWhatTheirDescriptionsWrite) {
  for (const game_fixture::BinaryFile& file : game_fixture::BinaryFiles()) {
    EXPECT_EQ(TempDir::ReadBytes(game_fixture::Folder() / file.path), file.bytes) << file.path;
  }
}

// Reads a whole text in the reader its file name calls for; how many records it made.
std::size_t ReadAs(const std::string& name, const std::string& text) {
  // Each call starts from empty registries, so the returned count comes from this text alone and
  // not from an earlier call.
  FreshObjects fresh;
  auto lines = sys::LineReader::FromString(text);
  // Lower-casing first lets one test per ending cover spellings such as "trees.RS" and
  // "staticObjects.con".
  const std::string lower = sys::ToLowerAscii(name);
  if (lower.ends_with(".rs")) {
    fresh.meshes.ReadShaderLines(lines);
    return fresh.meshes.ShaderCount();
  }
  if (lower.ends_with("geometries.con")) {
    fresh.geometries.ReadGeometryTemplateLines(lines);
    return fresh.geometries.Count();
  }
  if (lower.ends_with("staticobjects.con")) {
    fresh.objects.ReadStaticObjectLines(lines);
    return fresh.objects.staticObjects.size();
  }
  // Any other name is read as object templates, so the more specific endings have to be tested
  // before this point.
  fresh.objects.ReadTemplateLines(lines);
  return fresh.objects.TemplateCount();
}

// Treats every possible cut of a text as a truncated file. A cut may lose records or shorten a
// name, but it must never make more records than the whole text does.
TEST(GameFixtureTest, EveryPrefixOfEachTextFileReadsCleanly) {
  sys::LogCapture quiet;
  std::vector<std::pair<std::string, std::string>> texts;
  for (const auto& entry : fs::recursive_directory_iterator(game_fixture::Folder())) {
    const std::string name = entry.path().filename().string();
    // The match is case-sensitive, which is why both spellings of the shader ending are listed; a
    // file ending in ".CON" would be passed over.
    if (name.ends_with(".con") || name.ends_with(".rs") || name.ends_with(".RS")) {
      texts.emplace_back(name, TempDir::Read(entry.path()));
    }
  }
  texts.emplace_back(
      "staticObjects.con",
      CrLf({"rem", "Object.create house", "Object.absolutePosition 1/2/3", "Object.Rotation 90/0/0",
            "Object.geometry.scale 1/1/2", "Object.geometry.color 1/0.5/0", "Object.create rock"}));
  // Eight texts come from the fixture folder and one is the static object text added above. A new
  // script in the folder needs this number raised. The exact count also stops the loop below from
  // passing because the walk found nothing.
  ASSERT_EQ(texts.size(), 9u);
  for (const auto& [name, text] : texts) {
    const std::size_t whole = ReadAs(name, text);
    // If the whole text made no records, the limit below would be zero and the cuts would prove
    // very little.
    EXPECT_GT(whole, 0u) << name;
    // The full length is left out because that read has already given the limit. The assert ends
    // the test at the first bad cut, instead of reporting it again for each longer one.
    for (std::size_t size = 0; size < text.size(); ++size) {
      ASSERT_LE(ReadAs(name, text.substr(0, size)), whole) << name << " cut at " << size;
    }
  }
}

// ---- Geometry templates ----

struct GeometryExpected {
  // Given in lower case, as the registry stores it: "Wall_A" is looked up as "wall_a".
  const char* name;
  // Also lower-cased, but slashes stay as written: "A\Wall" becomes "a\wall" and "trees/oak" is
  // unchanged. Empty when no file line was read.
  const char* file;
  // The position in the list is the index given to setLodDistance.
  std::vector<std::int32_t> lodDistances;
  bool tree;
};

struct GeometryCase {
  const char* title;
  std::vector<std::string> lines;
  std::vector<GeometryExpected> templates;  // every template the lines leave
  std::vector<std::string> log;             // the "geometry<-" lines
};

class GeometryLinesTest : public testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryLinesTest, MakeTheTemplates) {
  sys::LogCapture log;
  GeometryTemplateRegistry registry;
  auto lines = LinesOf(GetParam().lines);
  registry.ReadGeometryTemplateLines(lines);
  // Comparing the count makes the expected list complete: a template the lines should not have
  // left fails here, even though the loop only looks up the wanted ones.
  EXPECT_EQ(registry.Count(), GetParam().templates.size());
  for (const GeometryExpected& want : GetParam().templates) {
    const GeometryTemplate* found = registry.FindGeometryTemplate(want.name);
    ASSERT_NE(found, nullptr) << want.name;
    EXPECT_EQ(found->file, want.file) << want.name;
    EXPECT_EQ(found->lodDistances, want.lodDistances) << want.name;
    EXPECT_EQ(found->isTreeMesh, want.tree) << want.name;
    // Reading lines only records the template; committing is a separate step.
    EXPECT_FALSE(found->committed);
  }
  // Order and repeats count here, so a name defined twice must be logged twice although it leaves
  // one template.
  EXPECT_EQ(LinesStartingWith(log, "geometry<-"), GetParam().log);
}

// Writes indices 0 to 32, each with ten times its index as the distance. The last line, index 32
// with 320, is the one past the limit.
std::vector<std::string> ThirtyThreeDistances() {
  std::vector<std::string> lines = {"GeometryTemplate.create standardMesh far"};
  for (int i = 0; i < 33; ++i) {
    lines.push_back("GeometryTemplate.setLodDistance " + std::to_string(i) + " " +
                    std::to_string(i * 10));
  }
  return lines;
}

// What must remain of those lines: 0, 10 and so on up to 310, without the 320.
std::vector<std::int32_t> ThirtyTwoDistances() {
  std::vector<std::int32_t> distances;
  for (int i = 0; i < 32; ++i) distances.push_back(i * 10);
  return distances;
}

// In the distance case "150.7" gives 150, while "x" and a missing value give 0 but still take
// their slots, so three distances result. After an unknown type the following lines are dropped
// and do not fall to the previous template, so "kept" keeps file "k". Here beginrem does not hide
// lines, unlike in the object template reader: the create after it still makes "a". A second
// create of the same name replaces the first, including its tree flag. The titles become test
// names, so they must be unique and use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, GeometryLinesTest,
    testing::Values(
        GeometryCase{
            "StandardAndTree",
            {"GeometryTemplate.create standardMesh Wall_A", "GeometryTemplate.file A\\Wall",
             "geometrytemplate.CREATE TREEMESH Oak", "GeometryTemplate.file trees/oak"},
            {{"wall_a", "a\\wall", {}, false}, {"oak", "trees/oak", {}, true}},
            {"geometry<-wall_a", "geometry<-oak"}},
        GeometryCase{"UnknownTypeDropsItsLines",
                     {"GeometryTemplate.create standardMesh kept", "GeometryTemplate.file k",
                      "GeometryTemplate.create AnimatedMesh dropped", "GeometryTemplate.file d",
                      "GeometryTemplate.setLodDistance 0 5"},
                     {{"kept", "k", {}, false}},
                     {"geometry<-kept"}},
        GeometryCase{
            "LodDistancesTakeLeadingDigits",
            {"GeometryTemplate.create standardMesh lod", "GeometryTemplate.setLodDistance 0 150.7",
             "GeometryTemplate.setLodDistance 1 x", "GeometryTemplate.setLodDistance 2"},
            {{"lod", "", {150, 0, 0}, false}},
            {"geometry<-lod"}},
        GeometryCase{"AThirtyThirdDistanceIsIgnored",
                     ThirtyThreeDistances(),
                     {{"far", "", ThirtyTwoDistances(), false}},
                     {"geometry<-far"}},
        GeometryCase{
            "LinesBeforeACreateAndUnknownKeysAreIgnored",
            {"GeometryTemplate.file stray", "beginrem", "GeometryTemplate.create standardMesh a",
             "run other", "GeometryTemplate.file a.file", "endrem"},
            {{"a", "a.file", {}, false}},
            {"geometry<-a"}},
        GeometryCase{"LaterDefinitionWins",
                     {"GeometryTemplate.create standardMesh twice", "GeometryTemplate.file first",
                      "GeometryTemplate.create TreeMesh TWICE", "GeometryTemplate.file second"},
                     {{"twice", "second", {}, true}},
                     {"geometry<-twice", "geometry<-twice"}}),
    [](const testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.title); });

// ---- Object templates ----

struct TemplateExpected {
  const char* name;
  const char* type;
  const char* geometry;
  std::vector<std::string> children;
  // Runs parallel to the children: entry i is the offset of child i, and zero if no line set it.
  std::vector<math::Vec3> childPositions;
  std::vector<math::Vec3> childRotations;
  math::Vec3 position;
  // In radians, although the lines give degrees: 90 in a line is expected as 1.5707964.
  math::Vec3 rotation;
};

struct ObjectCase {
  const char* title;
  std::vector<std::string> lines;
  std::vector<TemplateExpected> templates;
  std::vector<std::string> log;  // the "template<-" lines
};

class ObjectLinesTest : public testing::TestWithParam<ObjectCase> {};

// Compares with a small float tolerance, since the angles are converted from degrees. The size
// check comes first so that the loop cannot index past the shorter list; when it fails it leaves
// only this helper, and the calling test carries on.
void ExpectNear(const std::vector<math::Vec3>& got, const std::vector<math::Vec3>& want,
                const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_FLOAT_EQ(got[i].x, want[i].x) << what << " " << i;
    EXPECT_FLOAT_EQ(got[i].y, want[i].y) << what << " " << i;
    EXPECT_FLOAT_EQ(got[i].z, want[i].z) << what << " " << i;
  }
}

TEST_P(ObjectLinesTest, MakeTheTemplates) {
  sys::LogCapture log;
  FreshObjects fresh;
  auto lines = LinesOf(GetParam().lines);
  fresh.objects.ReadTemplateLines(lines);
  EXPECT_EQ(fresh.objects.TemplateCount(), GetParam().templates.size());
  for (const TemplateExpected& want : GetParam().templates) {
    const ObjectTemplate* found = fresh.objects.LookupByName(want.name);
    ASSERT_NE(found, nullptr) << want.name;
    EXPECT_EQ(found->name, want.name);
    EXPECT_EQ(found->type, want.type);
    EXPECT_EQ(found->geometry, want.geometry);
    EXPECT_EQ(found->children, want.children);
    ExpectNear(found->childPositions, want.childPositions, "child positions");
    ExpectNear(found->childRotations, want.childRotations, "child rotations");
    // Packs the two vectors into lists so the same helper can check them: in a failure message
    // index 0 is the position and index 1 the rotation.
    ExpectNear({found->position, found->rotation}, {want.position, want.rotation}, "own offset");
  }
  EXPECT_EQ(LinesStartingWith(log, "template<-"), GetParam().log);
}

// Position and rotation lines go to the template until its first addTemplate, and to the latest
// child after that: 1/2/3 moves "camp_1", 4/5/6 moves "tent", and 0/180/-90 turns "fire". Comment
// markers ignore case but must fill the line, so "beginrem " with a trailing space opens nothing
// and "g" still reaches "shown". Blocks do not nest: one endrem closes both openings. Empty parts
// of a vector are skipped, so "/7/" gives x = 7. A repeated create drops the earlier fields, which
// leaves "rock" without a geometry.
INSTANTIATE_TEST_SUITE_P(
    Lines, ObjectLinesTest,
    testing::Values(
        ObjectCase{"OffsetsBeforeChildrenMoveTheTemplate",
                   {"ObjectTemplate.create Bundle Camp_1", "ObjectTemplate.setPosition 1/2/3",
                    "ObjectTemplate.setRotation 90/0/0", "ObjectTemplate.geometry Camp_Geo",
                    "ObjectTemplate.addTemplate Tent", "ObjectTemplate.setPosition 4/5/6",
                    "objecttemplate.ADDTEMPLATE Fire", "ObjectTemplate.setRotation 0/180/-90"},
                   {{"camp_1",
                     "bundle",
                     "camp_geo",
                     {"tent", "fire"},
                     {{4, 5, 6}, {0, 0, 0}},
                     {{0, 0, 0}, {0, 3.1415927f, -1.5707964f}},
                     {1, 2, 3},
                     {1.5707964f, 0, 0}}},
                   {"template<-camp_1"}},
        ObjectCase{"CommentBlocksAreWholeLines",
                   {"beginrem", "ObjectTemplate.create SimpleObject hidden", "BEGINREM", "endrem",
                    "ObjectTemplate.create SimpleObject shown", "beginrem ",
                    "ObjectTemplate.geometry g", "EndRem", "ObjectTemplate.create kit also"},
                   {{"shown", "simpleobject", "g", {}, {}, {}, {}, {}},
                    {"also", "kit", "", {}, {}, {}, {}, {}}},
                   {"template<-shown", "template<-also"}},
        ObjectCase{
            "LooseLinesAndIncludesAreIgnored",
            {"ObjectTemplate.geometry stray", "run more", "ObjectTemplate.create LodObject tree",
             "run tree_parts", "ObjectTemplate.setPosition /7/", "ObjectTemplate.unknown 5"},
            {{"tree", "lodobject", "", {}, {}, {}, {7, 0, 0}, {}}},
            {"template<-tree"}},
        ObjectCase{"LaterDefinitionStartsAfresh",
                   {"ObjectTemplate.create SimpleObject rock", "ObjectTemplate.geometry big",
                    "ObjectTemplate.create PlayerControlObject Rock"},
                   {{"rock", "playercontrolobject", "", {}, {}, {}, {}, {}}},
                   {"template<-rock", "template<-rock"}}),
    [](const testing::TestParamInfo<ObjectCase>& info) { return std::string(info.param.title); });

// ---- The object folder ----

class TemplateFolderTest : public RecordingEngineTest {
 protected:
  // Works on a private copy of the fixture, because a test here adds a link to the folder. Shaders
  // are loaded for each test, but templates are left to LoadTemplates, so a test can also start
  // with none.
  void SetUp() override {
    RecordingEngineTest::SetUp();
    fs::copy(game_fixture::Folder(), folder.path() / "game", fs::copy_options::recursive);
    game = folder.path() / "game";
    fresh.UseGame(game);
    fresh.textures.CreateDefaultTexture();
    fresh.meshes.LoadShaders(fresh.meshes.baseDirectory);
  }

  void LoadTemplates() {
    // The settings give folders with '\' or '/' and any case of the files' own spelling.
    const std::string objects = (game / "OBJECTS").string() + "\\";
    // Both calls walk the same folder, first for geometries and then for object templates. Neither
    // loads a mesh; that waits for Commit.
    fresh.geometries.LoadGeometryTemplates(objects);
    fresh.objects.LoadTemplates(objects);
  }

  // Declared first and so destroyed last, after the registries that were filled from it.
  TempDir folder;
  fs::path game;
  FreshObjects fresh;
  // A member rather than a local, so it already captures during SetUp and the loading steps.
  sys::LogCapture log;
};

TEST_F(TemplateFolderTest, FolderIsWalkedDepthFirstInTheGamesOrder) {
  // A link back up must not make the walk go round for ever.
  fs::create_directory_symlink(game / "Objects", game / "Objects/vegetation/loop");
  LoadTemplates();
  EXPECT_EQ(LinesStartingWith(log, "geometry<-"),
            (std::vector<std::string>{"geometry<-house_geo", "geometry<-pine_geo",
                                      "geometry<-missing_geo", "geometry<-tower_geo"}));
  // "tower" appears twice because two folders define it; both definitions are logged in walk
  // order, and the later one is kept.
  EXPECT_EQ(LinesStartingWith(log, "template<-"),
            (std::vector<std::string>{"template<-house", "template<-village", "template<-pine",
                                      "template<-camp", "template<-mirror", "template<-tower",
                                      "template<-pine_hi", "template<-pine_lo", "template<-tower",
                                      "template<-rock"}));
  EXPECT_EQ(fresh.objects.LookupByName("tower")->geometry, "pine_geo")
      << "vegetation comes after Buildings: its definition wins";
  EXPECT_EQ(fresh.objects.LookupByName("commented"), nullptr);
  EXPECT_EQ(fresh.geometries.FindGeometryTemplate("bones_geo"), nullptr);
  EXPECT_EQ(fresh.geometries.FindGeometryTemplate("house_geo")->lodDistances,
            (std::vector<std::int32_t>{50, 150}));

  // Taken before the failing lookup, so that a lookup which inserted an empty entry would show up
  // as a higher count.
  const std::size_t templates = fresh.objects.TemplateCount();
  EXPECT_EQ(fresh.objects.LookupByName("Tower"), nullptr) << "lookups take lower-cased names";
  EXPECT_EQ(fresh.objects.TemplateCount(), templates) << "a lookup adds nothing";
}

// Commits one template tree twice and then a second tree that shares a geometry with it, to show
// which work is repeated and which is not.
TEST_F(TemplateFolderTest, CommitLoadsMeshesAndTexturesOnceThroughTheTree) {
  LoadTemplates();
  ObjectTemplate* village = fresh.objects.LookupByName("village");
  ASSERT_NE(village, nullptr);
  village->Commit(fresh.objects);
  village->Commit(fresh.objects);
  fresh.objects.LookupByName("camp")->Commit(fresh.objects);  // shares the house's geometry

  // The second commit of "village" adds no line. The last "house_geo" comes from "camp", a
  // different template that uses the same geometry.
  EXPECT_EQ(LinesStartingWith(log, "object.commit: "),
            (std::vector<std::string>{"object.commit: house_geo", "object.commit: pine_geo",
                                      "object.commit: missing_geo", "object.commit: house_geo"}));
  // The shared geometry is committed once, although two object commits name it.
  EXPECT_EQ(LinesStartingWith(log, "geometry.commit: "),
            (std::vector<std::string>{"geometry.commit: buildings\\house",
                                      "geometry.commit: vegetation/pine",
                                      "geometry.commit: nothing/here"}));
  // Three geometries are committed but only two report levels: the one whose file does not exist
  // has none to report.
  EXPECT_EQ(LinesStartingWith(log, "lodcount="),
            (std::vector<std::string>{"lodcount=2", "lodcount=1"}));
  EXPECT_TRUE(fresh.textures.IsLoaded("buildings/wall"));
  EXPECT_FALSE(fresh.textures.IsLoaded("trees/bark")) << "no such file: the checkerboard";
  // Meshes are found by a path with forward slashes, even though the geometry's own file name was
  // written with a backslash.
  const Mesh* house = fresh.meshes.FindMesh("buildings/house");
  ASSERT_NE(house, nullptr);
  EXPECT_EQ(house->lods[0].SubMeshCount(), 2);
  // A mesh whose file is missing still gets an entry, with no levels, so callers receive an empty
  // mesh here and not a null pointer.
  EXPECT_EQ(fresh.meshes.FindMesh("nothing/here")->LodCount(), 0);
  // Reached only as a child, which shows that the commit went down the tree; "tower" is outside
  // both trees and stays uncommitted.
  EXPECT_TRUE(fresh.objects.LookupByName("pine_lo")->committed);
  EXPECT_FALSE(fresh.objects.LookupByName("tower")->committed);
}

// Needs no LoadTemplates, since SetUp has already read the shader scripts.
TEST_F(TemplateFolderTest, SubshaderOfTheLaterScriptWins) {
  const Shader* bark = fresh.meshes.FindShader("bark");
  ASSERT_NE(bark, nullptr);
  EXPECT_TRUE(bark->transparent) << "trees.RS comes after Common.rs";
  EXPECT_FLOAT_EQ(bark->alphaTestRef, 0.5f);
  EXPECT_EQ(fresh.meshes.FindShader("wall")->texture, "buildings/wall");
}

// "mirror" lists itself as a child, so a commit that did not notice the repeat would call itself
// again and again. One log line shows it ended after a single pass.
TEST_F(TemplateFolderTest, TemplateContainingItselfCommitsOnce) {
  LoadTemplates();
  fresh.objects.LookupByName("mirror")->Commit(fresh.objects);
  EXPECT_EQ(LinesStartingWith(log, "object.commit: "),
            std::vector<std::string>{"object.commit: house_geo"});
}

TEST_F(TemplateFolderTest, ForcedDefaultMeshCommitsWithoutLoading) {
  LoadTemplates();
  // Has to be set before Commit, which is where the flag takes effect.
  fresh.objects.forceDefaultMesh = true;
  ObjectTemplate* village = fresh.objects.LookupByName("village");
  village->Commit(fresh.objects);
  // The template still counts as committed, although no geometry was touched and no mesh was made.
  EXPECT_TRUE(village->committed);
  EXPECT_TRUE(LinesStartingWith(log, "object.commit: ").empty());
  EXPECT_TRUE(LinesStartingWith(log, "geometry.commit: ").empty());
  EXPECT_EQ(fresh.meshes.MeshCount(), 0u);
}

// Each link has the next one as its only child, and "link0" is at depth 0. With a limit of 10,
// "link0" to "link9" would be committed and "link10" would not.
TEST_F(TemplateFolderTest, LongChainOfChildrenIsCommittedToTheDepthLimit) {
  std::vector<std::string> lines;
  // The eight extra links make sure the template at the limit exists and has children of its own,
  // so it is left uncommitted by the limit and not because the chain ran out. The last link names
  // a child that is never created, but the commit stops well before it.
  for (int i = 0; i < kMaxTemplateDepth + 8; ++i) {
    lines.push_back("ObjectTemplate.create Bundle link" + std::to_string(i));
    lines.push_back("ObjectTemplate.addTemplate link" + std::to_string(i + 1));
  }
  auto reader = LinesOf(lines);
  fresh.objects.ReadTemplateLines(reader);
  fresh.objects.LookupByName("link0")->Commit(fresh.objects);
  EXPECT_TRUE(
      fresh.objects.LookupByName("link" + std::to_string(kMaxTemplateDepth - 1))->committed);
  EXPECT_FALSE(fresh.objects.LookupByName("link" + std::to_string(kMaxTemplateDepth))->committed);
}

}  // namespace
