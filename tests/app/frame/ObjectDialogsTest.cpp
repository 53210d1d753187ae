// The object dialogs offscreen, driven through their controls: "Add object" (the list, its
// filter a moment after typing, the boxes, OK), "Object properties" and "Forest planter".

#include "app/frame/ObjectDialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "app/EditorScene.h"
#include "app/Ui.h"
#include "config/EditorConfig.h"
#include "objects/render/ObjectRenderer.h"
#include "tests/objects/ObjectsTestSupport.h"

namespace {

// Builds each dialog on the stack without a parent and drives it by the object names of its
// controls. Nested dialogs and messages go to the scripted ui, so nothing waits for a user.
class ObjectDialogsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Three of the templates count as static objects and only the tank as player controlled. The
    // expected lists in the tests follow from that split.
    auto lines = LinesOf(
        {"ObjectTemplate.create SimpleObject rock_big", "ObjectTemplate.create Bundle rock_pile",
         "ObjectTemplate.create PlayerControlObject tank", "ObjectTemplate.create LodObject pine"});
    fresh.objects.ReadTemplateLines(lines);
    // The scene only points at the fixture's manager, which stays the owner.
    scene.objectManager = &fresh.objects;
  }

  template <class T>
  static T* Child(QObject& dialog, const char* name) {
    T* child = dialog.findChild<T*>(name);
    // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
    // function that returns a pointer. A wrong name is reported just before the caller uses the
    // null.
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  // Returns the texts in row order, so comparing with a vector checks the sorting as well as the
  // contents.
  static std::vector<std::string> Listed(AddObjectDialog& dialog) {
    std::vector<std::string> names;
    auto* list = Child<QListWidget>(dialog, "templates");
    for (int i = 0; i < list->count(); ++i) names.push_back(list->item(i)->text().toStdString());
    return names;
  }
  static void Click(QObject& dialog, const char* name) {
    Child<QPushButton>(dialog, name)->click();
  }
  static void Type(QObject& dialog, const char* name, const char* text) {
    Child<QLineEdit>(dialog, name)->setText(text);
  }
  static std::string Text(QObject& dialog, const char* name) {
    return Child<QLineEdit>(dialog, name)->text().toStdString();
  }

  // Declaration order matters from here on: the mesh renderer is built from fresh, the object
  // renderer from both, and scopedUi from ui. Members are destroyed in reverse, so the users go
  // before what they use.
  FreshObjects fresh;
  MeshRenderer meshes{fresh.meshes};
  ObjectRenderer renderer{fresh.objects, meshes};
  EditorScene scene;
  ScriptedUi ui;
  ScopedUi scopedUi{ui};
};

TEST_F(ObjectDialogsTest, AddObjectListsTheCheckedKindsAndFiltersAMomentAfterTyping) {
  // No settings are given, which is why the list box below is disabled and every template of the
  // ticked kinds appears.
  AddObjectOptions options;
  options.showPlayerControlled = true;
  options.showStatic = true;
  AddObjectDialog dialog(fresh.objects, options, nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Add object");
  EXPECT_EQ(Child<QCheckBox>(dialog, "showPlayerControlled")->text(),
            "Show player controled object");
  EXPECT_EQ(Child<QCheckBox>(dialog, "showStatic")->text(), "Show static objects");
  auto* fromList = Child<QCheckBox>(dialog, "onlyFromList");
  EXPECT_EQ(fromList->text(), "Show only templates from list");
  EXPECT_FALSE(fromList->isEnabled()) << "no settings, no list";
  EXPECT_FALSE(Child<QPushButton>(dialog, "ok")->isEnabled());
  EXPECT_EQ(Listed(dialog), (std::vector<std::string>{"pine", "rock_big", "rock_pile", "tank"}));
  EXPECT_FALSE(Child<QListWidget>(dialog, "templates")->item(0)->icon().isNull());

  // Typing waits for the keys to stop: the list refills when the one-shot timer fires.
  auto* timer = Child<QTimer>(dialog, "refillTimer");
  Type(dialog, "search", "rock");
  EXPECT_EQ(Listed(dialog).size(), 4u) << "not yet";
  EXPECT_TRUE(timer->isActive());
  EXPECT_TRUE(timer->isSingleShot());
  EXPECT_EQ(timer->interval(), 750);
  // Emits the signal directly instead of waiting 750 ms. The refill runs before the call returns,
  // so the list can be read on the next line.
  ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
  EXPECT_EQ(Listed(dialog), (std::vector<std::string>{"rock_big", "rock_pile"}));

  // A box refills at once.
  Child<QCheckBox>(dialog, "showStatic")->click();
  EXPECT_TRUE(Listed(dialog).empty()) << "no player-controlled rock";
  Type(dialog, "search", "");
  ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
  EXPECT_EQ(Listed(dialog), std::vector<std::string>{"tank"});
  Type(dialog, "search", "TANK");
  ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
  EXPECT_TRUE(Listed(dialog).empty()) << "names are lower-case, and case counts";
}

TEST_F(ObjectDialogsTest, AddObjectTakesTheSelectedNameOnOkOrADoubleClick) {
  EditorConfig settings;
  // Two of the four templates are put on the settings' list, so with all three boxes ticked
  // rock_big and rock_pile drop out.
  settings.templateList["tank"] = "include";
  settings.templateList["pine"] = "include";
  AddObjectOptions options{true, true, true, &settings};
  AddObjectDialog dialog(fresh.objects, options, nullptr);
  EXPECT_TRUE(Child<QCheckBox>(dialog, "onlyFromList")->isEnabled());
  EXPECT_EQ(Listed(dialog), (std::vector<std::string>{"pine", "tank"}));

  // The button is disabled while nothing is selected, and Qt ignores click() on a disabled button.
  Click(dialog, "ok");
  // The class has its own member named result, which hides QDialog's function, hence the qualified
  // call. Rejected is also the value a dialog starts with, so here it only means not accepted.
  EXPECT_EQ(dialog.QDialog::result(), QDialog::Rejected) << "OK with nothing selected stays open";
  EXPECT_TRUE(dialog.result.empty());

  auto* list = Child<QListWidget>(dialog, "templates");
  list->setCurrentRow(1);
  EXPECT_TRUE(Child<QPushButton>(dialog, "ok")->isEnabled());
  list->clearSelection();
  EXPECT_FALSE(Child<QPushButton>(dialog, "ok")->isEnabled());
  // Row 1 is "tank" in the sorted list of pine and tank. It has to be selected again, because
  // clearSelection dropped it.
  list->setCurrentRow(1);
  // Emitting the signal stands in for a real double click, which would need the mouse position of
  // the item.
  emit list->itemDoubleClicked(list->item(1));
  EXPECT_EQ(dialog.QDialog::result(), QDialog::Accepted);
  EXPECT_EQ(dialog.result, "tank");

  // Unticking refills the list even after the dialog was accepted, and all four templates come
  // back.
  Child<QCheckBox>(dialog, "onlyFromList")->click();
  EXPECT_EQ(Listed(dialog).size(), 4u) << "unchecked: every template of the kinds shown";
}

TEST_F(ObjectDialogsTest, PropertiesShowDegreesAndStoreRadians) {
  ObjectInstance object;
  object.templateName = "tank";
  object.position = {10, 20, 30};
  // Half of pi in radians, which the field must show as 90.0000.
  object.rotation = {1.5707964f, 0, 0};
  ObjectPropertiesDialog dialog(scene, object, nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Object properties");
  EXPECT_EQ(Text(dialog, "template"), "tank");
  EXPECT_EQ(Text(dialog, "rotation0"), "90.0000");
  EXPECT_EQ(Text(dialog, "position2"), "30.0000");
  EXPECT_EQ(Text(dialog, "scale1"), "1.0000");

  // Select... chooses among the static objects, from the settings' list.
  ui.AnswerObjectTemplate("rock_pile");
  Click(dialog, "select");
  ASSERT_EQ(ui.templateRequests.size(), 1u);
  EXPECT_FALSE(ui.templateRequests[0].showPlayerControlled);
  EXPECT_TRUE(ui.templateRequests[0].showStatic && ui.templateRequests[0].onlyFromList);
  EXPECT_EQ(ui.templateRequests[0].settings, &scene.editorConfig);
  EXPECT_EQ(Text(dialog, "template"), "rock_pile");

  // A field that is not a number is named, and nothing changes.
  Type(dialog, "rotation0", "45");
  Type(dialog, "position1", "twenty");
  Click(dialog, "ok");
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Object properties");
  EXPECT_NE(ui.shown[0].text.find("Position Y"), std::string::npos) << ui.shown[0].text;
  EXPECT_EQ(dialog.result(), QDialog::Rejected) << "still open";
  EXPECT_EQ(object.rotation.x, 1.5707964f);

  Type(dialog, "position1", "21.5");
  // Spaces at both ends and capitals are typed on purpose: the name must be stored as "rock_pile".
  Type(dialog, "template", " Rock_Pile ");
  Click(dialog, "ok");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(dialog.changed);
  // The 45 typed before the refused OK is still in its box, and 45 degrees is pi / 4 = 0.7853982
  // radians. The comparison allows for rounding in the conversion.
  EXPECT_FLOAT_EQ(object.rotation.x, 0.7853982f);
  EXPECT_EQ(object.position.y, 21.5f);
  EXPECT_EQ(object.templateName, "rock_pile");
  EXPECT_FALSE(object.collisionVertices.empty()) << "collision rebuilt";
}

TEST_F(ObjectDialogsTest, PlanterShowsItsSettingsAndStoresThemLowerCased) {
  // The controls count from 1 and the arrays from 0: "template1" shows element 0, and "template4"
  // is stored in element 3.
  scene.planterTemplates = {"eu_pine", "", "", "", ""};
  scene.planterWeights = {20, 20, 20, 20, 20};
  scene.PlanterDepth = 0.5f;
  ForestPlanterDialog dialog(scene, nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Forest planter");
  EXPECT_EQ(Text(dialog, "template1"), "eu_pine");
  EXPECT_EQ(Text(dialog, "weight3"), "20");
  // Number and spread are not set by this test, so 25 and 5.000 are the values a new scene starts
  // with.
  EXPECT_EQ(Text(dialog, "number"), "25");
  EXPECT_EQ(Text(dialog, "depth"), "0.500");
  EXPECT_EQ(Text(dialog, "spread"), "5.000");

  ui.AnswerObjectTemplate("rock_big");
  Click(dialog, "select4");
  EXPECT_EQ(Text(dialog, "template4"), "rock_big");

  // The bad number comes with a good template name, to show that one refused field keeps the whole
  // form from being stored.
  Type(dialog, "number", "many");
  Type(dialog, "template2", "EU_Oak");
  Click(dialog, "ok");
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_NE(ui.shown[0].text.find("Trees per planting"), std::string::npos);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(scene.planterTemplates[1], "") << "nothing stored";

  // Only the number is corrected. The other boxes kept their text, so this OK also stores "EU_Oak"
  // in lower case and the chosen "rock_big".
  Type(dialog, "number", "40");
  Click(dialog, "ok");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(scene.planterTemplates[1], "eu_oak");
  EXPECT_EQ(scene.planterTemplates[3], "rock_big");
  EXPECT_EQ(scene.PlanterNumber, 40);
}

}  // namespace
