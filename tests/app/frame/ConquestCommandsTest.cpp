// The object tool bar's Conquest commands on the main frame, with scripted dialogs: what each
// arms or keeps armed, Object properties on the three Conquest kinds, and a level's Conquest
// objects placed, bound, saved and read again.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "app/frame/CommandIds.h"
#include "objects/ConquestManager.h"
#include "objects/ObjectManager.h"
#include "tests/app/frame/FrameFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace command;

// Ends in a slash, as does the folder path the save test builds for SaveConquest and LoadConquest.
const std::string kFixtureLevel = std::string(MORVANTA_FIXTURES) + "/conquest/level/Conquest/";

// Triggers real tool buttons on a frame already in object mode, with the dialogs replaced by
// scripted answers. A test queues an answer on ui before clicking; a dialog that finds no queued
// answer comes back as cancelled, so a bare Click is how these tests press Cancel. Each answer
// serves one dialog and must be queued again for the next.
class ConquestCommandsTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    frame->OnCommand(ModeObject);
  }
  void TearDown() override {
    Objects().DeleteAll();
    Conquest().ClearConquest();
  }
  EditorScene& Scene() { return *frame->scene; }
  ObjectManager& Objects() { return *Scene().objectManager; }
  ConquestManager& Conquest() { return *Objects().conquest; }
  void Click(int id) { frame->ToolButton(id)->trigger(); }

  // A left click on the ground at world (x, z), as the view's passes see it.
  void Place(float x, float z) {
    // The ray points straight down, so it meets the ground at the given x and z whatever the
    // height there.
    EditorScene::CursorPick pick;
    pick.rayOrigin = {x, 5000.0f, z};
    pick.rayDirection = {0.0f, -1.0f, 0.0f};
    for (std::uint8_t down : {1, 0}) {
      // The previous state is copied before the new one is set, so the first pass sees the button
      // go from 0 to 1 and the second from 1 to 0. Ending released lets the next Place start with
      // a fresh press.
      Scene().mouseButtonsPrev = Scene().mouseButtons;
      Scene().mouseButtons = {down, 0, 0};
      Scene().keysPrev = Scene().keys;
      Scene().UpdateObjectMode(16, pick);
    }
  }
  // Gathers the text of every Conquest file, so one comparison shows whether anything that would
  // be saved has changed. It reads through GetConquestManager() while the tests load through
  // Conquest(), so both must reach the same manager.
  std::array<std::string, kConquestFileCount> Texts() const {
    std::array<std::string, kConquestFileCount> texts;
    for (int i = 0; i < kConquestFileCount; ++i) {
      texts[static_cast<std::size_t>(i)] =
          GetConquestManager().ConquestText(static_cast<ConquestFile>(i));
    }
    return texts;
  }
  // Returns the first instance whose template name matches exactly, case included; the list keeps
  // ownership. A miss is recorded with ADD_FAILURE because gtest's fatal assertions need a void
  // function, so the caller still gets null and has to check before using it.
  ObjectInstance* Find(InstanceList& list, const std::string& name) {
    for (auto& instance : list) {
      if (instance->templateName == name) return instance.get();
    }
    ADD_FAILURE() << name;
    return nullptr;
  }
};

TEST_F(ConquestCommandsTest, CreateControlPointArmsTheNewTemplateAlone) {
  EditorScene& s = Scene();
  // A template and a forest are armed by hand first, to show that the new control point replaces
  // them both.
  s.pendingTemplate = "house";
  s.pendingForest = 1;
  bool modal = false;
  // The answer runs while the dialog counts as open, which is the one moment to see
  // modalDialogOpen set; it is back to 0 once Click returns.
  ui.AnswerControlPoint([&](ControlPointForm& form) {
    modal = s.modalDialogOpen != 0;
    form.name = "Ford";
  });
  Click(CreateControlPoint);
  EXPECT_EQ(ui.dialogs, std::vector<std::string>{"controlPoint"});
  EXPECT_TRUE(modal);
  EXPECT_EQ(s.modalDialogOpen, 0);
  ASSERT_NE(s.pendingControlPoint, nullptr);
  EXPECT_EQ(s.pendingControlPoint->name, "FordTemplate");
  EXPECT_TRUE(s.pendingTemplate.empty());
  EXPECT_EQ(s.pendingForest, 0);
  EXPECT_EQ(s.ignoreNextClick, 1);
  EXPECT_EQ(s.dirty, 0) << "placing marks the level, arming does not";

  // Cancel drops the control point armed above, unlike the spawner and soldier spawn commands,
  // which keep theirs.
  Click(CreateControlPoint);  // cancelled
  EXPECT_EQ(s.pendingControlPoint, nullptr);
}

TEST_F(ConquestCommandsTest, CancelKeepsAnArmedSpawnerOrSoldierSpawn) {
  EditorScene& s = Scene();
  s.pendingSpawner = std::make_unique<ObjectInstance>();
  // Kept to compare identity: the same address means the armed object was left alone, not rebuilt
  // with equal values. It is not dereferenced, since the last spawner command replaces the object.
  ObjectInstance* armed = s.pendingSpawner.get();

  Click(CreateObjectSpawner);  // the selection cancelled: the command ends there
  EXPECT_EQ(ui.dialogs, std::vector<std::string>{"spawnerSelection"});
  EXPECT_EQ(s.pendingSpawner.get(), armed);
  // Answering the selection alone gets the command as far as its second dialog, which is then
  // cancelled.
  ui.AnswerSpawnerSelection("tanks");
  Click(CreateObjectSpawner);  // the instance dialog cancelled
  EXPECT_EQ(ui.dialogs.back(), "objectSpawner");
  EXPECT_EQ(s.pendingSpawner.get(), armed);

  ui.AnswerSpawnerSelection("tanks");
  // The form already carries the template picked in the selection. Leaving the owner as it is
  // gives the nearest control point, checked below through osId.
  ui.AnswerObjectSpawner([](ObjectSpawnerForm& form) {
    EXPECT_EQ(form.templateName, "tanks");
    EXPECT_EQ(form.owner, SpawnerOwner::ControlPoint);
  });
  Click(CreateObjectSpawner);
  ASSERT_NE(s.pendingSpawner, nullptr);
  EXPECT_NE(s.pendingSpawner.get(), armed) << "replaced, and the old one freed";
  EXPECT_EQ(s.pendingSpawner->templateName, "tanks");
  EXPECT_EQ(s.pendingSpawner->osId, kNearestControlPointId);
  EXPECT_EQ(s.ignoreNextClick, 1);

  s.pendingSoldierSpawn = std::make_unique<SoldierSpawnTemplate>();
  SoldierSpawnTemplate* spawn = s.pendingSoldierSpawn.get();
  // The spawner is still armed from the step above, so this click also shows that it is disarmed
  // even though the soldier spawn dialog is cancelled.
  Click(CreateSoldierSpawn);
  EXPECT_EQ(s.pendingSoldierSpawn.get(), spawn) << "Cancel keeps it";
  EXPECT_EQ(s.pendingSpawner, nullptr) << "the soldier spawn command disarmed the spawner";
  ui.AnswerSoldierSpawn([](SoldierSpawnForm&) {});
  Click(CreateSoldierSpawn);
  ASSERT_NE(s.pendingSoldierSpawn, nullptr);
  EXPECT_EQ(s.pendingSoldierSpawn->name, "UnnamedSpawn");
  EXPECT_EQ(s.pendingSoldierSpawn->group, kNearestControlPointId);
}

TEST_F(ConquestCommandsTest, PropertiesOpenEachKindsDialogOrNameAMissingTemplate) {
  EditorScene& s = Scene();
  Conquest().LoadConquest(kFixtureLevel);
  // Taken before any dialog opens, as the reference for the comparison after the OK round.
  const std::array<std::string, kConquestFileCount> loaded = Texts();

  const struct {
    const char* what;
    InstanceList* list;
    const char* name;
    const char* dialog;
  } kinds[] = {{"control point", &Conquest().controlPoints, "hilltemplate", "controlPoint"},
               {"object spawner", &Conquest().objectSpawners, "tankspawner", "objectSpawner"},
               {"soldier spawn", &Conquest().soldierSpawns, "hillspawn1", "soldierSpawn"}};
  for (const auto& kind : kinds) {
    Objects().selection = {Find(*kind.list, kind.name)};
    ui.dialogs.clear();
    // Armed anew for each kind, because the command clears it even when its dialog is cancelled.
    s.pendingTemplate = "house";
    Click(ObjectProperties);  // cancelled
    EXPECT_EQ(ui.dialogs, std::vector<std::string>{kind.dialog}) << kind.what;
    EXPECT_TRUE(s.pendingTemplate.empty()) << kind.what;
    EXPECT_EQ(s.dirty, 0) << kind.what;
    EXPECT_EQ(s.ignoreNextClick, 1);
    EXPECT_EQ(s.dialogJustClosed, 1);
  }
  // OK with nothing changed: every file would be written as before.
  ui.AnswerControlPoint([](ControlPointForm&) {});
  // An empty answer means OK with the form untouched. One is queued per kind, as each is used up
  // by one dialog.
  ui.AnswerObjectSpawner([](ObjectSpawnerForm&) {});
  ui.AnswerSoldierSpawn([](SoldierSpawnForm&) {});
  for (const auto& kind : kinds) {
    Objects().selection = {Find(*kind.list, kind.name)};
    // Reset each time, so that every kind has to mark the level itself.
    s.dirty = 0;
    Click(ObjectProperties);
    EXPECT_EQ(s.dirty, 1) << kind.what << ": OK marks the level changed";
  }
  EXPECT_EQ(Texts(), loaded);

  // The fixture's "missingtemplate" control point has no template: no dialog, a message.
  Objects().selection = {Find(Conquest().controlPoints, "missingtemplate")};
  // The loops above left a dialog entry and a set dirty flag; both are cleared so the checks below
  // speak for this click alone.
  ui.dialogs.clear();
  s.dirty = 0;
  Click(ObjectProperties);
  EXPECT_TRUE(ui.dialogs.empty());
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_NE(ui.shown.back().text.find("\"missingtemplate\""), std::string::npos)
      << ui.shown.back().text;
  EXPECT_EQ(s.dirty, 0);
}

TEST_F(ConquestCommandsTest, PlacedObjectsAreBoundAsPlacedAfterASaveAndALoad) {
  EditorScene& s = Scene();
  Conquest().LoadConquest(kFixtureLevel);

  ui.AnswerControlPoint([](ControlPointForm& form) { form.name = "Bridge"; });
  Click(CreateControlPoint);
  // The point goes down first so that the two "(Nearest)" objects have it to bind to. They land 5
  // and 10 units away along the axes, about 11.2 in all, and the test relies on no fixture point
  // being closer.
  Place(200, 200);
  ASSERT_EQ(s.dirty, 1);
  ObjectInstance* point = Find(Conquest().controlPoints, "BridgeTemplate");
  ASSERT_NE(point, nullptr);
  // Refers to a template held by the manager, so it must not be used after ClearConquest; the
  // loaded one is looked up again as read.
  const ControlPointTemplate& bridge = *Conquest().FindControlPointTemplate("BridgeTemplate");
  EXPECT_EQ(bridge.objectSpawnerId, 8) << "one past the fixture's largest id, 7";

  ui.AnswerSpawnerSelection("tankspawner");
  ui.AnswerObjectSpawner([](ObjectSpawnerForm&) {});  // "(Nearest)"
  Click(CreateObjectSpawner);
  Place(205, 210);
  ui.AnswerSoldierSpawn([](SoldierSpawnForm& form) { form.name = "BridgeSpawn"; });
  Click(CreateSoldierSpawn);
  Place(195, 190);
  EXPECT_FALSE(s.PlacementArmed());

  TempDir folder;
  const std::string saved = folder.path().string() + "/";
  ASSERT_TRUE(Conquest().SaveConquest(saved));
  // The selection holds plain pointers to instances the Conquest lists own, so it is emptied
  // before those are cleared.
  Objects().selection.clear();
  Conquest().ClearConquest();
  Conquest().LoadConquest(saved);

  // After loading, template names are looked up in lower case, and the soldier spawn typed as
  // "BridgeSpawn" reads back as "bridgespawn". The shown name keeps its capital.
  const ControlPointTemplate* read = Conquest().FindControlPointTemplate("bridgetemplate");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->controlPointName, "Bridge");
  // The spawner placed last is expected last again, so saving and loading must keep the order.
  const ObjectInstance& spawner = *Conquest().objectSpawners.back();
  EXPECT_EQ(spawner.templateName, "tankspawner");
  EXPECT_EQ(spawner.osId, read->objectSpawnerId) << "bound to the nearest control point";
  const SoldierSpawnTemplate* spawn = Conquest().FindSoldierSpawnTemplate("bridgespawn");
  ASSERT_NE(spawn, nullptr);
  // Spawners bind through objectSpawnerId and soldier spawns through spawnGroupId, two separate
  // ids of the same control point.
  EXPECT_EQ(spawn->group, read->spawnGroupId);
  EXPECT_EQ(Conquest().soldierSpawns.back()->templateName, "bridgespawn");
}

}  // namespace
