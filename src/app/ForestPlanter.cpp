// The forest planter: a group of trees around a clicked point, spread on a growing radius.

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "app/EditorScene.h"
#include "objects/ObjectManager.h"
#include "platform/math/Vector.h"
#include "platform/system/Ascii.h"
#include "platform/system/CRand.h"
#include "platform/system/Log.h"
#include "platform/system/Numbers.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kRandScale = 1.0f / 32768.0f;
// Spreads up to this are searched through a grid of cells; wider ones accept few trees, which a
// plain scan compares quickly.
constexpr float kGridSpreadLimit = 1.0e6f;

// The offsets accepted so far, with a grid of square cells at least as wide as the spread, so
// that a candidate is compared with the offsets of the 3 x 3 cells around it only: every offset
// within the spread lies there. The answers are those of a comparison with every offset.
class AcceptedOffsets {
 public:
  explicit AcceptedOffsets(float spread) : spreadSquared_(spread * spread) {
    const float width = std::fabs(spread);
    useGrid_ = std::isfinite(width) && width <= kGridSpreadLimit;
    // A little wider than the spread, so rounding at a cell's edge cannot hide a neighbour.
    cell_ = useGrid_ ? std::max(width * 1.001f, 1.0f) : 1.0f;
  }

  // Whether `p` is farther than the spread from every accepted offset; accepted ones are kept.
  bool TryAccept(math::Vec2 p) {
    const std::int64_t cx = Cell(p.x);
    const std::int64_t cz = Cell(p.y);
    if (useGrid_) {
      for (std::int64_t i = cx - 1; i <= cx + 1; ++i) {
        for (std::int64_t j = cz - 1; j <= cz + 1; ++j) {
          auto found = cells_.find(Key(i, j));
          if (found == cells_.end()) continue;
          for (std::uint32_t index : found->second) {
            if (TooClose(p, offsets[index])) return false;
          }
        }
      }
      cells_[Key(cx, cz)].push_back(static_cast<std::uint32_t>(offsets.size()));
    } else {
      for (const math::Vec2& other : offsets) {
        if (TooClose(p, other)) return false;
      }
    }
    offsets.push_back(p);
    return true;
  }

  std::vector<math::Vec2> offsets;  // in the order of acceptance

 private:
  bool TooClose(math::Vec2 a, math::Vec2 b) const {
    const float dx = a.x - b.x;
    const float dz = a.y - b.y;
    return dx * dx + dz * dz <= spreadSquared_;
  }
  std::int64_t Cell(float v) const {
    return useGrid_ ? static_cast<std::int64_t>(std::floor(v / cell_)) : 0;
  }
  static std::int64_t Key(std::int64_t i, std::int64_t j) { return (i << 32) ^ (j & 0xFFFFFFFF); }

  float spreadSquared_;
  bool useGrid_ = false;
  float cell_ = 1.0f;
  std::unordered_map<std::int64_t, std::vector<std::uint32_t>> cells_;
};

void AppendLine(std::string& block, std::string_view label, float value) {
  block += label;
  block += sys::FormatNumber(static_cast<double>(value));
  block += '\n';
}

}  // namespace

void EditorScene::PlantForest(float x, float z) {
  const std::int32_t count = PlanterNumber;
  const float spread = PlanterSpread;
  const float depth = PlanterDepth;

  // The planting's log lines go out as one block: thousands of lines flushed one by one would
  // take longer than the planting.
  std::string log;
  log += "PlanterNumber=" + std::to_string(count) + '\n';
  AppendLine(log, "PlanterSpread=", spread);
  AppendLine(log, "PlanterDepth=", depth);

  // Places on a growing radius, each farther than the spread from those before it. The first
  // candidate, at radius 0, is the clicked point itself.
  AcceptedOffsets accepted(spread);
  if (count > 0) accepted.offsets.reserve(static_cast<std::size_t>(count));
  float r = 0.0f;
  std::int64_t candidates = 0;
  while (static_cast<std::int64_t>(accepted.offsets.size()) < count &&
         candidates < kMaxPlanterCandidates) {
    ++candidates;
    const float angle = static_cast<float>(sys::Rand()) * kRandScale * kTwoPi;
    const math::Vec2 offset{std::cos(angle) * r, std::sin(angle) * r};
    accepted.TryAccept(offset);
    r = r + 0.1f;
  }
  const std::vector<math::Vec2>& offsets = accepted.offsets;

  std::int64_t total = 0;
  for (std::int32_t weight : planterWeights) total += weight;

  if (objectManager == nullptr) {
    GetLog().Block(log);
    return;
  }
  ObjectManager& objects = *objectManager;
  objects.selection.clear();
  const int width = heightmap.Width();
  const float worldSize = static_cast<float>(levelConfig.worldSize);
  const float k = worldSize > 0.0f ? static_cast<float>(width) / worldSize : 0.0f;
  std::int32_t planted = 0;
  for (const math::Vec2& offset : offsets) {
    const math::Vec3 position{x + offset.x, 0.0f, z + offset.y};
    const float ground = static_cast<float>(
        sys::TruncateToInt32(heightmap.HeightAt(position.x * k, position.z * k)));
    AppendLine(log, "OI->Position.x=", position.x);
    AppendLine(log, "OI->Position.z=", position.z);
    const float y = ground - depth;
    AppendLine(log, "OI->Position.y=", y);
    const float yaw = static_cast<float>(sys::Rand()) * kRandScale * kTwoPi;
    const float pick = static_cast<float>(sys::Rand()) * kRandScale * static_cast<float>(total);

    // The first template whose running sum of weights passes the pick; a pick of 0 takes the
    // first whatever the weights. Weights that add up below 0 give a pick below 0, which draws
    // no template (the first running sum would pass it by accident).
    const std::string* name = nullptr;
    if (pick == 0.0f) {
      name = &planterTemplates[0];
    } else if (pick > 0.0f) {
      std::int64_t running = 0;
      for (std::size_t slot = 0; slot < planterTemplates.size(); ++slot) {
        running += planterWeights[slot];
        if (static_cast<float>(running) > pick) {
          name = &planterTemplates[slot];
          break;
        }
      }
    }
    // A tree without a template name would be an object nobody can tell what it is.
    if (name == nullptr || name->empty()) continue;

    auto tree = std::make_unique<ObjectInstance>();
    tree->position = {position.x, y, position.z};
    tree->rotation = {yaw, 0.0f, 0.0f};
    tree->templateName = sys::ToLowerAscii(*name);
    if (ObjectTemplate* found = objects.LookupByName(tree->templateName)) found->Commit(objects);
    tree->UpdateCollision(objects);
    objects.selection.push_back(tree.get());
    objects.staticObjects.push_back(std::move(tree));
    ++planted;
  }
  if (static_cast<std::int64_t>(offsets.size()) < count) {
    log += "Forest planter gave up after " + std::to_string(candidates) +
           " places: " + std::to_string(planted) + " of " + std::to_string(count) +
           " trees planted\n";
  }
  GetLog().Block(log);
  if (planted > 0) dirty = 1;
}
