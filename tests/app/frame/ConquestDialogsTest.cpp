// The five Conquest dialogs offscreen, driven through their controls: their captions and labels,
// the digits-only edits, the control point combo boxes, the spawner selection's Add..., Edit...
// and Delete, and OK refusing or storing.

#include "app/frame/ConquestDialogs.h"

#include <gtest/gtest.h>

#include <set>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "app/EditorScene.h"
#include "app/Ui.h"
#include "objects/ConquestManager.h"
#include "objects/render/ObjectRenderer.h"
#include "platform/system/Log.h"
#include "tests/objects/ObjectsTestSupport.h"

namespace {

// Builds each dialog directly, without running exec, and works its controls by their object names.
// A QDialog's result starts as Rejected, so after a click on OK that value means the dialog
// refused and stayed open, while Accepted means it stored its values. Message boxes and nested
// dialogs go to the scripted ui, which records them and hands back queued answers.
class ConquestDialogsTest : public testing::Test {
 protected:
  // The dialogs are given just the scene, so it has to point at the same object manager that
  // conquest is built on for them to see the points and templates a test adds.
  void SetUp() override { scene.objectManager = &fresh.objects; }

  // Finds a control by type and object name. A miss is reported without stopping, because a
  // function that returns a value cannot use a fatal assertion; the callers use the pointer at
  // once, so the names here have to match those the dialogs set.
  template <class T>
  static T* Child(QObject& dialog, const char* name) {
    T* child = dialog.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  // Goes through QAbstractButton, the shared base of push buttons, radio buttons and check boxes.
  // Qt ignores click() on a disabled button.
  static void Click(QObject& dialog, const char* name) {
    Child<QAbstractButton>(dialog, name)->click();
  }
  // Replaces the whole text in one go. Use Keys instead where the filtering of typed characters is
  // under test.
  static void Type(QObject& dialog, const char* name, const char* text) {
    Child<QLineEdit>(dialog, name)->setText(text);
  }
  static std::string Text(QObject& dialog, const char* name) {
    return Child<QLineEdit>(dialog, name)->text().toStdString();
  }
  static bool Checked(QObject& dialog, const char* name) {
    return Child<QAbstractButton>(dialog, name)->isChecked();
  }
  // Every label, group title and button text of the dialog.
  static std::set<std::string> Captions(QWidget& dialog) {
    // A set ignores order and counts a repeated caption once, so the comparisons catch a missing
    // or unexpected text but not how often it appears.
    std::set<std::string> texts;
    for (auto* label : dialog.findChildren<QLabel*>()) texts.insert(label->text().toStdString());
    for (auto* box : dialog.findChildren<QGroupBox*>()) texts.insert(box->title().toStdString());
    for (auto* button : dialog.findChildren<QAbstractButton*>()) {
      texts.insert(button->text().toStdString());
    }
    return texts;
  }
  static std::vector<std::string> Items(QComboBox* combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    return items;
  }
  static std::vector<std::string> Listed(QListWidget* list) {
    std::vector<std::string> names;
    for (int i = 0; i < list->count(); ++i) names.push_back(list->item(i)->text().toStdString());
    return names;
  }
  // Types `text` into `edit` key by key, as a person would.
  static void Keys(QLineEdit* edit, const QString& text) {
    for (QChar c : text) {
      // The key code is 0 because the edit inserts the event's text. Sending straight to the
      // widget needs no focus or shown window, and sendEvent returns after the key is handled, so
      // the text can be read right away. Characters go in at the cursor, after any text already
      // there.
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(edit, &press);
    }
  }

  // Adds a template and a placed instance that names it, both under the same key, since a control
  // point needs the pair. The two ids are what object spawners and soldier spawns refer to. The
  // returned instance stays owned by conquest.
  ObjectInstance* AddPoint(const std::string& key, const std::string& shownName,
                           std::int32_t spawnerId, std::int32_t groupId) {
    auto t = std::make_unique<ControlPointTemplate>();
    t->name = key;
    t->controlPointName = shownName;
    t->objectSpawnerId = spawnerId;
    t->spawnGroupId = groupId;
    conquest.controlPointTemplates[key] = std::move(t);
    auto point = std::make_unique<ObjectInstance>();
    point->isControlPoint = true;
    point->templateName = key;
    conquest.controlPoints.push_back(std::move(point));
    return conquest.controlPoints.back().get();
  }
  ObjectSpawnerTemplate* AddSpawnerTemplate(const std::string& key) {
    auto t = std::make_unique<ObjectSpawnerTemplate>();
    t->name = key;
    // Taken before the move, which leaves t null; the map then owns the template and the pointer
    // stays good while the entry exists.
    ObjectSpawnerTemplate* kept = t.get();
    conquest.objectSpawnerTemplates[key] = std::move(t);
    return kept;
  }

  // Order matters here: the members below are built from fresh, and scopedUi from ui, so each must
  // come after what it refers to. Destruction then runs the other way round.
  FreshObjects fresh;
  MeshRenderer meshes{fresh.meshes};
  ObjectRenderer renderer{fresh.objects, meshes};
  ConquestManager conquest{fresh.objects};
  EditorScene scene;
  ScriptedUi ui;
  ScopedUi scopedUi{ui};
};

TEST_F(ConquestDialogsTest, ControlPointShowsANewPointsDefaultsAndTakesOnlyDigitsInItsNumbers) {
  ControlPointTemplate t;
  ControlPointDialog dialog(scene, t, true, nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Control point");
  EXPECT_EQ(Captions(dialog), (std::set<std::string>{
                                  "Name", "Object spawner id", "Player spawner id", "Capture times",
                                  "Capture", "Lose", "Control type", "Regular", "Uncapturable",
                                  "Capturable only by Team 1", "Capturable only by Team 2",
                                  "Initial team", "Neutral", "Team 1", "Team 2", "OK", "Cancel"}));
  EXPECT_EQ(Text(dialog, "name"), "UnnamedControl");
  EXPECT_EQ(Text(dialog, "objectSpawnerId"), "1");
  EXPECT_EQ(Text(dialog, "spawnGroupId"), "1");
  EXPECT_EQ(Text(dialog, "timeToGetControl"), "10");
  EXPECT_EQ(Text(dialog, "timeToLoseControl"), "10");
  EXPECT_TRUE(Checked(dialog, "regular"));
  EXPECT_TRUE(Checked(dialog, "neutral"));

  for (const char* name :
       {"objectSpawnerId", "spawnGroupId", "timeToGetControl", "timeToLoseControl"}) {
    auto* edit = Child<QLineEdit>(dialog, name);
    edit->clear();
    // Of these seven characters the 4 and the 2 get through; the letters, the minus, the space and
    // the dot are dropped. All four edits end at 42, which is why objectSpawnerId is stored as 42
    // below.
    Keys(edit, "4a-2 .b");
    EXPECT_EQ(edit->text(), "42") << name << ": digits only";
  }
  Keys(Child<QLineEdit>(dialog, "name"), "X-1");
  EXPECT_EQ(Text(dialog, "name"), "UnnamedControlX-1") << "the name takes any character";

  Click(dialog, "uncapturable");
  Click(dialog, "team2");
  // The shown name keeps its space, while the template's key replaces it with an underscore and
  // adds "Template", giving "River_FordTemplate".
  Type(dialog, "name", "River Ford");
  Click(dialog, "ok");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(t.controlPointName, "River Ford");
  EXPECT_EQ(t.name, "River_FordTemplate");
  EXPECT_EQ(t.objectSpawnerId, 42);
  EXPECT_FALSE(t.canChangeTeam);
  EXPECT_EQ(t.team, 2);
  EXPECT_TRUE(t.isNew);
}

TEST_F(ConquestDialogsTest, ControlPointRefusesALineBreakAndKeepsWhatItCannotShow) {
  AddPoint("hill", "Hill", 3, 4);
  ControlPointTemplate& t = *conquest.FindControlPointTemplate("hill");
  // Neither value has a radio button of its own. The restriction to team 3 leaves its whole group
  // unchecked, while initial team 5 is shown as neutral.
  t.onlyTakeableByTeam = 3;
  t.team = 5;
  ControlPointDialog dialog(scene, t, false, nullptr);
  for (const char* name : {"regular", "uncapturable", "onlyTeam1", "onlyTeam2"}) {
    EXPECT_FALSE(Checked(dialog, name)) << "no button for team 3: " << name;
  }
  EXPECT_TRUE(Checked(dialog, "neutral"));

  // The line break must be refused before anything is stored, so the template still says "Hill"
  // afterwards.
  Type(dialog, "name", "Hill\nTop");
  Click(dialog, "ok");
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Control point");
  EXPECT_EQ(dialog.result(), QDialog::Rejected) << "still open";
  EXPECT_EQ(t.controlPointName, "Hill");

  Type(dialog, "name", "Hill");
  Click(dialog, "ok");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // OK must not turn the missing or substitute choice into a value: a group the user left alone
  // keeps what the template had, so 3 and 5 survive.
  EXPECT_EQ(t.onlyTakeableByTeam, 3);
  EXPECT_EQ(t.team, 5);
  // An unchanged shown name leaves the key alone; it is not rebuilt as "HillTemplate".
  EXPECT_EQ(t.name, "hill");
}

TEST_F(ConquestDialogsTest, SoldierSpawnShowsTheGroupAndReadsTypedNumbers) {
  AddPoint("p1", "bravo", 1, 11);
  AddPoint("p2", "Alpha", 2, 12);
  auto t = std::make_unique<SoldierSpawnTemplate>();
  t->name = "gate";
  // No control point has group -1, so the combo box falls back to a number after "#". The value is
  // shown as unsigned 32 bits, which makes -1 read 4294967295.
  t->group = -1;
  t->spawnId = 6;
  // The reference outlives the move below, because moving a unique_ptr hands over the pointer and
  // leaves the object where it is.
  SoldierSpawnTemplate& gate = *t;
  conquest.soldierSpawnTemplates["gate"] = std::move(t);
  auto spawn = std::make_unique<ObjectInstance>();
  spawn->isSoldierSpawn = true;
  spawn->templateName = "gate";
  ObjectInstance& instance = *spawn;
  conquest.soldierSpawns.push_back(std::move(spawn));

  SoldierSpawnDialog dialog(scene, gate, &instance, nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Soldier spawn");
  EXPECT_EQ(Captions(dialog), (std::set<std::string>{"Template name", "SpawnId", "Control point",
                                                     "Spawn as Paratroper", "OK", "Cancel"}));
  auto* combo = Child<QComboBox>(dialog, "controlPoint");
  EXPECT_TRUE(combo->isEditable());
  // "(Nearest)" comes first and the points follow by name, not in the order they were added.
  EXPECT_EQ(Items(combo), (std::vector<std::string>{"(Nearest)", "Alpha", "bravo"}));
  EXPECT_EQ(combo->currentText(), "#4294967295");
  EXPECT_EQ(Text(dialog, "spawnId"), "6");
  // The x is dropped and the 7 goes after the 6 already there, so 67 is stored.
  Keys(Child<QLineEdit>(dialog, "spawnId"), "x7");
  EXPECT_EQ(Text(dialog, "spawnId"), "67");

  // A typed "#" and number is taken as the group itself, without choosing a point from the list.
  // 12 is also the group of "Alpha", so the next dialog shows that name instead of the number.
  combo->setEditText("#12");
  Child<QCheckBox>(dialog, "paratrooper")->click();
  Click(dialog, "ok");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(gate.group, 12);
  EXPECT_EQ(gate.spawnId, 67);
  EXPECT_TRUE(gate.spawnAsParaTrooper);

  SoldierSpawnDialog again(scene, gate, &instance, nullptr);
  auto* combo2 = Child<QComboBox>(again, "controlPoint");
  EXPECT_EQ(combo2->currentText(), "Alpha") << "the point whose group it is";
  // Index 2 is "bravo", after "(Nearest)" and "Alpha", so OK should store its group 11.
  combo2->setCurrentIndex(2);
  Type(again, "name", "");
  Click(again, "ok");
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Soldier spawn");
  EXPECT_EQ(again.result(), QDialog::Rejected) << "an empty name keeps it open";
  // The space becomes an underscore, and the placed spawn has to follow the rename or it would
  // name a template that is gone.
  Type(again, "name", "Gate 2");
  Click(again, "ok");
  EXPECT_EQ(again.result(), QDialog::Accepted);
  EXPECT_EQ(gate.group, 11) << "bravo's";
  EXPECT_EQ(instance.templateName, "Gate_2") << "the rename reaches the spawn";
}

TEST_F(ConquestDialogsTest, ANewSoldierSpawnStartsOnNearest) {
  AddPoint("p1", "Hill", 1, 11);
  SoldierSpawnTemplate t;
  // The null instance stands for a template with no spawn placed yet, so there is nothing to carry
  // a rename to.
  SoldierSpawnDialog dialog(scene, t, nullptr, nullptr);
  EXPECT_EQ(Text(dialog, "name"), "UnnamedSpawn");
  EXPECT_EQ(Text(dialog, "spawnId"), "1");
  EXPECT_EQ(Child<QComboBox>(dialog, "controlPoint")->currentText(), "(Nearest)");
  EXPECT_FALSE(Checked(dialog, "paratrooper"));
  Click(dialog, "ok");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(t.group, kNearestControlPointId);
}

TEST_F(ConquestDialogsTest, SpawnerInstanceChoosesItsTemplateAndOwner) {
  AddPoint("p1", "Hill", 5, 1);
  // Both points are shown as "Hill", so the combo box has to go by entry and not by text to tell
  // them apart.
  AddPoint("p2", "Hill", 6, 2);
  auto made = std::make_unique<ObjectInstance>();
  made->isObjectSpawner = true;
  made->templateName = "jeeps";
  made->osId = 6;
  ObjectInstance& spawner = *made;
  conquest.objectSpawners.push_back(std::move(made));

  ObjectSpawnerInstanceDialog dialog(scene, spawner, false, "", nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Object Spawner Instance");
  EXPECT_EQ(Captions(dialog),
            (std::set<std::string>{"Object Spawner Template", "Select...", "Object spawn control",
                                   "Control point", "Always to Team 1", "Always to Team 2", "OK",
                                   "Cancel"}));
  auto* combo = Child<QComboBox>(dialog, "controlPoint");
  EXPECT_FALSE(combo->isEditable());
  EXPECT_EQ(Items(combo), (std::vector<std::string>{"(Nearest)", "Hill", "Hill"}));
  // Index 0 is "(Nearest)", 1 the point with spawner id 5 and 2 the one with id 6.
  EXPECT_EQ(combo->currentIndex(), 2) << "the second Hill carries osId 6";
  EXPECT_TRUE(Checked(dialog, "controlPointOwner"));
  EXPECT_EQ(Text(dialog, "template"), "jeeps");

  ui.AnswerSpawnerSelection("tanks");
  Click(dialog, "select");
  EXPECT_EQ(ui.dialogs, std::vector<std::string>{"spawnerSelection"});
  EXPECT_EQ(Text(dialog, "template"), "tanks");
  // Picks the first Hill, so osId goes from 6 to 5 on OK.
  combo->setCurrentIndex(1);
  {
    // The capture covers this one click, so the text compared is exactly what OK logs.
    sys::LogCapture log;
    Click(dialog, "ok");
    EXPECT_EQ(log.Text(), "saved\n");
  }
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(spawner.templateName, "tanks");
  EXPECT_EQ(spawner.osId, 5);
  // A spawner belongs either to a control point or to a team. Storing one owner sets the other's
  // field to kUnsetId, here the team and further down osId.
  EXPECT_EQ(spawner.team, kUnsetId);

  ObjectSpawnerInstanceDialog team(scene, spawner, false, "", nullptr);
  Click(team, "team2");
  // Emptied after team 2 is chosen: the refusal must leave the dialog open with that choice
  // intact, as the second OK stores it without another click on team2.
  Type(team, "template", "");
  Click(team, "ok");
  EXPECT_EQ(team.result(), QDialog::Rejected) << "an empty template name is refused";
  ASSERT_EQ(ui.shown.size(), 1u);
  Type(team, "template", "tanks");
  Click(team, "ok");
  EXPECT_EQ(team.result(), QDialog::Accepted);
  EXPECT_EQ(spawner.team, 2);
  EXPECT_EQ(spawner.osId, kUnsetId);

  ObjectInstance fresh1;
  // For a new spawner the template name comes from the argument, as the instance has none yet, and
  // the owner starts as the nearest control point.
  ObjectSpawnerInstanceDialog created(scene, fresh1, true, "boats", nullptr);
  EXPECT_EQ(Text(created, "template"), "boats");
  EXPECT_EQ(Child<QComboBox>(created, "controlPoint")->currentText(), "(Nearest)");
  EXPECT_TRUE(Checked(created, "controlPointOwner"));
}

TEST_F(ConquestDialogsTest, SelectionAddsEditsAndDeletesTemplates) {
  AddSpawnerTemplate("jeeps");
  AddSpawnerTemplate("Boats");
  auto made = std::make_unique<ObjectInstance>();
  made->templateName = "jeeps";
  // Stands for a placed spawner that uses "jeeps", to show later that a rename reaches it.
  ObjectInstance& user = *made;
  conquest.objectSpawners.push_back(std::move(made));
  scene.modalDialogOpen = 1;  // as the command that opened it set

  ObjectSpawnerSelectionDialog dialog(scene, nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Object spawner selection");
  EXPECT_EQ(Captions(dialog), (std::set<std::string>{"Object spawner templates", "Add...",
                                                     "Edit...", "Delete", "OK", "Cancel"}));
  auto* list = Child<QListWidget>(dialog, "templates");
  // Sorted without regard to case, as the later list with "apcs" before "Boats" shows; plain byte
  // order would put the capital first.
  EXPECT_EQ(Listed(list), (std::vector<std::string>{"Boats", "jeeps"}));

  Click(dialog, "ok");
  // The dialog has its own member named result, which holds the chosen template and hides
  // QDialog's function, hence the qualified call.
  EXPECT_EQ(dialog.QDialog::result(), QDialog::Rejected) << "OK with nothing selected stays open";
  Click(dialog, "edit");
  Click(dialog, "delete");
  EXPECT_TRUE(ui.dialogs.empty() && ui.shown.empty()) << "nothing selected: nothing asked";

  // Add...: the template dialog as new; a taken name is refused there, and nothing is added.
  ui.AnswerObjectSpawnerTemplate([](ObjectSpawnerTemplateForm& form) { form.name = "JEEPS"; });
  // "JEEPS" clashes with "jeeps", so names are compared without regard to case. The nested dialog
  // shows the message and the list keeps its two entries.
  Click(dialog, "add");
  EXPECT_EQ(Listed(list).size(), 2u);
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Object spawner template");
  bool modal = false;
  ui.AnswerObjectSpawnerTemplate([&](ObjectSpawnerTemplateForm& form) {
    modal = scene.modalDialogOpen != 0;
    EXPECT_EQ(form.name, "UnnamedSpawner");
    form.name = "apcs";
  });
  Click(dialog, "add");
  EXPECT_TRUE(modal);
  // The nested dialog has to put back the value it found, 1, and not clear the flag to 0, because
  // the selection dialog is still open.
  EXPECT_EQ(scene.modalDialogOpen, 1) << "still set for the selection behind it";
  EXPECT_EQ(Listed(list), (std::vector<std::string>{"apcs", "Boats", "jeeps"}));
  EXPECT_EQ(scene.dirty, 1);

  // Edit...: a rename carries to the spawners, and the renamed item is marked.
  scene.dirty = 0;
  // Row 2 is "jeeps" in the list of apcs, Boats and jeeps.
  list->setCurrentRow(2);
  ui.AnswerObjectSpawnerTemplate([](ObjectSpawnerTemplateForm& form) { form.name = "Fast Jeeps"; });
  Click(dialog, "edit");
  EXPECT_EQ(Listed(list), (std::vector<std::string>{"apcs", "Boats", "Fast_Jeeps"}));
  // The list now holds a new name, so the dialog has to mark the renamed entry again for the user
  // to keep their place.
  ASSERT_NE(list->currentItem(), nullptr);
  EXPECT_EQ(list->currentItem()->text(), "Fast_Jeeps");
  EXPECT_EQ(user.templateName, "Fast_Jeeps");
  EXPECT_EQ(scene.dirty, 1);

  // Delete asks; No keeps the template, Yes removes it.
  scene.dirty = 0;
  // Row 1 is "Boats", which no spawner uses here; the question is asked all the same.
  list->setCurrentRow(1);
  ui.Answer(MessageAnswer::No);
  Click(dialog, "delete");
  ASSERT_EQ(ui.shown.size(), 2u);
  // Index 1, because the refused "JEEPS" left the first message. The checks through this reference
  // come before the next Delete, which adds another message to the same list.
  const Message& question = ui.shown[1];
  EXPECT_EQ(question.caption, "Warning");
  EXPECT_EQ(question.text,
            "If spawners are using this template,\nthey will no longer work.\n\nAre you sure you "
            "want to delete this template?");
  EXPECT_EQ(question.buttons, MessageButtons::YesNo);
  EXPECT_EQ(question.icon, MessageIcon::Warning);
  EXPECT_EQ(Listed(list).size(), 3u);
  EXPECT_EQ(scene.dirty, 0);
  // The row is chosen again so the second Delete does not depend on what the refusal left
  // selected.
  list->setCurrentRow(1);
  ui.Answer(MessageAnswer::Yes);
  Click(dialog, "delete");
  EXPECT_EQ(Listed(list), (std::vector<std::string>{"apcs", "Fast_Jeeps"}));
  EXPECT_FALSE(conquest.objectSpawnerTemplates.contains("Boats"));
  EXPECT_EQ(scene.dirty, 1);

  // Row 0 is "apcs", the template added above; OK hands its name back through the dialog's own
  // result.
  list->setCurrentRow(0);
  Click(dialog, "ok");
  EXPECT_EQ(dialog.QDialog::result(), QDialog::Accepted);
  EXPECT_EQ(dialog.result, "apcs");
}

TEST_F(ConquestDialogsTest, SpawnerTemplateShowsItsDefaultsAndChoosesPlayerControlledObjects) {
  ObjectSpawnerTemplate t;
  ObjectSpawnerTemplateDialog dialog(scene, t, true, "", nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Object spawner template");
  EXPECT_EQ(Captions(dialog),
            (std::set<std::string>{"Name", "Object Templates", "Team 1", "Team 2", "Select...",
                                   "Spawn delays", "Min", "Max", "At start", "Ownership",
                                   "Time to live", "Distance", "Damage",
                                   "Can only be controled by owner team", "OK", "Cancel"}));
  const struct {
    const char* name;
    const char* text;
  } shown[] = {{"name", "UnnamedSpawner"}, {"team1Template", ""},   {"team2Template", ""},
               {"minSpawnDelay", "25"},    {"maxSpawnDelay", "25"}, {"spawnDelayAtStart", "0"},
               {"timeToLive", "45"},       {"distance", "40"},      {"damageWhenLost", "10"}};
  for (const auto& s : shown) EXPECT_EQ(Text(dialog, s.name), s.text) << s.name;
  EXPECT_FALSE(Checked(dialog, "teamOnVehicle"));
  // The 5 goes after the default 40 and the m is dropped, making 405, the distance stored at the
  // end.
  Keys(Child<QLineEdit>(dialog, "distance"), "5m");
  EXPECT_EQ(Text(dialog, "distance"), "405");

  ui.AnswerObjectTemplate("tank_a");
  Click(dialog, "selectTeam2");
  ASSERT_EQ(ui.templateRequests.size(), 1u);
  // The request must ask for player-controlled objects and leave out static ones, with no settings
  // passed along.
  const AddObjectOptions& asked = ui.templateRequests[0];
  EXPECT_TRUE(asked.showPlayerControlled);
  EXPECT_FALSE(asked.showStatic || asked.onlyFromList);
  EXPECT_EQ(asked.settings, nullptr);
  EXPECT_EQ(Text(dialog, "team2Template"), "tank_a");

  // Added while the dialog is already open, so the name has to be checked against the manager when
  // OK is pressed. "Heavy" clashes with "heavy" because case does not count.
  AddSpawnerTemplate("heavy");
  Type(dialog, "name", "Heavy");
  Click(dialog, "ok");
  EXPECT_EQ(dialog.result(), QDialog::Rejected) << "a name in use keeps it open";
  Type(dialog, "name", "Heavy Armour");
  // The longer name is free, and its space is stored as an underscore. The values entered before
  // the refusal are still there and are stored with it.
  Click(dialog, "ok");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(t.name, "Heavy_Armour");
  EXPECT_EQ(t.team2Template, "tank_a");
  EXPECT_EQ(t.distance, 405);
}

}  // namespace
