#pragma once

#include <array>

#include "objects/ObjectManager.h"
#include "objects/ObjectTemplate.h"
#include "platform/math/Matrix.h"

// M = scaling x yaw-pitch-roll rotation x translation x M, each part only when given: a point is
// scaled, then rotated, then moved, then carried by the incoming M. Rotations are radians (yaw,
// pitch, roll).
void BuildWorldMatrix(math::Matrix& matrix, const math::Vec3* position, const math::Vec3* rotation,
                      const math::Vec3* scale);

// Which children of a template take part in a walk: drawing leaves out the children of a "kit",
// collision takes them. A "LodObject" takes only the child ChooseLodChild names; every other type
// all of its children.
enum class TemplateChildren { Drawn, Collided };

// Walks `root` and its children depth first, calling visit(template, matrix) for each with the
// matrix that places its geometry: the parent's, moved by the template's own offset and rotation
// (and, for a child, first by its entry in the parent's child offsets). Children are looked up by
// name in `objects`; names that are not found are skipped. A template already on the path from
// the root (one that contains itself) is not entered again, the walk goes no deeper than
// kMaxTemplateDepth, and it stops after kMaxTemplateVisits templates.
template <class Visit>
void WalkTemplate(const ObjectManager& objects, const ObjectTemplate& root,
                  const math::Matrix& matrix, TemplateChildren rule, Visit&& visit);

// ---- Implementation ----

namespace template_walk {

template <class Visit>
struct Walker {
  const ObjectManager& objects;
  TemplateChildren rule;
  Visit& visit;
  std::array<const ObjectTemplate*, kMaxTemplateDepth> path{};
  int visits = 0;

  bool OnPath(const ObjectTemplate* t, int depth) const {
    for (int i = 0; i < depth; ++i) {
      if (path[static_cast<std::size_t>(i)] == t) return true;
    }
    return false;
  }

  void Child(const ObjectTemplate& parent, std::size_t index, const math::Matrix& matrix,
             int depth) {
    if (depth >= kMaxTemplateDepth) return;
    const ObjectTemplate* child = objects.Resolve(parent).children[index];
    if (child == nullptr || OnPath(child, depth)) return;
    math::Matrix placed = matrix;
    BuildWorldMatrix(
        placed, index < parent.childPositions.size() ? &parent.childPositions[index] : nullptr,
        index < parent.childRotations.size() ? &parent.childRotations[index] : nullptr, nullptr);
    Walk(*child, placed, depth);
  }

  void Walk(const ObjectTemplate& t, math::Matrix matrix, int depth) {
    if (++visits > kMaxTemplateVisits) return;
    path[static_cast<std::size_t>(depth)] = &t;
    BuildWorldMatrix(matrix, &t.position, &t.rotation, nullptr);
    visit(t, static_cast<const math::Matrix&>(matrix));
    if (t.IsLodObject()) {
      const int chosen = t.ChooseLodChild(0);
      if (chosen >= 0 && static_cast<std::size_t>(chosen) < t.children.size()) {
        Child(t, static_cast<std::size_t>(chosen), matrix, depth + 1);
      }
      return;
    }
    if (rule == TemplateChildren::Drawn && t.IsKit()) return;
    for (std::size_t i = 0; i < t.children.size() && visits < kMaxTemplateVisits; ++i) {
      Child(t, i, matrix, depth + 1);
    }
  }
};

}  // namespace template_walk

template <class Visit>
void WalkTemplate(const ObjectManager& objects, const ObjectTemplate& root,
                  const math::Matrix& matrix, TemplateChildren rule, Visit&& visit) {
  template_walk::Walker<Visit> walker{objects, rule, visit};
  walker.Walk(root, matrix, 0);
}
