// The object tool bar's dialog commands on the main frame: Create static object, Forest planter
// and Object properties, with scripted dialogs.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/frame/CommandIds.h"
#include "objects/ConquestManager.h"
#include "objects/ObjectManager.h"
#include "tests/app/frame/FrameFixture.h"

namespace {

using namespace command;

// Runs every test in object mode, with dialogs answered by the scripted ui. An answer has to be
// set before the click, because the command runs its dialog to the end within the trigger call.
class ObjectCommandsTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    frame->OnCommand(ModeObject);
  }
  // Objects and control points added by a test are removed here. The conquest manager is reached
  // through a free function and not through the frame, so it is emptied separately.
  void TearDown() override {
    Objects().DeleteAll();
    GetConquestManager().ClearConquest();
  }
  EditorScene& Scene() { return *frame->scene; }
  ObjectManager& Objects() { return *Scene().objectManager; }
  void Click(int id) { frame->ToolButton(id)->trigger(); }
  // The manager's list owns the object. The returned pointer stays valid when more are added,
  // since a growing vector moves only the unique_ptrs, and it ends when the object is deleted.
  ObjectInstance* AddStatic(const std::string& name) {
    Objects().staticObjects.push_back(std::make_unique<ObjectInstance>());
    Objects().staticObjects.back()->templateName = name;
    return Objects().staticObjects.back().get();
  }
};

TEST_F(ObjectCommandsTest, CreateStaticObjectArmsTheChosenTemplateAlone) {
  EditorScene& s = Scene();
  // A soldier spawn and a forest are armed first, so the checks below prove that choosing a static
  // template really clears them.
  s.pendingSoldierSpawn = std::make_unique<SoldierSpawnTemplate>();
  s.pendingForest = 1;
  ui.AnswerObjectTemplate("house");
  Click(CreateStaticObject);
  ASSERT_EQ(ui.templateRequests.size(), 1u);
  const AddObjectOptions& asked = ui.templateRequests[0];
  EXPECT_TRUE(asked.showPlayerControlled && asked.showStatic && asked.onlyFromList);
  EXPECT_EQ(asked.settings, &s.editorConfig);
  EXPECT_EQ(s.pendingTemplate, "house");
  EXPECT_EQ(s.pendingSoldierSpawn, nullptr) << "arming one kind disarms the others";
  EXPECT_EQ(s.pendingForest, 0);
  EXPECT_EQ(s.ignoreNextClick, 1);
  EXPECT_EQ(s.modalDialogOpen, 0);
  EXPECT_EQ(s.dirty, 0);

  // An empty optional plays Cancel. "house" is still armed from the first round, so the empty name
  // shows that it was dropped.
  ui.AnswerObjectTemplate(std::nullopt);
  Click(CreateStaticObject);
  EXPECT_TRUE(s.pendingTemplate.empty()) << "Cancel leaves no template armed";
}

TEST_F(ObjectCommandsTest, ForestPlanterArmsPlantingOnOk) {
  EditorScene& s = Scene();
  s.pendingTemplate = "house";
  // Recorded inside the answer, because the modal flag is up only while the dialog runs and is
  // down again once Click returns.
  bool modal = false;
  ui.AnswerForestPlanter([&](ForestPlanterForm& form) {
    modal = s.modalDialogOpen != 0;
    // Makes the one-character text "3", which is stored as the number 3. "Pine" is likewise stored
    // in lower case.
    form.number.assign(1, '3');
    form.templates[0] = std::string("Pine");
  });
  Click(ForestPlanter);
  EXPECT_TRUE(modal) << "the view is drawn behind the dialog";
  EXPECT_EQ(s.pendingForest, 1);
  EXPECT_TRUE(s.pendingTemplate.empty());
  EXPECT_EQ(s.PlanterNumber, 3);
  EXPECT_EQ(s.planterTemplates[0], "pine");
  EXPECT_EQ(s.dialogJustClosed, 1);

  ui.AnswerForestPlanter(nullptr);  // cancelled
  // Planting was armed by the round before, so 0 here means that Cancel disarms it and does not
  // just leave things as they were.
  Click(ForestPlanter);
  EXPECT_EQ(s.pendingForest, 0);
  // OK with a negative spread: the form is refused with a message, and planting stays disarmed.
  ui.AnswerForestPlanter([](ForestPlanterForm& form) { form.spread = std::string("-4"); });
  Click(ForestPlanter);
  EXPECT_EQ(s.pendingForest, 0) << "a refused form arms nothing";
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_EQ(ui.shown.back().caption, "Forest planter");
}

TEST_F(ObjectCommandsTest, ObjectPropertiesEditsOneStaticObjectAndMarksAChange) {
  EditorScene& s = Scene();
  ObjectInstance* house = AddStatic("house");
  ObjectInstance* rock = AddStatic("rock");

  // The command needs exactly one selected object. Zero and two are the nearest counts on either
  // side, and neither may open a dialog.
  const struct {
    const char* what;
    std::vector<ObjectInstance*> selection;
    bool opens;
  } noDialog[] = {{"nothing selected", {}, false}, {"two selected", {house, rock}, false}};
  for (const auto& c : noDialog) {
    Objects().selection = c.selection;
    Click(ObjectProperties);
    EXPECT_TRUE(ui.dialogs.empty()) << c.what;
  }
  // The single selected object is now a control point owned by the conquest manager, so the count
  // is right and only its kind keeps the dialog shut.
  GetConquestManager().controlPoints.push_back(std::make_unique<ObjectInstance>());
  GetConquestManager().controlPoints.back()->isControlPoint = true;
  Objects().selection = {GetConquestManager().controlPoints.back().get()};
  Click(ObjectProperties);
  EXPECT_TRUE(ui.dialogs.empty()) << "a control point's dialog is its own";

  Objects().selection = {house};
  s.pendingTemplate = "rock";
  ui.AnswerObjectProperties([](ObjectPropertiesForm&) {});  // OK, nothing changed
  // Goes through the menu entry, while the other cases use the tool button, so both routes to the
  // dialog are covered.
  frame->MenuAction(EditProperties)->trigger();
  EXPECT_EQ(ui.dialogs, std::vector<std::string>{"objectProperties"});
  EXPECT_EQ(s.dirty, 0);
  EXPECT_TRUE(s.pendingTemplate.empty()) << "whatever was armed is disarmed";
  EXPECT_EQ(s.ignoreNextClick, 1);
  EXPECT_EQ(s.dialogJustClosed, 1);

  // Unlike the OK before it, this one alters a field: "12" becomes x = 12.0, and only then is the
  // scene marked dirty.
  ui.AnswerObjectProperties([](ObjectPropertiesForm& form) { form.position[0] = "12"; });
  Click(ObjectProperties);
  EXPECT_EQ(house->position.x, 12.0f);
  EXPECT_EQ(s.dirty, 1);
}

}  // namespace
