// libFuzzer: -max_len=8192
//
// A game mesh (".sm") as a placed object's only geometry, through the collision builder that
// picking reads: the object template names a geometry whose file is the input. The object
// collides with the whole triangles of the mesh's first level whose vertices hold a position, as
// the mesh reader gives them, or as the 2 x 2 x 2 cube when the file is refused or gives no such
// triangle; its box is the least one around those triangles.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/support/FuzzSupport.h"
#include "objects/GeometryTemplate.h"
#include "objects/ObjectInstance.h"
#include "objects/ObjectManager.h"
#include "objects/ObjectTemplate.h"
#include "objects/render/ObjectRenderer.h"
#include "platform/system/TextFile.h"
#include "render/MeshLibrary.h"
#include "render/MeshRenderer.h"
#include "render/TextureLibrary.h"

namespace {

// The vertices the reader's mesh should give: whole triangles of level 0's submeshes whose
// vertices are long enough to hold a position.
std::size_t ExpectedVertices(const std::uint8_t* data, std::size_t size) {
  const auto parsed = ParseMesh(std::span<const std::uint8_t>(data, size));
  if (!parsed.ok() || parsed->lods.empty()) return 0;
  std::size_t count = 0;
  for (const SubMesh& sub : parsed->lods[0].subMeshes) {
    if (sub.vertexSize < 12 || sub.vertexCount <= 0 || sub.indexCount <= 0) continue;
    const std::size_t n = static_cast<std::size_t>(sub.indexCount);
    count += n - n % 3;
  }
  return count;
}

bool Finite(const math::Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::Get();
  scratch.Write("m.sm", std::span<const std::uint8_t>(data, size));

  // Libraries of this input alone: the mesh library keeps what it read once.
  TextureLibrary textures;
  MeshLibrary meshes{textures};
  meshes.baseDirectory = "";
  GeometryTemplateRegistry geometries;
  ObjectManager objects{geometries, meshes};
  MeshRenderer meshRenderer{meshes};
  ObjectRenderer renderer{objects, meshRenderer};

  auto geometryLines = sys::LineReader::FromString(
      "GeometryTemplate.create standardMesh g\r\nGeometryTemplate.file m\r\n");
  geometries.ReadGeometryTemplateLines(geometryLines);
  auto objectLines = sys::LineReader::FromString(
      "ObjectTemplate.create SimpleObject o\r\nObjectTemplate.geometry g\r\n");
  objects.ReadTemplateLines(objectLines);
  ObjectTemplate* objectTemplate = objects.LookupByName("o");
  FUZZ_CHECK(objectTemplate != nullptr);
  objectTemplate->Commit(objects);

  ObjectInstance instance;
  instance.templateName = "o";
  instance.position = {10.0f, -20.0f, 30.0f};
  instance.rotation = {0.5f, 0.25f, 0.0f};
  instance.scale = {2.0f, 1.0f, 0.5f};
  instance.UpdateCollision(objects);

  const std::vector<math::Vec3>& vertices = instance.collisionVertices;
  const std::size_t expected = ExpectedVertices(data, size);
  FUZZ_CHECK(vertices.size() == (expected == 0 ? 36u : expected));
  FUZZ_CHECK(vertices.size() <= ObjectRenderer::kMaxCollisionVertices);

  if (std::all_of(vertices.begin(), vertices.end(), Finite)) {
    math::Vec3 lo = vertices.front(), hi = vertices.front();
    for (const math::Vec3& v : vertices) {
      lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
      hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    FUZZ_CHECK(instance.boundsMin.x == lo.x && instance.boundsMin.y == lo.y &&
               instance.boundsMin.z == lo.z);
    FUZZ_CHECK(instance.boundsMax.x == hi.x && instance.boundsMax.y == hi.y &&
               instance.boundsMax.z == hi.z);
  }
  return 0;
}
