#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Result.h"

class EditorConfig;
class EditorScene;
class ObjectInstance;
class ObjectManager;

// The work of the object dialogs ("Add object", "Object properties", "Forest planter") without
// their windows: which templates the chooser lists, and what the two forms show and store. The
// windows in app/frame only show these texts and hand them back. Numbers are shown and read in
// the C locale, whatever the user's.

// ---- Add object ----

// What the template chooser starts with; the callers set these.
struct AddObjectOptions {
  bool showPlayerControlled = false;
  bool showStatic = false;
  bool onlyFromList = false;
  const EditorConfig* settings = nullptr;  // its template list; none: the list box is disabled
};

// The kind of a template by its type word, which is also its icon in the list.
enum class TemplateKind : int { Simple = 0, Bundle = 1, PlayerControlled = 2, Other = 3 };
TemplateKind KindOfTemplate(std::string_view typeWord);

struct TemplateRow {
  std::string name;
  TemplateKind kind = TemplateKind::Other;
};

// The templates the chooser lists, sorted by name: those whose name holds `filter` (case
// counts; an empty filter holds in every name) and whose kind's box is checked
// (player-controlled objects under `showPlayerControlled`, every other kind under `showStatic`).
// With settings whose template list is not empty and `onlyFromList` checked, a name must also be
// on the list as "include".
std::vector<TemplateRow> ListObjectTemplates(const ObjectManager& objects, std::string_view filter,
                                             bool showPlayerControlled, bool showStatic,
                                             bool onlyFromList, const EditorConfig* settings);

// ---- Object properties ----

// The texts of the "Object properties" dialog: the template, the position, the rotation in
// degrees and the scale, each number with four decimals.
struct ObjectPropertiesForm {
  std::string templateName;
  std::array<std::string, 3> position;
  std::array<std::string, 3> rotation;  // yaw, pitch, roll
  std::array<std::string, 3> scale;

  static ObjectPropertiesForm Of(const ObjectInstance& instance);
};

// OK of "Object properties": reads every field first and stores nothing unless all are good,
// refusing with a reason that names the first bad field: a number that is not one (or not
// finite), a scale of 0 or less, an empty template name. The template name is trimmed and
// lower-cased; a number whose text is still the one the form showed keeps its exact value. Then
// the template is committed when it exists and the collision rebuilt. The value: whether
// anything changed.
sys::Result<bool> ApplyObjectProperties(const ObjectPropertiesForm& form, ObjectInstance& instance,
                                        ObjectManager& objects);

// ---- Forest planter ----

inline constexpr std::int32_t kMaxPlanterTrees = 10000;
inline constexpr float kMaxPlanterSpread = 1000.0f;

// The texts of the "Forest planter" dialog.
struct ForestPlanterForm {
  std::array<std::string, 5> templates;
  std::array<std::string, 5> weights;
  std::string number;  // trees per planting
  std::string depth;   // "%.3f"
  std::string spread;  // "%.3f"

  static ForestPlanterForm Of(const EditorScene& scene);
};

// OK of "Forest planter": refuses, naming the field, a weight that is not a whole number of 0
// or more, trees per planting outside 0 .. kMaxPlanterTrees, a spread outside 0 ..
// kMaxPlanterSpread, a depth that is not a finite number; otherwise stores every field into the
// scene's planter settings, the template names lower-cased.
sys::Status ApplyForestPlanter(const ForestPlanterForm& form, EditorScene& scene);

// A decimal number in the C locale, the whole text (blanks around it allowed); none otherwise.
bool ParseDecimal(std::string_view text, float& value);
bool ParseInteger(std::string_view text, std::int32_t& value);
// printf's "%.Nf" in the C locale.
std::string FormatFixed(float value, int decimals);
