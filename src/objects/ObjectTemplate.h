#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Vector.h"

class GeometryTemplate;
class Mesh;
class ObjectManager;
ObjectManager& GetObjectManager();

// How deep a walk through a template's children goes (committing, drawing, collision); a chain of
// children deeper than this is cut there.
inline constexpr int kMaxTemplateDepth = 32;
// How many templates one walk through a tree visits at most (drawing, collision): a template that
// names the same wide child many times over, level after level, would otherwise take a walk
// whose length grows with the width to the power of the depth.
inline constexpr int kMaxTemplateVisits = 4096;

// An object template of the game's "objects.con" and "physics.con" files: a type word, an
// optional geometry template and an ordered list of child templates, each with an offset.
class ObjectTemplate {
 public:
  // Commits the geometry and, recursively, the children, once: the flag is set before the
  // children are visited, so a template that contains itself is committed once. With the
  // manager's forceDefaultMesh set nothing is loaded or logged. Otherwise the geometry gets the
  // log line "object.commit: " and its name, and is committed when it exists; children are
  // looked up in `manager` and committed when found.
  void Commit(ObjectManager& manager = GetObjectManager());

  // The name of child `index` (0 .. child count - 1).
  const std::string& GetChildName(int index) const { return children[index]; }
  // The child a "LodObject" draws and collides: the first, or -1 when it has none. The argument
  // does not change the answer.
  int ChooseLodChild(int distance) const;

  // The type words that change which children take part (compared without regard to case).
  bool IsLodObject() const;
  bool IsKit() const;

  std::string name;                        // registry key, lower-cased
  std::string type;                        // the game's type word, lower-cased
  std::string geometry;                    // a geometry template's name, lower-cased; may be empty
  std::vector<std::string> children;       // child template names, lower-cased
  std::vector<math::Vec3> childPositions;  // one per child, world units
  std::vector<math::Vec3> childRotations;  // one per child, radians (yaw, pitch, roll)
  math::Vec3 position;                     // the template's own offset
  math::Vec3 rotation;                     // its own rotation, radians
  bool committed = false;

  // What the walks last found for geometry and children (see ObjectManager::Resolve), with the
  // stamps of the maps they came from then.
  struct Resolved {
    const GeometryTemplate* geometry = nullptr;
    const Mesh* mesh = nullptr;
    std::vector<const ObjectTemplate*> children;
    std::uint64_t templates = 0;
    std::uint64_t geometries = 0;
    std::uint64_t meshes = 0;
  };
  mutable Resolved resolved;

 private:
  void CommitAt(ObjectManager& manager, int depth);
};
