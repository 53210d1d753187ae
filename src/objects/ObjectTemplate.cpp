/*
 * Loads the geometry a template tree needs, depth first, each template's own before its
 * children's, and answers the type and child questions asked by walks.
 */
#include "objects/ObjectTemplate.h"

#include "objects/ObjectManager.h"
#include "platform/system/Ascii.h"
#include "platform/system/Log.h"

void ObjectTemplate::Commit(ObjectManager& manager) { CommitAt(manager, 0); }

void ObjectTemplate::CommitAt(ObjectManager& manager, int depth) {
  if (committed) return;
  committed = true;
  if (manager.forceDefaultMesh) return;
  if (!geometry.empty()) {
    GetLog().Line("object.commit: ", geometry);
    if (GeometryTemplate* found = manager.Geometries().FindGeometryTemplate(geometry)) {
      found->Commit(manager.Meshes());
    }
  }
  // The root is depth 0, so with a limit of 32 a template at depth 31 still commits its geometry
  // but not its children.
  if (depth + 1 >= kMaxTemplateDepth) return;
  for (const std::string& child : children) {
    if (ObjectTemplate* found = manager.LookupByName(child)) found->CommitAt(manager, depth + 1);
  }
}

// Check for -1 before passing the result to GetChildName, which indexes unchecked.
int ObjectTemplate::ChooseLodChild(int /*distance*/) const { return children.empty() ? -1 : 0; }

// The type is kept lower-cased, so an exact comparison with this mixed-case word would fail.
bool ObjectTemplate::IsLodObject() const { return sys::EqualsNoCase(type, "LodObject"); }

bool ObjectTemplate::IsKit() const { return sys::EqualsNoCase(type, "kit"); }
