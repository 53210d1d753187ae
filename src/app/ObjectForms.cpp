#include "app/ObjectForms.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/EditorScene.h"
#include "config/EditorConfig.h"
#include "objects/ObjectManager.h"
#include "platform/system/Ascii.h"

namespace {

constexpr float kDegreesToRadians = 0.017453293f;
constexpr float kRadiansToDegrees = 57.295776f;

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A leading '+' is allowed, as a person may type one.
std::string_view Unsigned(std::string_view text) {
  text = Trim(text);
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

}  // namespace

bool ParseDecimal(std::string_view text, float& value) {
  text = Unsigned(text);
  if (text.empty()) return false;
  double parsed = 0.0;
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  const float narrowed = static_cast<float>(parsed);
  if (!std::isfinite(parsed) || !std::isfinite(narrowed)) return false;
  value = narrowed;
  return true;
}

bool ParseInteger(std::string_view text, std::int32_t& value) {
  text = Unsigned(text);
  if (text.empty()) return false;
  std::int32_t parsed = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed, 10);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

std::string FormatFixed(float value, int decimals) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                    std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

// ---- Add object ----

TemplateKind KindOfTemplate(std::string_view typeWord) {
  if (sys::EqualsNoCase(typeWord, "PlayerControlObject")) return TemplateKind::PlayerControlled;
  if (sys::EqualsNoCase(typeWord, "Bundle")) return TemplateKind::Bundle;
  if (sys::EqualsNoCase(typeWord, "SimpleObject")) return TemplateKind::Simple;
  return TemplateKind::Other;
}

std::vector<TemplateRow> ListObjectTemplates(const ObjectManager& objects, std::string_view filter,
                                             bool showPlayerControlled, bool showStatic,
                                             bool onlyFromList, const EditorConfig* settings) {
  const bool fromList = settings != nullptr && onlyFromList && !settings->templateList.empty();
  std::vector<TemplateRow> rows;
  for (const auto& [name, objectTemplate] : objects.Templates()) {
    if (name.find(filter) == std::string::npos) continue;
    const TemplateKind kind = KindOfTemplate(objectTemplate->type);
    if (!(kind == TemplateKind::PlayerControlled ? showPlayerControlled : showStatic)) continue;
    if (fromList) {
      auto listed = settings->templateList.find(name);
      if (listed == settings->templateList.end() || listed->second != "include") continue;
    }
    rows.push_back({name, kind});
  }
  std::sort(rows.begin(), rows.end(),
            [](const TemplateRow& a, const TemplateRow& b) { return a.name < b.name; });
  return rows;
}

// ---- Object properties ----

namespace {

std::array<std::string, 3> Texts(math::Vec3 v, float factor) {
  return {FormatFixed(v.x * factor, 4), FormatFixed(v.y * factor, 4), FormatFixed(v.z * factor, 4)};
}

// Reads three fields into `out`; `shown` are the texts the form showed for `current` (a field
// still showing them keeps the current value, which four decimals would round).
sys::Status ReadTriple(const std::array<std::string, 3>& texts,
                       const std::array<std::string, 3>& shown, math::Vec3 current, float toValue,
                       const char* group, const std::array<const char*, 3>& labels, bool positive,
                       math::Vec3& out) {
  float* components[3] = {&out.x, &out.y, &out.z};
  const float currents[3] = {current.x, current.y, current.z};
  for (int i = 0; i < 3; ++i) {
    const std::string& text = texts[static_cast<std::size_t>(i)];
    const std::string field = std::string(group) + " " + labels[static_cast<std::size_t>(i)];
    if (Trim(text) == shown[static_cast<std::size_t>(i)]) {
      *components[i] = currents[i];
      continue;
    }
    float value = 0.0f;
    if (!ParseDecimal(text, value)) {
      return sys::Fail(field + " is not a number: \"" + text + "\".");
    }
    if (positive && !(value > 0.0f)) {
      return sys::Fail(field + " must be more than 0: \"" + text + "\".");
    }
    *components[i] = value * toValue;
  }
  return {};
}

}  // namespace

ObjectPropertiesForm ObjectPropertiesForm::Of(const ObjectInstance& instance) {
  ObjectPropertiesForm form;
  form.templateName = instance.templateName;
  form.position = Texts(instance.position, 1.0f);
  form.rotation = Texts(instance.rotation, kRadiansToDegrees);
  form.scale = Texts(instance.scale, 1.0f);
  return form;
}

sys::Result<bool> ApplyObjectProperties(const ObjectPropertiesForm& form, ObjectInstance& instance,
                                        ObjectManager& objects) {
  const ObjectPropertiesForm shown = ObjectPropertiesForm::Of(instance);
  math::Vec3 position, rotation, scale;
  if (sys::Status read = ReadTriple(form.position, shown.position, instance.position, 1.0f,
                                    "Position", {"X", "Y", "Z"}, false, position);
      !read) {
    return read.error();
  }
  if (sys::Status read =
          ReadTriple(form.rotation, shown.rotation, instance.rotation, kDegreesToRadians,
                     "Rotation", {"Yaw", "Pitch", "Roll"}, false, rotation);
      !read) {
    return read.error();
  }
  if (sys::Status read = ReadTriple(form.scale, shown.scale, instance.scale, 1.0f, "Scaling",
                                    {"X", "Y", "Z"}, true, scale);
      !read) {
    return read.error();
  }
  const std::string name = sys::ToLowerAscii(Trim(form.templateName));
  if (name.empty()) return sys::Fail("The template name is empty.");

  const bool changed = name != instance.templateName || !(position == instance.position) ||
                       !(rotation == instance.rotation) || !(scale == instance.scale);
  instance.position = position;
  instance.rotation = rotation;
  instance.scale = scale;
  instance.templateName = name;
  if (ObjectTemplate* found = objects.LookupByName(name)) found->Commit(objects);
  instance.UpdateCollision(objects);
  return changed;
}

// ---- Forest planter ----

ForestPlanterForm ForestPlanterForm::Of(const EditorScene& scene) {
  ForestPlanterForm form;
  for (std::size_t i = 0; i < form.templates.size(); ++i) {
    form.templates[i] = scene.planterTemplates[i];
    form.weights[i] = std::to_string(scene.planterWeights[i]);
  }
  form.number = std::to_string(scene.PlanterNumber);
  form.depth = FormatFixed(scene.PlanterDepth, 3);
  form.spread = FormatFixed(scene.PlanterSpread, 3);
  return form;
}

sys::Status ApplyForestPlanter(const ForestPlanterForm& form, EditorScene& scene) {
  std::array<std::int32_t, 5> weights{};
  for (std::size_t i = 0; i < weights.size(); ++i) {
    const std::string field = "The weight of template " + std::to_string(i + 1);
    if (!ParseInteger(form.weights[i], weights[i])) {
      return sys::Fail(field + " is not a whole number: \"" + form.weights[i] + "\".");
    }
    if (weights[i] < 0) return sys::Fail(field + " cannot be below 0.");
  }
  std::int32_t number = 0;
  if (!ParseInteger(form.number, number) || number < 0 || number > kMaxPlanterTrees) {
    return sys::Fail("Trees per planting must be a whole number from 0 to " +
                     std::to_string(kMaxPlanterTrees) + ": \"" + form.number + "\".");
  }
  float depth = 0.0f;
  if (!ParseDecimal(form.depth, depth)) {
    return sys::Fail("Ground depth is not a number: \"" + form.depth + "\".");
  }
  float spread = 0.0f;
  if (!ParseDecimal(form.spread, spread) || spread < 0.0f || spread > kMaxPlanterSpread) {
    return sys::Fail("Spread range must be a number from 0 to " +
                     FormatFixed(kMaxPlanterSpread, 0) + ": \"" + form.spread + "\".");
  }
  for (std::size_t i = 0; i < weights.size(); ++i) {
    scene.planterTemplates[i] = sys::ToLowerAscii(Trim(form.templates[i]));
    scene.planterWeights[i] = weights[i];
  }
  scene.PlanterNumber = number;
  scene.PlanterDepth = depth;
  scene.PlanterSpread = spread;
  return {};
}
