#include "app/frame/LevelDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "config/EditorConfig.h"
#include "platform/system/Path.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

class LevelDialogsTest : public testing::Test {
 protected:
  void SetUp() override { config.levelsRoot = root.string() + "/"; }
  void MakeLevels() {
    for (const char* name : {"gamma", "Alpha", "beta", "Beta2"})
      fs::create_directories(root / name);
    folder.Write("levels/aaa-not-a-level.txt", "a plain file");
  }
  static QStringList Entries(QListWidget* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) entries << list->item(i)->text();
    return entries;
  }
  static void Ok(QDialog& dialog) { dialog.findChild<QPushButton*>("ok")->click(); }

  TempDir folder;
  // Not made until a test makes it.
  fs::path root = folder.path() / "levels";
  EditorConfig config;
};

TEST_F(LevelDialogsTest, OpenListsTheLevelFoldersSortedWithoutRegardToCase) {
  MakeLevels();
  OpenLevelDialog dialog(config, nullptr);
  auto* list = dialog.findChild<QListWidget*>("levelList");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Entries(list), (QStringList{"Alpha", "beta", "Beta2", "gamma"}));
  EXPECT_EQ(dialog.windowTitle(), "Dialog");

  list->setCurrentRow(2);
  Ok(dialog);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.levelName, "Beta2");
  EXPECT_TRUE(dialog.levelBase.empty());
}

TEST_F(LevelDialogsTest, OpenShowsThePlaceholderForAMissingRootAndReturnsIt) {
  OpenLevelDialog dialog(config, nullptr);
  auto* list = dialog.findChild<QListWidget*>("levelList");
  EXPECT_EQ(Entries(list), QStringList{"(No level found in directory)"});
  list->setCurrentRow(0);
  Ok(dialog);
  EXPECT_EQ(dialog.levelName, "(No level found in directory)");
}

TEST_F(LevelDialogsTest, OpenOfAnEmptyRootListsNothingAndOkWithoutChoiceGivesNoName) {
  fs::create_directories(root);
  OpenLevelDialog dialog(config, nullptr);
  EXPECT_EQ(dialog.findChild<QListWidget*>("levelList")->count(), 0);
  Ok(dialog);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(dialog.levelName.empty());
}

TEST_F(LevelDialogsTest, OpenDoubleClickIsOkAndCancelIsCancel) {
  MakeLevels();
  {
    OpenLevelDialog dialog(config, nullptr);
    auto* list = dialog.findChild<QListWidget*>("levelList");
    list->setCurrentRow(3);
    emit list->itemDoubleClicked(list->item(3));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.levelName, "gamma");
  }
  OpenLevelDialog dialog(config, nullptr);
  dialog.findChild<QPushButton*>("cancel")->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// The Open dialog shown as the editor shows it: once it is up and its list has the focus,
// `keys` are typed into the list. The result and the level name it gave.
struct OpenRun {
  int result = -1;
  std::string levelName;
  bool listHadTheFocus = false;
};

OpenRun RunOpenDialog(const EditorConfig& config, const std::vector<Qt::Key>& keys) {
  OpenLevelDialog dialog(config, nullptr);
  auto* list = dialog.findChild<QListWidget*>("levelList");
  OpenRun run;
  QTimer::singleShot(0, &dialog, [&] {
    if (!QTest::qWaitForWindowActive(&dialog)) return dialog.reject();
    run.listHadTheFocus = QApplication::focusWidget() == list;
    for (Qt::Key key : keys) QTest::keyClick(QApplication::focusWidget(), key);
    // Keys that did not end it leave it to Cancel.
    if (dialog.isVisible()) dialog.reject();
  });
  run.result = dialog.exec();
  run.levelName = dialog.levelName;
  return run;
}

TEST_F(LevelDialogsTest, OpenShownHasNothingCurrentSoReturnAtOnceGivesNoName) {
  fs::create_directories(root / "Hills");
  fs::create_directories(root / "Dunes");
  const OpenRun atOnce = RunOpenDialog(config, {Qt::Key_Return});
  EXPECT_TRUE(atOnce.listHadTheFocus);
  EXPECT_EQ(atOnce.result, QDialog::Accepted) << "Return is OK";
  EXPECT_EQ(atOnce.levelName, "") << "nothing was chosen";

  const OpenRun arrow = RunOpenDialog(config, {Qt::Key_Down, Qt::Key_Return});
  EXPECT_EQ(arrow.result, QDialog::Accepted);
  EXPECT_EQ(arrow.levelName, "Dunes") << "the arrow made the first level current";
  const OpenRun twoArrows = RunOpenDialog(config, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
  EXPECT_EQ(twoArrows.levelName, "Hills");
}

TEST_F(LevelDialogsTest, AnEmptyRootIsTheCurrentFolderAndIsListedAsItIsNow) {
  fs::create_directories(root);
  sys::ScopedCurrentPath inRoot(root);
  config.levelsRoot.clear();
  {
    OpenLevelDialog dialog(config, nullptr);
    EXPECT_EQ(dialog.findChild<QListWidget*>("levelList")->count(), 0) << "no placeholder";
  }
  fs::create_directories(root / "MyFirst");
  OpenLevelDialog dialog(config, nullptr);
  EXPECT_EQ(Entries(dialog.findChild<QListWidget*>("levelList")), QStringList{"MyFirst"});
  SaveAsDialog saveAs(config, nullptr);
  EXPECT_EQ(saveAs.findChild<QComboBox*>("levelName")->count(), 1);
}

struct NewCase {
  std::vector<const char*> clicks;  // radio buttons, in order
  bool fullEnabled, largeIslandEnabled, smallIslandEnabled;
  int size;
  NewTextureMode mode;
};

TEST_F(LevelDialogsTest, NewStartsMediumFullAndDisablesTheTexturesThatDoNotFit) {
  const std::vector<NewCase> cases = {
      {{}, true, true, true, 512, NewTextureMode::Full},
      {{"size1024"}, false, true, true, 1024, NewTextureMode::Full},
      {{"size256"}, true, true, false, 256, NewTextureMode::Full},
      {{"textureSmallIsland", "size256"}, true, true, false, 256, NewTextureMode::SmallIsland},
      {{"size1024", "textureLargeIsland", "size512"},
       true,
       true,
       true,
       512,
       NewTextureMode::LargeIsland},
  };
  for (const NewCase& c : cases) {
    NewLevelDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "New level");
    for (const char* name : c.clicks) dialog.findChild<QRadioButton*>(name)->click();
    EXPECT_EQ(dialog.findChild<QRadioButton*>("textureFull")->isEnabled(), c.fullEnabled);
    EXPECT_EQ(dialog.findChild<QRadioButton*>("textureLargeIsland")->isEnabled(),
              c.largeIslandEnabled);
    EXPECT_EQ(dialog.findChild<QRadioButton*>("textureSmallIsland")->isEnabled(),
              c.smallIslandEnabled);
    Ok(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.size, c.size);
    EXPECT_EQ(dialog.textureMode, c.mode);
  }
  NewLevelDialog dialog(nullptr);
  EXPECT_TRUE(dialog.findChild<QRadioButton*>("size512")->isChecked());
  EXPECT_TRUE(dialog.findChild<QRadioButton*>("textureFull")->isChecked());
  EXPECT_FALSE(dialog.findChild<QRadioButton*>("size256")->isChecked());
  EXPECT_EQ(dialog.findChild<QRadioButton*>("size256")->text(), "Small (256 x 256)");
  EXPECT_EQ(dialog.findChild<QRadioButton*>("size1024")->text(), "Large (1024 x 1024)");
}

TEST_F(LevelDialogsTest, SaveAsOffersTheLevelsAndReturnsWhatWasTyped) {
  MakeLevels();
  SaveAsDialog dialog(config, nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Save As");
  auto* name = dialog.findChild<QComboBox*>("levelName");
  ASSERT_NE(name, nullptr);
  QStringList entries;
  for (int i = 0; i < name->count(); ++i) entries << name->itemText(i);
  EXPECT_EQ(entries, (QStringList{"Alpha", "beta", "Beta2", "gamma"}));
  EXPECT_TRUE(name->currentText().isEmpty());

  name->lineEdit()->insert(" my level ");  // as typed
  Ok(dialog);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.levelName, " my level ") << "spaces and all";
}

TEST_F(LevelDialogsTest, SaveAsChosenFromTheListAndWithAMissingRoot) {
  MakeLevels();
  {
    SaveAsDialog dialog(config, nullptr);
    dialog.findChild<QComboBox*>("levelName")->setCurrentIndex(0);
    Ok(dialog);
    EXPECT_EQ(dialog.levelName, "Alpha");
  }
  config.levelsRoot = (root / "missing").string() + "/";
  SaveAsDialog dialog(config, nullptr);
  EXPECT_EQ(dialog.findChild<QComboBox*>("levelName")->count(), 0) << "no placeholder";
  Ok(dialog);
  EXPECT_TRUE(dialog.levelName.empty());
}

TEST_F(LevelDialogsTest, AFolderNameThatIsNotUtf8IsListedReadablyAndGivenBackAsItsBytes) {
  // "Café" and "Noël" from a Windows archive, their names in Latin-1, beside a UTF-8 name.
  const std::string cafe = "Caf\xe9";
  const std::string noel = "No\xebl";
  for (const std::string& name : {cafe, noel,
                                  std::string("Stra\xc3\x9f"
                                              "e")}) {
    fs::create_directories(root / name);
  }
  const QStringList shown{QString::fromUtf8("Café"), QString::fromUtf8("Noël"),
                          QString::fromUtf8("Straße")};

  OpenLevelDialog open(config, nullptr);
  auto* list = open.findChild<QListWidget*>("levelList");
  EXPECT_EQ(Entries(list), shown);
  list->setCurrentRow(0);
  Ok(open);
  EXPECT_EQ(open.levelName, cafe) << "the folder's own bytes";

  // Save As: chosen from the list, or typed as the list shows it, the name is the folder's.
  for (bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed" : "chosen");
    SaveAsDialog saveAs(config, nullptr);
    auto* name = saveAs.findChild<QComboBox*>("levelName");
    QStringList entries;
    for (int i = 0; i < name->count(); ++i) entries << name->itemText(i);
    EXPECT_EQ(entries, shown);
    if (typed) {
      name->lineEdit()->insert(QString::fromUtf8("Noël"));
    } else {
      name->setCurrentIndex(1);
    }
    Ok(saveAs);
    EXPECT_EQ(saveAs.levelName, noel);
  }

  // A name typed that no folder has is taken as typed, in UTF-8; a name asked again shows as the
  // list shows it.
  SaveAsDialog fresh(config, nullptr, cafe);
  auto* name = fresh.findChild<QComboBox*>("levelName");
  EXPECT_EQ(name->currentText(), QString::fromUtf8("Café"));
  name->lineEdit()->setText(QString::fromUtf8("Crème"));
  Ok(fresh);
  EXPECT_EQ(fresh.levelName, "Cr\xc3\xa8me");
  EXPECT_EQ(NameText("Cr\xc3\xa8me"), QString::fromUtf8("Crème"));
  EXPECT_EQ(NameText(cafe), QString::fromUtf8("Café"));
}

}  // namespace
