#include "render/MeshLibrary.h"

#include <utility>

#include "config/ConfigScript.h"
#include "platform/system/Ascii.h"
#include "platform/system/GameFolder.h"
#include "platform/system/Log.h"
#include "platform/system/Numbers.h"
#include "platform/system/Path.h"

namespace {

// The text between the first two double quotes of `value`; the rest after a lone quote; the
// value itself when it has none.
std::string QuotedText(const std::string& value) {
  const auto open = value.find('"');
  if (open == std::string::npos) return value;
  const auto close = value.find('"', open + 1);
  return value.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

// The value up to its first ';', trimmed.
std::string UpToSemicolon(const std::string& value) {
  std::string cut = value.substr(0, value.find(';'));
  return Trim(cut);
}

bool IsTrue(const std::string& value) {
  const std::string cut = UpToSemicolon(value);
  return sys::EqualsNoCase(cut, "true") || cut == "1";
}

}  // namespace

void MeshLibrary::LoadShaders(const std::string& folder) {
  for (const sys::FolderEntry& entry : sys::ListFolderSorted(folder)) {
    if (entry.isFolder || entry.name.size() < 3) continue;
    if (!sys::EqualsNoCase(std::string_view(entry.name).substr(entry.name.size() - 3), ".rs")) {
      continue;
    }
    ReadShaderFile(entry.path.string());
  }
}

void MeshLibrary::ReadShaderFile(const std::string& path) {
  auto reader = sys::LineReader::Open(sys::ToSlashes(path));
  if (!reader) return;
  ReadShaderLines(*reader);
}

void MeshLibrary::ReadShaderLines(sys::LineReader& lines) {
  std::unique_ptr<Shader> current;
  std::string name;
  auto store = [&] {
    if (!current) return;
    shaders_[name] = std::move(current);
    generation_ = sys::NextGeneration();
  };
  std::string line, key, value;
  while (lines.ReadLine(line)) {
    if (line.size() > kMaxScriptLine) line.resize(kMaxScriptLine);
    SplitKeyValue(line, key, value, kBlanks, SplitForm::kTrimSeparators);
    key = sys::ToLowerAscii(key);
    value = sys::ToLowerAscii(value);
    if (key == "subshader") {
      store();
      current = std::make_unique<Shader>();
      name = QuotedText(value);
      GetLog().Line("shader<-", name);
      continue;
    }
    if (!current) continue;
    if (key == "texture") {
      // The first part of the path is the texture folder itself: "textures/trees/pine" names
      // "trees/pine" below it.
      std::string texture = QuotedText(value);
      const auto slash = texture.find_first_of("/\\");
      if (slash != std::string::npos) texture.erase(0, slash + 1);
      current->texture = std::move(texture);
    } else if (key == "transparent") {
      if (IsTrue(value)) current->transparent = true;
    } else if (key == "twosided") {
      if (IsTrue(value)) current->twosided = true;
    } else if (key == "texturefade") {
      if (IsTrue(value)) {
        current->transparent = true;
        if (current->alphaTestRef == 0.0f) current->alphaTestRef = 1.0f;
      }
    } else if (key == "alphatestref") {
      current->alphaTestRef = static_cast<float>(sys::Atof(UpToSemicolon(value)));
    }
  }
  store();
}

std::string MeshLibrary::MeshKey(const std::string& name) {
  return sys::ToLowerAscii(sys::ToSlashes(name));
}

Mesh* MeshLibrary::GetOrLoadMesh(const std::string& name) {
  auto found = meshes_.find(MeshKey(name));
  if (found != meshes_.end()) return found->second.get();
  return LoadMesh(name);
}

Mesh* MeshLibrary::LoadMesh(const std::string& name) {
  auto mesh = std::make_unique<Mesh>();
  Mesh* stored = mesh.get();
  auto relative = sys::CheckRelativeName(name);
  if (!relative) {
    GetLog().Line("Error : mesh refused : ", relative.reason());
  } else if (mesh->Load(sys::JoinPath(baseDirectory, *relative + ".sm"))) {
    for (const MeshLod& lod : mesh->lods) {
      for (const SubMesh& sub : lod.subMeshes) {
        const Shader* shader = FindShader(sub.shaderName);
        if (shader != nullptr && !shader->texture.empty()) textures_.Load(shader->texture);
      }
    }
  }
  meshes_[MeshKey(name)] = std::move(mesh);
  generation_ = sys::NextGeneration();
  return stored;
}

const Mesh* MeshLibrary::FindMesh(const std::string& name) const {
  // Geometry templates hold their names lower-cased, mostly with '/': those are keys already,
  // and the lookup of every drawn object makes no copy of them.
  const bool isKey = name.find_first_of("\\ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
  auto found = isKey ? meshes_.find(name) : meshes_.find(MeshKey(name));
  return found != meshes_.end() ? found->second.get() : nullptr;
}

const Shader* MeshLibrary::FindShader(const std::string& name) const {
  auto found = shaders_.find(name);
  return found != shaders_.end() ? found->second.get() : nullptr;
}

MeshLibrary& GetMeshLibrary() {
  static MeshLibrary library(GetTextureLibrary());
  return library;
}
