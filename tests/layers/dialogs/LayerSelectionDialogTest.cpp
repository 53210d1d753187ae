/*
 * Drives the layer selection dialog through its own widgets and checks what lands in a slot of a
 * layer tree, here the first child of a noise selector. The dialog offers new layers by kind and
 * layer files from a library folder, which is listed on opening, so a test writes its library
 * files before it calls Open(). The tests then click and look at the slot, the dialog's visibility
 * and the script's events, where messages, questions and shown editors are recorded as text.
 * Questions take their answers from the same script.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <sys/stat.h>

#include "layers/TextureFileLayer.h"
#include "layers/dialogs/LayerKindIcons.h"
#include "layers/dialogs/LayerSelectionDialog.h"
#include "tests/layers/SelectorGrid.h"
#include "tests/layers/dialogs/LayerDialogsTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Puts CR LF after every line, the last one included, so {"a", ""} gives "a\r\n\r\n" and an empty
// list gives an empty text.
std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The example of a library file: a noise selector with a black and a white child.
const std::string kGrass = CrLf({"layer.1.0", "noise", "Grass mix", "0.3", "0.7", "4711", "1", "9",
                                 "color", "-16777216", "color", "-1"});

// The slot under test is parent.child1. It starts with a black layer, and a changed address or
// keyword there tells a test that the dialog has replaced it.
class LayerSelectionTest : public testing::Test {
 protected:
  LayerSelectionTest() {
    parent.child1 = Plain(0xFF000000u);
    parent.child2 = Plain(0xFFFFFFFFu);
    // Two checks on new layers depend on this number: Generated expects 512 as the noise size, and
    // Terrain expects the layer to carry the same tile width as the host.
    host.terrain.tileWidth = 512;
  }
  // Runs before the members are destroyed, so windows still open at the end of a test go while the
  // parent and the host they were given still exist.
  void TearDown() override { DropLayerWindows(); }

  // Writes into "library" below the temporary directory. The dialog is handed no folder; inDir has
  // made that directory the current one.
  fs::path Library(const std::string& name, const std::string& text) {
    return dir.Write(fs::path("library") / name, text);
  }
  // The dialog for the parent's first child, shown.
  LayerSelectionDialog* Open() {
    // The slot itself is passed, so OK can exchange the layer in place. Tests ask isVisible()
    // after the dialog has closed, so closing must not destroy the object at once.
    auto* dialog = new LayerSelectionDialog(parent, parent.child1, host);
    dialog->show();
    return dialog;
  }
  // Controls are found by number. Besides the three here, the tests use 2 for Cancel, 1039 and
  // 1040 for the radio buttons that switch to the kinds and to the library, and 1041 for Delete.
  static QListWidget* Kinds(QWidget* dialog) { return Control<QListWidget>(dialog, 1038); }
  static QListWidget* Items(QWidget* dialog) { return Control<QListWidget>(dialog, 1043); }
  static QPushButton* Ok(QWidget* dialog) { return Control<QPushButton>(dialog, 1); }
  // A click on row `row` of `list`, as a person selects an entry.
  static void Click(QListWidget* list, int row) {
    // visualItemRect answers in viewport coordinates, and the viewport is the widget that receives
    // the mouse in a Qt item view. The row must exist: item(-1), from a Row that found nothing, is
    // null.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
  }
  // A double-click on row `row`: press, release, the second press and its release.
  static void DoubleClick(QListWidget* list, int row) {
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    // The double-click may already have closed the dialog. The list still has to exist to receive
    // this release.
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
  }
  // click() also emits the clicked signal, as a person's click does; setChecked() would emit only
  // the toggled one.
  static void ShowLibrary(QWidget* dialog) { Control<QRadioButton>(dialog, 1040)->click(); }
  // Compares whole texts with regard to case, so "Rock" and "rock" are found as two different
  // rows. Gives -1 when no entry matches.
  static int Row(QListWidget* list, const QString& text) {
    for (int row = 0; row < list->count(); ++row) {
      if (list->item(row)->text() == text) return row;
    }
    return -1;
  }
  // The event must match as a whole, and may lie anywhere since the list was last cleared.
  bool Shown(const std::string& event) const {
    const auto& events = ui.script.events;
    return std::find(events.begin(), events.end(), event) != events.end();
  }
  // Looks only at the prefix, for tests where the wording after it differs from case to case.
  bool AnyError() const {
    return std::any_of(ui.script.events.begin(), ui.script.events.end(),
                       [](const std::string& e) { return e.starts_with("error Error: "); });
  }

  // The order of these members matters. They are built from top to bottom and destroyed in
  // reverse, so inDir goes before the directory it points into, and whatever is built from an
  // earlier member goes before that member.
  TempDir dir;
  sys::ScopedCurrentPath inDir{dir.path()};
  TestHost host;
  DialogLayerUi ui{host};
  ScopedLayerUi installed{ui};
  NoiseSelectorLayer parent;
};

// ---- The lists ----

TEST_F(LayerSelectionTest, OpensOnTheKindsWithOkDisabled) {
  LayerSelectionDialog* dialog = Open();
  EXPECT_EQ(dialog->windowTitle(), "Layer selection");
  // The dialog does not block: Open() returns at once and the test goes on to click in it.
  EXPECT_FALSE(dialog->isModal());
  EXPECT_TRUE(Control<QRadioButton>(dialog, 1039)->isChecked());
  EXPECT_TRUE(Kinds(dialog)->isVisible());
  EXPECT_FALSE(Items(dialog)->isVisible());
  // Delete concerns library files only, so it is disabled while the kinds are listed.
  EXPECT_FALSE(Control<QPushButton>(dialog, 1041)->isEnabled());
  EXPECT_FALSE(Ok(dialog)->isEnabled());
  const char* texts[] = {"Plain color",     "Texture file",      "Noise selector",
                         "Height selector", "Slope selector",    "Stripe selector",
                         "Color adjust",    "Geometry transform"};
  ASSERT_EQ(Kinds(dialog)->count(), 8);
  for (int row = 0; row < 8; ++row) {
    QListWidgetItem* item = Kinds(dialog)->item(row);
    EXPECT_EQ(item->text(), texts[row]);
    // The role after UserRole holds the kind's number, which for the kinds equals the row. Library
    // items use the same role and numbers, with -1 for no known kind.
    EXPECT_EQ(item->data(Qt::UserRole + 1).toInt(), row);
    EXPECT_FALSE(item->icon().isNull());
    EXPECT_EQ(item->icon().pixmap(16, 16).size(), QSize(16, 16));
  }
  // The eight icons differ from one another.
  std::vector<QImage> images;
  // QPixmap has no comparison by content, so the icons are compared as images.
  for (int kind = 0; kind < 8; ++kind) images.push_back(LayerKindIcon(kind).pixmap(16).toImage());
  for (int a = 0; a < 8; ++a) {
    for (int b = a + 1; b < 8; ++b) EXPECT_NE(images[a], images[b]) << a << " and " << b;
  }
  // The numbers just outside 0 to 7 give a null icon. A library item of kind -1 relies on this to
  // show none.
  EXPECT_TRUE(LayerKindIcon(8).isNull());
  EXPECT_TRUE(LayerKindIcon(-1).isNull());

  ShowLibrary(dialog);
  EXPECT_FALSE(Kinds(dialog)->isVisible());
  EXPECT_TRUE(Items(dialog)->isVisible());
  EXPECT_TRUE(Control<QPushButton>(dialog, 1041)->isEnabled());
  Control<QRadioButton>(dialog, 1039)->click();
  EXPECT_TRUE(Kinds(dialog)->isVisible());
  EXPECT_FALSE(Control<QPushButton>(dialog, 1041)->isEnabled());
}

TEST_F(LayerSelectionTest, ListsTheLibraryByNameWithoutRegardToCase) {
  Library("Rocks.txt", CrLf({"layer.1.0", "slope"}));
  Library("Grass.txt", kGrass);
  Library("notes.txt", CrLf({"Things to paint", "noise"}));
  Library("Rock.TXT", CrLf({"layer.1.0", "adjust", "", "1", "1", "1", "color", "-1"}));
  // This needs a file system that distinguishes case; elsewhere it would overwrite Rock.TXT and
  // the twins would be one file.
  Library("rock.txt", CrLf({"layer.1.0", "color", "-16777216"}));
  Library("Odd.txt", CrLf({"layer.1.0", "banana"}));
  Library("Unix.txt", "layer.1.0\nstripe\n");
  Library("Tag only.txt", "layer.1.0");
  Library("Empty.txt", "");
  Library("Old.txt.bak", CrLf({"layer.1.0", "noise"}));
  // 10 << 20 is 10,485,760, so with the nine characters of the tag the file has 10,485,769 bytes,
  // all on one line.
  Library("Big.txt", "layer.1.0" + std::string(10 << 20, 'x'));
  fs::create_directories(dir.path() / "library" / "Folder.txt");
  // An ordinary open of a pipe for reading waits until somebody writes. A listing that opened this
  // one like a file would hang the test.
  ASSERT_EQ(mkfifo((dir.path() / "library" / "Pipe.txt").c_str(), 0600), 0);

  LayerSelectionDialog* dialog = Open();
  QListWidget* items = Items(dialog);
  struct Expected {
    const char* text;
    const char* file;
    int kind;
  };
  // The order ignores case, and between the twins the upper-case "Rock" comes first. The numbers
  // are rows of the list of kinds: "noise" is 2, "slope" 4, "stripe" 5 and "adjust" 6.
  const Expected expected[] = {{"Grass", "Grass.txt", 2}, {"Odd", "Odd.txt", -1},
                               {"Rock", "Rock.TXT", 6},   {"rock", "rock.txt", 0},
                               {"Rocks", "Rocks.txt", 4}, {"Tag only", "Tag only.txt", -1},
                               {"Unix", "Unix.txt", 5}};
  ASSERT_EQ(items->count(), static_cast<int>(std::size(expected)));
  for (int row = 0; row < items->count(); ++row) {
    const Expected& e = expected[row];
    QListWidgetItem* item = items->item(row);
    EXPECT_EQ(item->text(), e.text) << row;
    // The item's text has lost the extension, so the file is identified by the path kept in
    // UserRole, with the case of its name intact.
    EXPECT_EQ(fs::path(item->data(Qt::UserRole).toByteArray().toStdString()).filename(), e.file);
    EXPECT_EQ(item->data(Qt::UserRole + 1).toInt(), e.kind) << e.text;
    // A file naming no kind has no icon, not the icon of the item before it.
    EXPECT_EQ(item->icon().isNull(), e.kind < 0) << e.text;
  }

  // OK reads the item's own file: the case twins stay apart.
  ShowLibrary(dialog);
  Click(items, Row(items, "rock"));
  Ok(dialog)->click();
  // Stops here on another kind, because the cast to a reference below would throw std::bad_cast.
  ASSERT_EQ(parent.child1->Keyword(), "color");
  // The file says -16777216, which as an unsigned 32-bit number is 4294967296 - 16777216 =
  // 4278190080, or 0xFF000000.
  EXPECT_EQ(dynamic_cast<PlainColorLayer&>(*parent.child1).color, 0xFF000000u);
  dialog = Open();
  ShowLibrary(dialog);
  Click(Items(dialog), Row(Items(dialog), "Rock"));
  Ok(dialog)->click();
  EXPECT_EQ(parent.child1->Keyword(), "adjust");
}

// ---- New layers ----

struct KindCase {
  // The entry to click in the list of kinds. With its spaces replaced it also names the test case.
  const char* text;
  const char* displayName;
  // Gets the host as well, because the height and slope selectors are compared with the host's
  // terrain.
  std::function<void(Layer&, const TestHost&)> check;
};

// Serves new selectors and the example file alike, whose children are -16777216 and -1. A failed
// ASSERT leaves only this function; the caller goes on with its next check.
void BlackAndWhite(const Layer& layer) {
  ASSERT_NE(layer.child1, nullptr);
  ASSERT_NE(layer.child2, nullptr);
  EXPECT_EQ(dynamic_cast<const PlainColorLayer&>(*layer.child1).color, 0xFF000000u);
  EXPECT_EQ(dynamic_cast<const PlainColorLayer&>(*layer.child2).color, 0xFFFFFFFFu);
}

// New selectors must come with their noise already generated. The octave count is a parameter
// because the stripe selector starts with 8 and the others with 9.
void Generated(const SelectorLayer& layer, int octaves) {
  const PerlinNoise& noise = layer.noise;
  EXPECT_EQ(noise.size, 512);
  EXPECT_EQ(noise.interpolation, 2);
  EXPECT_EQ(noise.firstOctave, 1);
  EXPECT_EQ(noise.octaveCount, octaves);
  // The value cannot be predicted, so the check only rules out 0.
  EXPECT_NE(noise.seed, 0) << "a seed of its own, from the clock";
  ExpectGridMade(layer);
}

// The height and slope selectors differ only in the upper threshold, 256 against 1, so they share
// this check.
void Terrain(const TerrainSelectorLayer& layer, const TestHost& host, float upper) {
  EXPECT_EQ(layer.lowThreshold, 0.0f);
  EXPECT_EQ(layer.highThreshold, upper);
  EXPECT_EQ(layer.thresholdWidth, 0.05f);
  EXPECT_TRUE(layer.useGradation);
  EXPECT_EQ(layer.terrain.tileWidth, host.terrain.tileWidth);
  BlackAndWhite(layer);
  Generated(layer, 9);
}

class NewKindTable : public LayerSelectionTest, public testing::WithParamInterface<KindCase> {};

TEST_P(NewKindTable, OkMakesTheKindWithItsNewValues) {
  const KindCase& c = GetParam();
  LayerSelectionDialog* dialog = Open();
  // Kept for its address only, since the layer is gone after OK. The comparison needs the new
  // layer to be made while the old one still exists; otherwise the same address could be handed
  // out again.
  const Layer* before = parent.child1.get();
  Click(Kinds(dialog), Row(Kinds(dialog), c.text));
  EXPECT_TRUE(Ok(dialog)->isEnabled());
  Ok(dialog)->click();
  ASSERT_NE(parent.child1.get(), before);
  // The name stays empty and the display name falls back to the kind in parentheses.
  EXPECT_EQ(parent.child1->name, "");
  EXPECT_EQ(parent.child1->GetDisplayName(), c.displayName);
  c.check(*parent.child1, host);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(LayerWindowsOpen());
  EXPECT_TRUE(Shown("show (Noise selector)")) << "the parent's editor comes back";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NewKindTable,
    testing::Values(KindCase{"Plain color", "(Plain color)",
                             [](Layer& l, const TestHost&) {
                               EXPECT_EQ(dynamic_cast<PlainColorLayer&>(l).color, 0xFFFFCC00u);
                             }},
                    KindCase{"Texture file", "(Texture file)",
                             [](Layer& l, const TestHost&) {
                               auto& texture = dynamic_cast<TextureFileLayer&>(l);
                               EXPECT_EQ(texture.path, "");
                               EXPECT_EQ(texture.width, 0);
                               // Without a file there is no pixel at (3, 4), and sampling must
                               // give 0 instead of reading from an image of width 0.
                               EXPECT_EQ(texture.Sample(3, 4), 0u);
                             }},
                    KindCase{"Noise selector", "(Noise selector)",
                             [](Layer& l, const TestHost&) {
                               auto& noise = dynamic_cast<NoiseSelectorLayer&>(l);
                               EXPECT_EQ(noise.lowThreshold, 0.0f);
                               EXPECT_EQ(noise.highThreshold, 1.0f);
                               BlackAndWhite(noise);
                               Generated(noise, 9);
                             }},
                    KindCase{"Height selector", "(Height selector)",
                             [](Layer& l, const TestHost& host) {
                               Terrain(dynamic_cast<HeightSelectorLayer&>(l), host, 256.0f);
                             }},
                    KindCase{"Slope selector", "(Slope selector)",
                             [](Layer& l, const TestHost& host) {
                               Terrain(dynamic_cast<SlopeSelectorLayer&>(l), host, 1.0f);
                             }},
                    KindCase{"Stripe selector", "(Stripe selector)",
                             [](Layer& l, const TestHost&) {
                               auto& stripe = dynamic_cast<StripeSelectorLayer&>(l);
                               EXPECT_EQ(stripe.lowThreshold, 0.0f);
                               EXPECT_EQ(stripe.highThreshold, 0.75f);
                               EXPECT_EQ(stripe.stripeCount, 300);
                               EXPECT_EQ(stripe.strength, 5.0f);
                               BlackAndWhite(stripe);
                               Generated(stripe, 8);
                             }},
                    KindCase{"Color adjust", "(Color adjust)",
                             [](Layer& l, const TestHost&) {
                               auto& adjust = dynamic_cast<ColorAdjustLayer&>(l);
                               EXPECT_EQ(adjust.saturation, 1.0f);
                               EXPECT_EQ(adjust.contrast, 1.0f);
                               EXPECT_EQ(adjust.brightness, 1.0f);
                               ASSERT_NE(adjust.child1, nullptr);
                               EXPECT_EQ(dynamic_cast<PlainColorLayer&>(*adjust.child1).color,
                                         0xFFFFCC00u);
                             }},
                    KindCase{"Geometry transform", "(Geometry transform)",
                             [](Layer& l, const TestHost&) {
                               auto& transform = dynamic_cast<TransformLayer&>(l);
                               EXPECT_EQ(transform.translationX, 0.0f);
                               EXPECT_EQ(transform.translationY, 0.0f);
                               EXPECT_EQ(transform.rotation, 0.0f);
                               EXPECT_EQ(transform.scaleX, 1.0f);
                               EXPECT_EQ(transform.scaleY, 1.0f);
                               EXPECT_TRUE(transform.matrix == math::Matrix{})
                                   << "built: the identity";
                               ASSERT_NE(transform.child1, nullptr);
                               EXPECT_EQ(dynamic_cast<PlainColorLayer&>(*transform.child1).color,
                                         0xFFFFCC00u);
                             }}),
    [](const testing::TestParamInfo<KindCase>& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so "Plain color"
      // becomes "Plain_color".
      std::string name = info.param.text;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST_F(LayerSelectionTest, OkWithNoSelectionDoesNothing) {
  LayerSelectionDialog* dialog = Open();
  const Layer* before = parent.child1.get();
  // A click on the empty space below the entries enables OK without selecting one.
  QListWidget* kinds = Kinds(dialog);
  const QRect last = kinds->visualItemRect(kinds->item(kinds->count() - 1));
  // The click below goes to bottom + 8, so this makes sure the point lies inside the viewport.
  ASSERT_LT(last.bottom() + 10, kinds->viewport()->height()) << "the list has empty space";
  QTest::mouseClick(kinds->viewport(), Qt::LeftButton, {}, QPoint(10, last.bottom() + 8));
  EXPECT_TRUE(Ok(dialog)->isEnabled());
  ASSERT_TRUE(kinds->selectedItems().isEmpty());
  Ok(dialog)->click();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(parent.child1.get(), before);
  // Neither a message nor the parent's editor has appeared, so OK returned quietly.
  EXPECT_TRUE(ui.script.events.empty());

  // The same in the library list.
  Library("Grass.txt", kGrass);
  // The open dialog listed the library before Grass.txt existed; only a newly opened one shows it.
  dialog->reject();
  dialog = Open();
  ShowLibrary(dialog);
  QTest::mouseClick(Items(dialog)->viewport(), Qt::LeftButton, {},
                    QPoint(10, Items(dialog)->viewport()->height() - 5));
  EXPECT_TRUE(Ok(dialog)->isEnabled());
  Ok(dialog)->click();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(parent.child1.get(), before);
}

TEST_F(LayerSelectionTest, DoubleClickIsOk) {
  LayerSelectionDialog* dialog = Open();
  QListWidget* kinds = Kinds(dialog);
  // An empty slot is valid too: the dialog has to fill it without looking at a previous layer.
  parent.child1.reset();
  DoubleClick(kinds, 0);
  ASSERT_NE(parent.child1, nullptr);
  EXPECT_EQ(dynamic_cast<PlainColorLayer&>(*parent.child1).color, 0xFFFFCC00u);
  EXPECT_FALSE(dialog->isVisible());

  Library("Grass.txt", kGrass);
  dialog = Open();
  ShowLibrary(dialog);
  DoubleClick(Items(dialog), 0);
  EXPECT_EQ(parent.child1->GetDisplayName(), "Grass mix");
}

TEST_F(LayerSelectionTest, CancelEscAndTheCloseBoxLeaveTheChild) {
  const std::vector<std::pair<const char*, std::function<void(LayerSelectionDialog*)>>> ways = {
      {"Cancel", [](LayerSelectionDialog* d) { Control<QPushButton>(d, 2)->click(); }},
      {"Esc", [](LayerSelectionDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"close box", [](LayerSelectionDialog* d) { d->close(); }},
  };
  for (const auto& [name, close] : ways) {
    SCOPED_TRACE(name);
    ui.script.events.clear();
    LayerSelectionDialog* dialog = Open();
    const Layer* before = parent.child1.get();
    // Selects the stripe selector, so that there is a choice to discard. Without a selection the
    // child would stay even if closing acted like OK.
    Click(Kinds(dialog), 5);
    close(dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(parent.child1.get(), before);
    // Compares the whole list: the parent's editor comes back exactly once, and no message goes
    // with it.
    EXPECT_EQ(ui.script.events, std::vector<std::string>{"show (Noise selector)"});
    EXPECT_FALSE(LayerWindowsOpen());
  }
}

// ---- Library items ----

TEST_F(LayerSelectionTest, LibraryOkPutsTheWholeTreeIntoTheSlot) {
  Library("Grass.txt", kGrass);
  LayerSelectionDialog* dialog = Open();
  ShowLibrary(dialog);
  Click(Items(dialog), 0);
  Ok(dialog)->click();
  auto& noise = dynamic_cast<NoiseSelectorLayer&>(*parent.child1);
  EXPECT_EQ(noise.name, "Grass mix");
  EXPECT_EQ(noise.lowThreshold, 0.3f);
  EXPECT_EQ(noise.highThreshold, 0.7f);
  // The seed comes from the file, unlike that of a new selector, so the stored pattern can be made
  // again.
  EXPECT_EQ(noise.noise.seed, 4711);
  ExpectGridMade(noise);  // generated from the file's seed
  BlackAndWhite(noise);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(Shown("show (Noise selector)"));
}

TEST_F(LayerSelectionTest, EveryPrefixGivesAWholeTreeOrLeavesTheSlot) {
  Library("Cut.txt", kGrass);
  // The last block's keyword is the last line that must be there: missing values read as 0.
  const std::size_t whole = kGrass.rfind("color") + 5;
  int replaced = 0;
  for (std::size_t n = 0; n <= kGrass.size(); ++n) {
    SCOPED_TRACE(n);
    ui.script.events.clear();
    LayerSelectionDialog* dialog = Open();
    ShowLibrary(dialog);
    Click(Items(dialog), 0);
    // The file is cut after it was listed.
    dir.Write("library/Cut.txt", kGrass.substr(0, n));
    // From the second replacement on, this is the tree of an earlier round, since the slot keeps
    // what it was given.
    Layer* before = parent.child1.get();
    Ok(dialog)->click();
    if (parent.child1.get() != before) {
      ++replaced;
      EXPECT_GE(n, whole);
      ASSERT_EQ(parent.child1->Keyword(), "noise");
      ASSERT_NE(parent.child1->child1, nullptr);
      ASSERT_NE(parent.child1->child2, nullptr);
      // Only the keyword is checked, because a cut at 74 leaves no color value behind it.
      EXPECT_EQ(parent.child1->child2->Keyword(), "color");
      EXPECT_FALSE(dialog->isVisible());
    } else {
      EXPECT_LT(n, whole);
      // One event means the error alone. The parent's editor must not come back while the dialog
      // is still open.
      ASSERT_EQ(ui.script.events.size(), 1u);
      EXPECT_TRUE(ui.script.events[0].starts_with(
          "error Error: The library item 'Cut' cannot be used.\n\nCut.txt"))
          << ui.script.events[0];
      EXPECT_TRUE(dialog->isVisible()) << "the dialog stays for another choice";
      dialog->reject();
    }
    // Put the example back for the next round's listing.
    dir.Write("library/Cut.txt", kGrass);
  }
  // The prefixes of 74 to 80 characters succeed, so the count is 80 - 74 + 1 = 7.
  EXPECT_EQ(replaced, static_cast<int>(kGrass.size() - whole + 1));
}

TEST_F(LayerSelectionTest, AnItemThatCannotBeReadLeavesTheSlot) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
  };
  const Case cases[] = {
      {"vanished", [](const fs::path& f) { fs::remove(f); }},
      {"a FIFO now",
       [](const fs::path& f) {
         fs::remove(f);
         mkfifo(f.c_str(), 0600);
       }},
      {"a folder now",
       [](const fs::path& f) {
         fs::remove(f);
         fs::create_directories(f);
       }},
      {"unknown keyword",
       [](const fs::path& f) {
         // "Color" with a capital is no keyword. The first child is sound, yet the whole tree has
         // to be dropped, not put into the slot with one child missing.
         std::ofstream(f, std::ios::binary) << CrLf(
             {"layer.1.0", "noise", "", "0", "1", "1", "1", "9", "color", "-1", "Color", "-1"});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.script.events.clear();
    const fs::path file = Library("Grass.txt", kGrass);
    LayerSelectionDialog* dialog = Open();
    ShowLibrary(dialog);
    Click(Items(dialog), 0);
    // Spoiled after the selection, so the item is still in the list and the fault shows only when
    // OK reads the file.
    c.spoil(file);
    Layer* before = parent.child1.get();
    Ok(dialog)->click();
    EXPECT_EQ(parent.child1.get(), before);
    EXPECT_TRUE(AnyError());
    EXPECT_TRUE(dialog->isVisible());
    dialog->reject();
    // Clears a folder or pipe out of the way, since the next round writes a plain file of the same
    // name. For a file that has vanished it does nothing.
    fs::remove_all(file);
  }
}

TEST_F(LayerSelectionTest, DeleteAsksThenDeletesTheItemsOwnFile) {
  const fs::path rocks = Library("Rocks.txt", CrLf({"layer.1.0", "slope"}));
  const fs::path upper = Library("Rock.TXT", CrLf({"layer.1.0", "adjust"}));
  const fs::path lower = Library("rock.txt", CrLf({"layer.1.0", "color"}));
  LayerSelectionDialog* dialog = Open();
  ShowLibrary(dialog);
  QListWidget* items = Items(dialog);
  auto* deleteButton = Control<QPushButton>(dialog, 1041);

  // No keeps both.
  Click(items, Row(items, "Rocks"));
  // The answers are set before the click that asks, and false stands for No.
  ui.script.answers = {false};
  deleteButton->click();
  EXPECT_EQ(ui.script.events.back(), "ask Warning: Delete library item 'Rocks'?");
  EXPECT_TRUE(fs::exists(rocks));
  EXPECT_NE(Row(items, "Rocks"), -1);
  // Delete leaves OK disabled whatever the answer was; the next click on an entry enables it
  // again.
  EXPECT_FALSE(Ok(dialog)->isEnabled());

  // Yes deletes the file and the item.
  Click(items, Row(items, "Rocks"));
  ui.script.answers = {true};
  deleteButton->click();
  EXPECT_FALSE(fs::exists(rocks));
  EXPECT_EQ(Row(items, "Rocks"), -1);
  EXPECT_FALSE(Ok(dialog)->isEnabled());

  // Only the item's own file goes, not its case twin.
  Click(items, Row(items, "Rock"));
  ui.script.answers = {true};
  deleteButton->click();
  EXPECT_FALSE(fs::exists(upper));
  EXPECT_TRUE(fs::exists(lower));
  EXPECT_EQ(items->count(), 1);
  EXPECT_EQ(items->item(0)->text(), "rock");

  // A deletion that fails is reported, and the item stays.
  fs::remove(lower);
  // Turns rock.txt into a folder that is not empty, which a plain remove refuses whatever the
  // user's rights are.
  fs::create_directories(lower / "inside");
  Click(items, 0);
  ui.script.answers = {true};
  const std::size_t before = ui.script.events.size();
  deleteButton->click();
  // Two events have been added: the question, and then the error.
  ASSERT_EQ(ui.script.events.size(), before + 2);
  EXPECT_TRUE(ui.script.events.back().starts_with(
      "error Error: The library item 'rock' was not deleted.\n\nrock.txt cannot be deleted: "))
      << ui.script.events.back();
  EXPECT_EQ(items->count(), 1);
  EXPECT_FALSE(Ok(dialog)->isEnabled());

  // With nothing selected Delete does nothing.
  items->clearSelection();
  // The count must stay the same, so not even the question is asked.
  const std::size_t quiet = ui.script.events.size();
  deleteButton->click();
  EXPECT_EQ(ui.script.events.size(), quiet);
}

}  // namespace
