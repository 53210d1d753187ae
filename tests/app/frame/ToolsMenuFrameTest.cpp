// The Tools menu in the main frame: placed by every level initialisation, run from its items.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "app/ToolRunner.h"
#include "app/frame/CMainFrame.h"
#include "platform/system/Log.h"
#include "tests/app/frame/FrameFixture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The menu's entries in one line: item texts, "-" for separators, submenus as "title{...}".
std::string Entries(const QMenu& menu) {
  std::string text;
  for (QAction* action : menu.actions()) {
    if (!text.empty()) text += ' ';
    if (action->isSeparator()) {
      text += '-';
    } else if (action->menu()) {
      text += action->text().toStdString() + '{' + Entries(*action->menu()) + '}';
    } else {
      text += action->text().toStdString() + '=' + std::to_string(action->data().toInt());
    }
  }
  return text;
}

// An editor folder whose settings describe a Tools menu; the frame is made in it.
class ToolsMenuFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> settings = {
        "editor.menu.addItem &Mark",
        "editor.menu.setCommand /bin/sh",
        "editor.menu.setArguments -c \"echo > $editorPath/marked\"",
        "editor.menu.addSeparator",
        "editor.menu.addSubMenu &More",
        "editor.menu.addItem Inner",
        "editor.menu.setCommand /bin/sh",
        "editor.menu.setArguments -c \"echo > '$editorPath/inner ran'\"",
        "editor.menu.endSubMenu",
    };
    // Ids go on past 3001; the last item is still one that runs.
    for (int id = 2003; id <= 3002; ++id) {
      settings.push_back("editor.menu.addItem Item " + std::to_string(id));
    }
    settings.push_back("editor.menu.setCommand /bin/sh");
    settings.push_back("editor.menu.setArguments -c \"echo > $editorPath/last\"");
    folder.WriteCrLf("init.con", settings);
    frame = std::make_unique<CMainFrame>(RecordingFactory(), [](int) {});
    ASSERT_TRUE(frame->OnCreate());
  }
  void TearDown() override {
    // The tools started here are reaped before the folder goes.
    for (int i = 0; i < 200 && log.Text().find("Tool started") != std::string::npos &&
                    Count("Tool ended") < Count("Tool started");
         ++i) {
      PollEndedTools();
      std::this_thread::sleep_for(10ms);
    }
  }
  int Count(const std::string& line) const {
    int count = 0;
    for (std::size_t at = log.Text().find(line); at != std::string::npos;
         at = log.Text().find(line, at + 1)) {
      ++count;
    }
    return count;
  }
  bool Appears(const fs::path& file) const {
    for (int i = 0; i < 400 && !fs::exists(file); ++i) std::this_thread::sleep_for(10ms);
    return fs::exists(file);
  }

  TempDir folder;
  ScopedCurrentPath inFolder{folder.path()};
  ScriptedUi ui;
  ScopedUi scopedUi{ui};
  sys::LogCapture log;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(ToolsMenuFrameTest, EveryLevelInitialisationPutsAFreshToolsMenuInTheFifthPlace) {
  const QList<QAction*> bar = frame->menuBar()->actions();
  ASSERT_EQ(bar.size(), 6);
  QPointer<QMenu> tools = bar[4]->menu();
  ASSERT_FALSE(tools.isNull());
  EXPECT_EQ(tools->title(), "&Tools");
  EXPECT_EQ(tools.data(), frame->ToolsMenuWidget());
  EXPECT_EQ(bar[5]->text(), "&Help");
  const std::string entries = Entries(*tools);
  EXPECT_EQ(entries.substr(0, entries.find(" Item 2003")), "&Mark=2001 - &More{Inner=2002}");
  EXPECT_NE(entries.find(" Item 3002=3002"), std::string::npos);

  // New level: the settings are read again and the menu is made anew, in the same place.
  ui.AnswerNewLevel(NewLevelChoice{});
  frame->OnNewLevel();
  const QList<QAction*> after = frame->menuBar()->actions();
  ASSERT_EQ(after.size(), 6);
  EXPECT_TRUE(tools.isNull()) << "the old menu is freed with its items";
  ASSERT_NE(after[4]->menu(), nullptr);
  EXPECT_EQ(after[4]->menu(), frame->ToolsMenuWidget());
  EXPECT_EQ(Entries(*after[4]->menu()), entries);
  EXPECT_EQ(after[5]->text(), "&Help");
}

TEST_F(ToolsMenuFrameTest, ChosenItemsRunTheirOwnCommandAlsoInSubmenusAndPast3001) {
  QMenu* tools = frame->ToolsMenuWidget();
  ASSERT_NE(tools, nullptr);
  QAction* inner = tools->findChild<QAction*>("tool_2002");
  ASSERT_NE(inner, nullptr);
  inner->trigger();
  EXPECT_TRUE(Appears(folder.path() / "inner ran"));
  EXPECT_FALSE(fs::exists(folder.path() / "marked"));

  QAction* last = tools->findChild<QAction*>("tool_3002");
  ASSERT_NE(last, nullptr);
  last->trigger();
  EXPECT_TRUE(Appears(folder.path() / "last"));

  // An id without an item does nothing.
  frame->OnToolsCommand(2000);
  frame->OnToolsCommand(3003);
  EXPECT_EQ(Count("Tool started"), 2);
  EXPECT_TRUE(ui.shown.empty());
}

}  // namespace
