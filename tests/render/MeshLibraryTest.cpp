// The library of meshes and subshaders: shader scripts line by line, the folder's scripts in the
// game's order, meshes read once per key with their textures, and names that are refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/MeshLibrary.h"
#include "tests/render/GameDataSupport.h"
#include "tests/render/MeshBytes.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using game_data::LinesStartingWith;

// Shader script lines and the subshader they make.
struct ShaderCase {
  const char* name;
  std::vector<std::string> lines;
  const char* shader;  // the subshader's key
  Shader expected;
};

class ShaderLinesTest : public testing::TestWithParam<ShaderCase> {};

TEST_P(ShaderLinesTest, MakeTheSubshader) {
  TextureLibrary textures;
  MeshLibrary library(textures);
  std::string text;
  for (const std::string& line : GetParam().lines) text += line + "\r\n";
  auto reader = sys::LineReader::FromString(text);
  library.ReadShaderLines(reader);
  const Shader* shader = library.FindShader(GetParam().shader);
  ASSERT_NE(shader, nullptr);
  const Shader& want = GetParam().expected;
  EXPECT_EQ(shader->texture, want.texture);
  EXPECT_EQ(shader->transparent, want.transparent);
  EXPECT_EQ(shader->twosided, want.twosided);
  EXPECT_FLOAT_EQ(shader->alphaTestRef, want.alphaTestRef);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ShaderLinesTest,
    testing::Values(
        ShaderCase{"Plain", {"subshader \"Bark\" StandardMesh/Default"}, "bark", {}},
        ShaderCase{"TextureDropsItsFirstSegment",
                   {"subShader \"bark\"", "  texture \"Textures/Trees/Pine_Bark\";  "},
                   "bark",
                   {"trees/pine_bark", false, false, 0.0f}},
        ShaderCase{"TextureWithoutFolder",
                   {"subshader \"a\"", "texture \"plain\""},
                   "a",
                   {"plain", false, false, 0.0f}},
        ShaderCase{"TransparentYesStaysOpaque", {"subshader \"a\"", "transparent yes;"}, "a", {}},
        ShaderCase{"TwoSidedOneWithSemicolon",
                   {"subshader \"a\"", "TwoSided 1;"},
                   "a",
                   {"", true, false, 0.0f}},
        ShaderCase{"TransparentTrueAnyCase",
                   {"subshader \"a\"", "transparent TRUE ; rest"},
                   "a",
                   {"", false, true, 0.0f}},
        ShaderCase{"TextureFadeSetsTheReference",
                   {"subshader \"a\"", "textureFade true;"},
                   "a",
                   {"", false, true, 1.0f}},
        ShaderCase{"TextureFadeKeepsAGivenReference",
                   {"subshader \"a\"", "alphaTestRef 0.25;", "textureFade 1"},
                   "a",
                   {"", false, true, 0.25f}},
        ShaderCase{"LinesBeforeTheFirstSubshaderIgnored",
                   {"texture \"t/x\"", "transparent true", "subshader \"a\""},
                   "a",
                   {}},
        ShaderCase{"LaterSubshaderOfTheNameReplaces",
                   {"subshader \"a\"", "texture \"t/one\"", "subshader \"A\"", "twosided true"},
                   "a",
                   {"", true, false, 0.0f}},
        ShaderCase{"LongLineIsCut",
                   {"subshader \"a\"", "texture \"t/" + std::string(1100, 'x') + "\""},
                   "a",
                   {std::string(1023 - 11, 'x'), false, false, 0.0f}}),
    [](const testing::TestParamInfo<ShaderCase>& info) { return std::string(info.param.name); });

class MeshLibraryTest : public RecordingEngineTest {
 protected:
  void SetUp() override {
    RecordingEngineTest::SetUp();
    meshes.baseDirectory = (folder.path() / "meshes").string() + "/";
    textures.baseDirectory = (folder.path() / "textures").string() + "/";
    textures.CreateDefaultTexture();
  }

  void WriteMesh(const std::string& name, const mesh_bytes::Mesh& mesh) {
    folder.Write("meshes/" + name, mesh_bytes::Bytes(mesh));
  }

  TempDir folder;
  TextureLibrary textures;
  MeshLibrary meshes{textures};
  sys::LogCapture log;
};

TEST_F(MeshLibraryTest, ShaderScriptsAreReadInTheGamesOrderWithoutSubfolders) {
  // Sorted by upper-cased name "_Z.RS" comes after "A.rs" ('_' is above 'A'), though below 'a'.
  folder.WriteCrLf("meshes/_z.rs", {"subshader \"s\"", "texture \"t/from_underscore\""});
  folder.WriteCrLf("meshes/a.RS", {"subshader \"s\"", "texture \"t/from_a\""});
  folder.WriteCrLf("meshes/sub/b.rs", {"subshader \"deep\""});
  folder.WriteCrLf("meshes/notes.txt", {"subshader \"txt\""});
  meshes.LoadShaders(meshes.baseDirectory);
  ASSERT_NE(meshes.FindShader("s"), nullptr);
  EXPECT_EQ(meshes.FindShader("s")->texture, "from_underscore");
  EXPECT_EQ(meshes.FindShader("deep"), nullptr);
  EXPECT_EQ(meshes.FindShader("txt"), nullptr);
  EXPECT_EQ(LinesStartingWith(log, "shader<-"),
            (std::vector<std::string>{"shader<-s", "shader<-s"}));
}

TEST_F(MeshLibraryTest, MeshIsReadOnceForAnyCaseAndLoadsItsShadersTextures) {
  folder.WriteCrLf("meshes/trees.rs",
                   {"subshader \"Bark\"", "texture \"textures/trees/bark\"", "subshader \"Leaves\"",
                    "texture \"textures/trees/leaf\"", "subshader \"Bare\""});
  meshes.LoadShaders(meshes.baseDirectory);
  folder.Write("textures/Trees/bark.dds", game_data::SolidDds(0xFF553311u));
  mesh_bytes::Mesh described;
  described.lods = {{mesh_bytes::Triangles("BARK", 1), mesh_bytes::Triangles("leaves", 1),
                     mesh_bytes::Triangles("bare", 1)},
                    {mesh_bytes::Triangles("bark", 1)}};
  WriteMesh("Vegetation/Pine.sm", described);

  const Mesh* pine = meshes.GetOrLoadMesh("vegetation\\pine");
  ASSERT_NE(pine, nullptr);
  EXPECT_EQ(pine->LodCount(), 2);
  EXPECT_EQ(meshes.GetOrLoadMesh("VEGETATION/Pine"), pine);
  EXPECT_EQ(meshes.FindMesh("Vegetation\\PINE"), pine);
  EXPECT_EQ(meshes.MeshCount(), 1u);

  EXPECT_EQ(LinesStartingWith(log, "Mesh file="),
            std::vector<std::string>{"Mesh file=" + meshes.baseDirectory + "vegetation/pine.sm"});
  EXPECT_EQ(LinesStartingWith(log, "lodcount="), std::vector<std::string>{"lodcount=2"});
  // One request per submesh whose shader names a texture, in file order; each file read once.
  EXPECT_EQ(LinesStartingWith(log, "texture<-"),
            (std::vector<std::string>{"texture<-trees/bark", "texture<-trees/leaf",
                                      "texture<-trees/bark"}));
  EXPECT_EQ(LinesStartingWith(log, "texture.load").size(), 2u);
  EXPECT_TRUE(textures.IsLoaded("trees/bark"));
  EXPECT_EQ(textures.Find("trees/leaf"), textures.DefaultTexture()) << "missing: the checkerboard";
}

TEST_F(MeshLibraryTest, MeshesAreKeyedByTheirWholeName) {
  mesh_bytes::Mesh one;
  one.lods = {{mesh_bytes::Triangles("a", 1)}};
  mesh_bytes::Mesh two;
  two.lods = {{mesh_bytes::Triangles("a", 2)}};
  WriteMesh("a/body.sm", one);
  WriteMesh("b/body.sm", two);
  const Mesh* a = meshes.GetOrLoadMesh("a\\body");
  const Mesh* b = meshes.GetOrLoadMesh("b\\body");
  ASSERT_NE(a, b);
  EXPECT_EQ(a->lods[0].subMeshes[0].indexCount, 3);
  EXPECT_EQ(b->lods[0].subMeshes[0].indexCount, 6);
}

TEST_F(MeshLibraryTest, FoldersWithoutATrailingSeparatorHoldTheirMeshesAndTextures) {
  folder.WriteCrLf("meshes/crates.rs", {"subshader \"crate\"", "texture \"textures/props/crate\""});
  folder.Write("textures/props/crate.dds", game_data::SolidDds(0xFF996633u));
  mesh_bytes::Mesh described;
  described.lods = {{mesh_bytes::Triangles("crate", 1)}};
  WriteMesh("objects/crate_box.sm", described);
  // As a folder is written on Linux, without '/' at its end.
  meshes.baseDirectory = (folder.path() / "meshes").string();
  textures.baseDirectory = (folder.path() / "textures").string();
  meshes.LoadShaders(meshes.baseDirectory);

  const Mesh* crate = meshes.GetOrLoadMesh("objects\\crate_box");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->LodCount(), 1);
  EXPECT_EQ(
      LinesStartingWith(log, "Mesh file="),
      std::vector<std::string>{"Mesh file=" + meshes.baseDirectory + "/objects/crate_box.sm"});
  EXPECT_TRUE(textures.IsLoaded("props/crate"));
  EXPECT_TRUE(LinesStartingWith(log, "Error : ").empty());
}

TEST_F(MeshLibraryTest, UnreadableAndRefusedMeshesAreStoredEmptyWithoutTextures) {
  folder.WriteCrLf("meshes/s.rs", {"subshader \"s\"", "texture \"t/wood\""});
  meshes.LoadShaders(meshes.baseDirectory);
  mesh_bytes::Mesh described;
  described.lods = {{mesh_bytes::Triangles("s", 1)}};
  auto bytes = mesh_bytes::Bytes(described);
  bytes.resize(bytes.size() - 1);
  folder.Write("meshes/short.sm", bytes);

  for (const char* name : {"missing", "short", "../outside", "/abs/olute"}) {
    const Mesh* mesh = meshes.GetOrLoadMesh(name);
    ASSERT_NE(mesh, nullptr) << name;
    EXPECT_EQ(mesh->LodCount(), 0) << name;
    EXPECT_EQ(meshes.FindMesh(name), mesh) << name;
  }
  // The missing and the short file, each once with its path and the reason.
  const std::vector<std::string> notRead = LinesStartingWith(log, "Error : mesh not read : ");
  ASSERT_EQ(notRead.size(), 2u);
  EXPECT_EQ(notRead[0].rfind("Error : mesh not read : " + meshes.baseDirectory +
                                 "missing.sm : no file or folder named \"missing.sm\"",
                             0),
            0u)
      << notRead[0];
  EXPECT_EQ(
      notRead[1].rfind(
          "Error : mesh not read : " + meshes.baseDirectory + "short.sm : level 0, submesh 0: ", 0),
      0u)
      << notRead[1];
  for (const char* name : {"missing", "short"}) meshes.GetOrLoadMesh(name);
  EXPECT_EQ(LinesStartingWith(log, "Error : mesh not read : ").size(), 2u) << "read once";
  EXPECT_EQ(LinesStartingWith(log, "Error : mesh refused : ").size(), 2u);
  EXPECT_EQ(LinesStartingWith(log, "Mesh file=").size(), 2u);
  EXPECT_TRUE(LinesStartingWith(log, "texture<-").empty());
}

}  // namespace
