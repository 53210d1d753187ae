/*
 * Tests the dialog that edits the editor's six folder settings, first on its own and then through
 * the frame's command. The fixture writes an init.con in a temporary folder, loads a config from
 * it and opens dialogs on that config, with a scripted chooser in place of the folder picker and a
 * scripted Ui that collects the messages. A test types or browses, presses OK or Cancel, then
 * compares three things: the raw text as written, the paths expanded from it, and the bytes of the
 * file. The config must be loaded before a dialog is made on it, since the dialog takes its texts
 * from there.
 */
#include "app/frame/DirectoriesDialog.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/Ui.h"
#include "app/frame/CommandIds.h"
#include "config/EditorConfig.h"
#include "tests/app/frame/FrameFixture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Folder = DirectoriesDialog::Folder;

// The settings of an editor in `folder`/Editor, read from its init.con: the folders with
// variables, a game folder, and the Tools folder's line left out.
class DirectoriesDialogTest : public testing::Test {
 protected:
  // The level name is set by hand and takeLevelFromConfig is off before LoadFrom runs, because the
  // load already expands the level's own folder, which ends in that name.
  void SetUp() override {
    editor = folder.path() / "Editor";
    folder.WriteCrLf("Editor/init.con", kSettings);
    config.gamePath = "/games/Korrandal";
    config.levelName = "Abc";
    config.takeLevelFromConfig = false;
    config.LoadFrom(editor, "init.con");
  }

  // A dialog on `config` whose chooser answers from `answers` (empty: cancelled).
  std::unique_ptr<DirectoriesDialog> Dialog() {
    // The dialog keeps working on the fixture's `config` itself, not on a copy, so a test reads
    // the outcome of OK there. A test that wants another raw value must set it before calling
    // this.
    auto dialog = std::make_unique<DirectoriesDialog>(config, nullptr);
    // Each call notes its title and uses up one answer from the front. An exhausted queue gives
    // the empty string, the same as a cancelled chooser, so a test that queues too few answers
    // sees unchanged edits and not a crash.
    dialog->chooser = [this](const QString& title) {
      titles.push_back(title.toStdString());
      std::string answer = answers.empty() ? std::string() : answers.front();
      if (!answers.empty()) answers.pop_front();
      return answer;
    };
    return dialog;
  }
  // Finds the button by its object name, not its caption; the pointer is used unchecked, so the
  // name has to exist in the dialog.
  static void Click(DirectoriesDialog& dialog, const char* name) {
    dialog.findChild<QPushButton*>(name)->click();
  }
  std::string Settings() const { return TempDir::Read(editor / "init.con"); }

  // The folders build on each other: base needs the game folder, levels, meshes and objects need
  // base, and textures need the level's folder. With no line for the tools folder, a test can see
  // how OK adds a key that the file lacks.
  static inline const std::vector<std::string> kSettings = {
      "rem the editor's settings",
      "editor.path.game /games/Korrandal",
      "editor.path.base $gamePath/Mods",
      "editor.path.level $basePath/levels/",
      "editor.path.texture $levelPath/textures",
      "editor.path.standardMesh $basePath/standardMeshes",
      "editor.path.object $basePath/objects",
      "editor.openLevel Abc",
  };

  TempDir folder;
  fs::path editor;
  EditorConfig config;
  ScriptedUi ui;
  // Declared after `ui`, so it is destroyed before the object it was given.
  ScopedUi scopedUi{ui};
  std::deque<std::string> answers;
  std::vector<std::string> titles;
};

TEST_F(DirectoriesDialogTest, ShowsTheRawSettingsWithSixBrowseButtonsAndTheLegend) {
  // The settings have no line for this folder, so its raw text is set here to give the sixth row
  // something to show.
  config.rawToolPath = "$editorPath/tools";
  auto dialog = Dialog();
  EXPECT_EQ(dialog->windowTitle(), "Directories");
  const char* rows[] = {"base", "levels", "objects", "meshes", "textures", "tools"};
  const char* labels[] = {"Base directory",   "Levels directory",   "Objects directory",
                          "Meshes directory", "Textures directory", "Tools directory"};
  const std::string raws[] = {"$gamePath/Mods",      "$basePath/levels/",
                              "$basePath/objects",   "$basePath/standardMeshes",
                              "$levelPath/textures", "$editorPath/tools"};
  // The index is also cast to Folder, so the three arrays above must stay in the order of that
  // enum: a folder added or moved there has to move here too.
  for (int i = 0; i < DirectoriesDialog::kFolders; ++i) {
    const QString row = rows[i];
    auto* label = dialog->findChild<QLabel*>(row + "Label");
    auto* edit = dialog->findChild<QLineEdit*>(row + "Directory");
    auto* browse = dialog->findChild<QPushButton*>(row + "Browse");
    ASSERT_TRUE(label && edit && browse) << rows[i];
    EXPECT_EQ(label->text().toStdString(), labels[i]);
    EXPECT_EQ(edit->text().toStdString(), raws[i]);
    EXPECT_EQ(edit, dialog->Edit(static_cast<Folder>(i)));
    EXPECT_EQ(browse->text(), "Browse...");
  }
  EXPECT_EQ(dialog->findChild<QLabel*>("legend")->text().toStdString(),
            "$basePath = Base directory set above\n$gamePath = Current game directory\n"
            "$editorPath = Morvanta directory\n$toolPath = Various tools directory");
  EXPECT_EQ(dialog->findChild<QPushButton*>("ok")->text(), "OK");
  EXPECT_EQ(dialog->findChild<QPushButton*>("cancel")->text(), "Cancel");
}

// Browsing turns the chosen absolute path into one that starts with a variable, but only with
// variables that may stand in that folder's setting. Each case gives the folder, the chooser's
// answer and the text expected in the edit.
TEST_F(DirectoriesDialogTest, BrowseAbbreviatesWithTheVariablesItsFolderExpands) {
  const std::string ed = editor.string();
  struct Case {
    const char* name;
    Folder folder;
    std::string chosen;  // empty: the chooser was cancelled
    std::string shown;
    std::string baseFirst = {};  // typed into the base edit before browsing
  };
  // With base at /games/Korrandal/Mods, the choice /games/Korrandal/Mods/Levels lies under both
  // the game folder and base; base wins, which gives $basePath/Levels, and a levels folder then
  // gets its closing '/'. The root already ends in one and gets no second. Base itself cannot use
  // $basePath, so the game folder is the nearest variable for it.
  const Case cases[] = {
      {"the case of the folder stays", Folder::Base, ed + "/Data/MODS", "$editorPath/Data/MODS"},
      {"base only knows the editor and game folders", Folder::Base, "/games/Korrandal/Mods",
       "$gamePath/Mods"},
      {"levels end with '/'", Folder::Levels, "/games/Korrandal/Mods/Levels", "$basePath/Levels/"},
      {"the root stays the root", Folder::Levels, "/", "/"},
      {"levels know the tools folder", Folder::Levels, "/opt/kx-tools/lv", "$toolPath/lv/"},
      {"tools never name $toolPath", Folder::Tools, "/opt/kx-tools/more", "/opt/kx-tools/more"},
      {"textures never name $toolPath", Folder::Textures, "/opt/kx-tools/tx", "/opt/kx-tools/tx"},
      {"the editor's folder before the game's", Folder::Tools, ed + "/bin", "$editorPath/bin"},
      {"a base changed in the dialog counts", Folder::Objects, "/data/base2/objects",
       "$basePath/objects", "/data/base2"},
      {"a cancelled chooser changes nothing", Folder::Meshes, "", "$basePath/standardMeshes"},
  };
  for (const Case& c : cases) {
    config.rawToolPath = "/opt/kx-tools";
    // A new dialog for each case, so that a base typed in one case does not change how the next
    // one is abbreviated.
    auto dialog = Dialog();
    if (!c.baseFirst.empty())
      dialog->Edit(Folder::Base)->setText(QString::fromStdString(c.baseFirst));
    answers = {c.chosen};
    titles.clear();
    dialog->Browse(c.folder);
    EXPECT_EQ(dialog->Edit(c.folder)->text().toStdString(), c.shown) << c.name;
    // One title in the list shows that the chooser was asked exactly once, and with the same text
    // whichever folder is browsed.
    EXPECT_EQ(titles, std::vector<std::string>{DirectoriesDialog::kBrowseTitle}) << c.name;
  }
  EXPECT_EQ(std::string(DirectoriesDialog::kBrowseTitle),
            "Please select directory where your unpacked levels directories are located. For "
            "instance: c:\\kordal\\levels\\");
}

TEST_F(DirectoriesDialogTest, OkStoresExpandsAndWritesTheFoldersAddingTheMissingKey) {
  auto dialog = Dialog();
  dialog->Edit(Folder::Levels)->setText("/data/levels");
  dialog->Edit(Folder::Tools)->setText("$basePath/tools");
  Click(*dialog, "ok");
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_TRUE(ui.shown.empty());

  // OK adds the closing '/' that the typed text lacks. The level's folder is then plain joining:
  // "/data/levels/" + "Abc" + "/".
  EXPECT_EQ(config.rawLevelPath, "/data/levels/") << "the level name is appended to it";
  EXPECT_EQ(config.levelsRoot, "/data/levels/");
  EXPECT_EQ(config.levelPath, "/data/levels/Abc/");
  EXPECT_EQ(config.toolPath, "/games/Korrandal/Mods/tools");
  // The double slash is expected: $levelPath expands to "/data/levels/Abc/" and the raw text goes
  // on with "/textures". The expansion joins the two as they are.
  EXPECT_EQ(config.texturePath, "/data/levels/Abc//textures");
  // Lines that were there keep their place and text, with only the levels value replaced. The
  // tools key had no line, so it comes last, even after editor.openLevel.
  EXPECT_EQ(Settings(),
            "rem the editor's settings\r\n"
            "editor.path.game /games/Korrandal\r\n"
            "editor.path.base $gamePath/Mods\r\n"
            "editor.path.level /data/levels/\r\n"
            "editor.path.texture $levelPath/textures\r\n"
            "editor.path.standardMesh $basePath/standardMeshes\r\n"
            "editor.path.object $basePath/objects\r\n"
            "editor.openLevel Abc\r\n"
            "editor.path.tool $basePath/tools\r\n");
}

TEST(DirectoriesDialogFixtureTest, OkOnTheFixtureSettingsLackingOneKeyWritesThemExactly) {
  // The editor's fixture settings (with their include), the objects folder's line taken out.
  TempDir folder;
  const fs::path fixtures = fs::path(MORVANTA_FIXTURES) / "config" / "editor";
  // Without the recursive option this copies the files directly in the folder and not its
  // subfolders, which is enough to bring the included EXTRA.con along with init.con.
  fs::copy(fixtures, folder.path());
  std::string settings = TempDir::Read(fixtures / "init.con");
  const std::string objectLine = "EDITOR.path.object $basePath\\objects\r\n";
  // Stops the test here if the fixture's line ever changes, since erasing at npos below would
  // throw.
  ASSERT_NE(settings.find(objectLine), std::string::npos);
  settings.erase(settings.find(objectLine), objectLine.size());
  folder.Write("init.con", settings);
  EditorConfig config;
  config.winePrefix = folder.path() / "no-prefix";
  config.LoadFrom(folder.path(), "init.con");
  ScriptedUi ui;
  ScopedUi scopedUi(ui);

  DirectoriesDialog dialog(config, nullptr);
  EXPECT_EQ(dialog.Edit(Folder::Objects)->text(), "");
  dialog.Edit(Folder::Objects)->setText("$basePath\\objects");
  dialog.findChild<QPushButton*>("ok")->click();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(ui.shown.empty());

  // As the settings are saved without a change (trimmed, every folder as written), but the
  // objects line added at the end.
  std::string expected = TempDir::Read(fixtures / "init.saved.con");
  // The saved fixture was made with another base. Here the base is not touched, so its line must
  // come out as it stands in the settings, with its own capitals, its three spaces and its
  // backslash.
  const std::string savedBase = "editor.path.base $gamePath/Other";
  expected.replace(expected.find(savedBase), savedBase.size(),
                   "Editor.Path.Base   $gamePath\\Mods");
  const std::string savedObject = "EDITOR.path.object $basePath\\objects\r\n";
  expected.erase(expected.find(savedObject), savedObject.size());
  // A line that OK adds has the key in its plain lower-case form and forward slashes, though the
  // text was typed with a backslash.
  expected += "editor.path.object $basePath/objects\r\n";
  EXPECT_EQ(TempDir::Read(folder.path() / "init.con"), expected);
  EXPECT_EQ(TempDir::Read(folder.path() / "EXTRA.con"), TempDir::Read(fixtures / "EXTRA.con"));
  EXPECT_EQ(config.objectPath, "D:/KX/Mods/objects");
}

// Folders kept in a script that the settings run: OK writes each where it stands, and OK
// without a change writes every folder as it was written.
TEST_F(DirectoriesDialogTest, OkWritesEachFolderWhereItStandsInTheScriptTheSettingsRun) {
  // "run folders" makes the settings read folders.con beside them, so init.con itself holds no
  // folder line that OK could replace.
  const std::string top = "rem the editor's settings\r\nrun folders\r\neditor.openLevel Abc\r\n";
  const std::string folders =
      "editor.path.game /games/Korrandal\r\n"
      "editor.path.base $gamePath\\Mods\r\n"
      "editor.path.level $basePath\\levels\\\r\n"
      "editor.path.texture $levelPath\\textures\r\n"
      "editor.path.standardMesh $basePath\\standardMeshes\r\n"
      "editor.path.object $basePath\\objects\r\n"
      "editor.path.tool $editorPath\\tools\r\n";
  folder.Write("Editor/init.con", top);
  folder.Write("Editor/folders.con", folders);
  EditorConfig settings;
  settings.levelName = "Abc";
  settings.LoadFrom(editor, "init.con");
  // Backslashes in the script count as '/' when the path is expanded, while the raw text keeps
  // them for writing back.
  ASSERT_EQ(settings.levelsRoot, "/games/Korrandal/Mods/levels/");

  DirectoriesDialog unchanged(settings, nullptr);
  unchanged.findChild<QPushButton*>("ok")->click();
  ASSERT_EQ(unchanged.result(), QDialog::Accepted);
  // Both files must match byte for byte: no folder line may be added to init.con, and the
  // backslashes in the script must not be turned into slashes.
  EXPECT_EQ(Settings(), top);
  EXPECT_EQ(TempDir::Read(editor / "folders.con"), folders);

  DirectoriesDialog changed(settings, nullptr);
  changed.Edit(Folder::Levels)->setText("/data/levels");
  changed.findChild<QPushButton*>("ok")->click();
  ASSERT_EQ(changed.result(), QDialog::Accepted);
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_EQ(Settings(), top);
  std::string expected = folders;
  // The text stops before the line end, so the replacement keeps the CRLF. Everything else in the
  // script, the other folders' backslashes included, is expected unchanged.
  const std::string level = "editor.path.level $basePath\\levels\\";
  expected.replace(expected.find(level), level.size(), "editor.path.level /data/levels/");
  EXPECT_EQ(TempDir::Read(editor / "folders.con"), expected);

  // The next reading takes the new folder, and a later edit of the script by hand.
  EditorConfig next;
  // A new config knows nothing of the dialogs above, so what it holds can only come from the
  // files.
  next.levelName = "Abc";
  next.LoadFrom(editor, "init.con");
  EXPECT_EQ(next.levelsRoot, "/data/levels/");
  folder.Write("Editor/folders.con", "editor.path.level /edited/\r\n");
  EditorConfig edited;
  edited.levelName = "Abc";
  edited.LoadFrom(editor, "init.con");
  EXPECT_EQ(edited.levelsRoot, "/edited/");
}

TEST_F(DirectoriesDialogTest, CancelAfterBrowsingLeavesSettingsAndFileAsTheyWere) {
  const std::string before = Settings();
  // A full copy taken before the dialog opens, to compare the raw and the expanded paths with
  // afterwards.
  const EditorConfig kept = config;
  auto dialog = Dialog();
  // Taken from the front, so the first answer goes to the levels folder and the second to the
  // base.
  answers = {"/elsewhere/levels", "/elsewhere/base"};
  dialog->Browse(Folder::Levels);
  dialog->Browse(Folder::Base);
  // Shows that browsing did change the edit, without which the checks after Cancel would prove
  // nothing. The path lies under no variable's folder and so stays whole.
  EXPECT_EQ(dialog->Edit(Folder::Base)->text(), "/elsewhere/base");
  Click(*dialog, "cancel");
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_EQ(Settings(), before);
  EXPECT_EQ(config.rawLevelPath, kept.rawLevelPath);
  EXPECT_EQ(config.rawBasePath, kept.rawBasePath);
  EXPECT_EQ(config.levelPath, kept.levelPath);
  EXPECT_EQ(config.basePath, kept.basePath);
}

TEST_F(DirectoriesDialogTest, OkRefusesWhatTheSettingsFileCannotHoldAndReportsAFailedWrite) {
  const std::string before = Settings();
  struct Case {
    const char* name;
    Folder folder;
    std::string text;
  };
  // "editor.path.level " and the closing '/' take 19 characters of the line's 1023.
  const Case cases[] = {
      {"line break", Folder::Base, "/a\nb"},
      {"carriage return", Folder::Objects, "/a\rb"},
      {"longer than a line", Folder::Levels, "/" + std::string(1004, 'x')},
  };
  for (const Case& c : cases) {
    // Messages pile up in `ui`, so they are cleared to let each case count exactly one.
    ui.shown.clear();
    auto dialog = Dialog();
    dialog->Edit(c.folder)->setText(QString::fromStdString(c.text));
    dialog->OnOK();
    EXPECT_NE(dialog->result(), QDialog::Accepted) << c.name;
    ASSERT_EQ(ui.shown.size(), 1u) << c.name;
    EXPECT_EQ(ui.shown[0].caption, "Directories");
    // A refusal has to come before anything is stored: neither the file nor the config may hold
    // part of what was typed.
    EXPECT_EQ(Settings(), before) << c.name;
    EXPECT_EQ(config.rawBasePath, "$gamePath/Mods") << c.name;
  }
  // One character less fits, and is written whole.
  auto fits = Dialog();
  // '/' and 1003 letters make 1004 characters; with the 18 of "editor.path.level " and the closing
  // '/' the line has exactly 1023. The refused case above has one letter more and comes to 1024.
  fits->Edit(Folder::Levels)->setText(QString::fromStdString("/" + std::string(1003, 'x')));
  fits->OnOK();
  EXPECT_EQ(fits->result(), QDialog::Accepted);
  EXPECT_NE(Settings().find("editor.path.level /" + std::string(1003, 'x') + "/\r\n"),
            std::string::npos);

  // A settings file that cannot be written (its folder is gone): the folders still hold, the
  // user is told.
  ui.shown.clear();
  // Only the place to write to changes; the config stays loaded, and still holds the long levels
  // folder accepted just before.
  config.editorPath = (folder.path() / "gone").string();
  auto unwritable = Dialog();
  unwritable->Edit(Folder::Base)->setText("/other/base");
  unwritable->OnOK();
  // A failed write does not hold the dialog open: the new base counts for this run, and the
  // message is the only sign that it was not kept in the file.
  EXPECT_EQ(unwritable->result(), QDialog::Accepted);
  EXPECT_EQ(config.basePath, "/other/base");
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Error");
  EXPECT_NE(ui.shown[0].text.find("could not be written"), std::string::npos);
}

// ---- From the frame: File > Directories ----

class DirectoriesCommandTest : public FrameFixture {
 protected:
  // Answers the Directories dialog once it is up: `change` on it, then OK (or Cancel).
  void WhenOpen(std::function<void(DirectoriesDialog&)> change, bool ok = true) {
    // The command blocks in the dialog's own event loop until the dialog closes, so this must be
    // called before it. The timer of 0 ms fires once that loop runs, when the dialog is already
    // the active modal widget.
    QTimer::singleShot(0, [this, change, ok] {
      auto* dialog = dynamic_cast<DirectoriesDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      // Noted while the dialog is up, because the flag is back at 0 by the time the command
      // returns to the test.
      seenModalFlag = frame->scene->modalDialogOpen;
      if (change) change(*dialog);
      dialog->findChild<QPushButton*>(ok ? "ok" : "cancel")->click();
    });
  }
  // Stays -1 when the timer never met the dialog, which neither value of a real flag can be
  // mistaken for.
  int seenModalFlag = -1;
};

TEST_F(DirectoriesCommandTest, ASaveAfterALevelsChangeStaysInTheLevelsOwnFolder) {
  TempDir dir;
  EditorScene& scene = *frame->scene;
  scene.editorConfig.editorPath = dir.path().string();
  scene.editorConfig.fileName = "init.con";
  scene.editorConfig.rawLevelPath = (dir.path() / "old").string() + "/";
  // Naming the level expands the raw levels folder set just above, which gives "<dir>/old/Kept/";
  // the order of the two matters.
  scene.SetLevelName("Kept");
  const std::string oldFolder = scene.editorConfig.levelPath;
  ASSERT_EQ(oldFolder, (dir.path() / "old" / "Kept").string() + "/");

  WhenOpen([&](DirectoriesDialog& dialog) {
    dialog.Edit(Folder::Levels)->setText(QString::fromStdString((dir.path() / "new").string()));
  });
  frame->OnCommand(command::Directories);
  EXPECT_EQ(seenModalFlag, 1);
  EXPECT_EQ(scene.modalDialogOpen, 0);
  EXPECT_EQ(scene.editorConfig.levelsRoot, (dir.path() / "new").string() + "/");
  // The levels root moves, but the level that is open keeps its folder. In the dialog's own test
  // the level's folder follows the new root, so this check covers what the frame's command adds to
  // the dialog.
  EXPECT_EQ(scene.editorConfig.levelPath, oldFolder);
  EXPECT_NE(TempDir::Read(dir.path() / "init.con")
                .find("editor.path.level " + (dir.path() / "new").string() + "/"),
            std::string::npos);

  ASSERT_TRUE(scene.SaveAll(false));
  EXPECT_TRUE(fs::exists(fs::path(oldFolder) / "Heightmap.raw"));
  EXPECT_TRUE(fs::exists(fs::path(oldFolder) / "init.con"));
  // Nothing creates the new levels folder, neither OK nor the save, so a file that strayed there
  // would show by the folder's mere existence.
  EXPECT_FALSE(fs::exists(dir.path() / "new"));

  // Cancel changes nothing.
  const std::string settings = TempDir::Read(dir.path() / "init.con");
  // The false presses Cancel after the base was typed, so the edit is really changed when the
  // dialog is dismissed.
  WhenOpen([](DirectoriesDialog& dialog) { dialog.Edit(Folder::Base)->setText("/x"); }, false);
  frame->OnCommand(command::Directories);
  EXPECT_EQ(TempDir::Read(dir.path() / "init.con"), settings);
  EXPECT_EQ(scene.editorConfig.rawBasePath, "");
}

}  // namespace
