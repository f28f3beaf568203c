/*
 * Drives the real setup window in a temporary prefix with drives c and d and a download address on
 * a refusing port. Each test opens the window through the fixture, clicks or types with QTest, and
 * checks layout, page moves, the Cancel question, error boxes, field parsing, drive choice,
 * progress scaling and the icon. Message boxes are answered in advance through AnswerNextBox
 * before the click that raises them.
 */
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <utility>

#include "app/SetupWindow_posix.h"
#include "platform/base/Exception.h"
#include "support/ChildProcess.h"
#include "support/QtTestSupport.h"
#include "wizard/FormDesign.h"

namespace setup {
namespace {

// A download server that is not there: the first download fails at once.
BuildConfiguration Unreachable() {
  return {{"http://127.0.0.1:" + std::to_string(test::RefusingPort()) + "/catalogus/korvane/", ""},
          "sleutel "};
}

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() = default;
  void Click(ControlId control) { QTest::mouseClick(view().Control(control), Qt::LeftButton); }
  QtWizardView& view() { return QtView(*window_); }
  void Open() {
    window_ = std::make_unique<SetupWindow>(files_, translation_, Unreachable());
    view().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
  }

  // The comma expression creates the application before any widget-owning member is built.
  bool application_ = (test::Application(), true);
  test::TempDir prefix_;
  // The prefix holds drives c and d; the drive list and the D: mapping below depend on that.
  FileSystem files_{(test::MakePrefix(prefix_.Path(), {'c', 'd'}), prefix_.Path())};
  TranslationPlatform translation_{SETUP_BINARY_DIR "/app"};
  std::unique_ptr<SetupWindow> window_;
};

TEST_F(WindowTest, ControlsSitWhereTheDesignPutsThem) {
  Open();
  // The window is fixed at 535x392: minimum equal to maximum means it cannot be resized.
  EXPECT_EQ(view().size(), QSize(535, 392));
  EXPECT_EQ(view().minimumSize(), view().maximumSize());
  EXPECT_FALSE(view().windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(view().windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(view().windowTitle(), "Programma - Setup");
  for (const auto& c : MainFormDesign().components) {
    if (c.kind == ControlKind::Form || c.kind == ControlKind::NonVisual ||
        c.kind == ControlKind::Page)
      continue;
    QWidget* w = view().Control(c.id);
    ASSERT_NE(w, nullptr) << c.name;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      // Labels keep their designed corner and grow to fit their text.
      EXPECT_EQ(w->pos(), QPoint(c.left, c.top)) << c.name;
      // Labels may only grow from their designed size, never shrink.
      EXPECT_GE(w->width(), c.width) << c.name;
      EXPECT_GE(w->height(), c.height) << c.name;
      if (!label->wordWrap()) {
        // A single-line label must be at least as wide as its text in its own font.
        EXPECT_GE(w->width(), label->fontMetrics().horizontalAdvance(label->text())) << c.name;
      }
    } else {
      EXPECT_EQ(w->geometry(), QRect(c.left, c.top, c.width, c.height)) << c.name;
    }
    EXPECT_EQ(w->font().family(), "Tahoma") << c.name;
    // Headings are 13 pixels and bold; every other control is 11 pixels and not bold.
    EXPECT_EQ(w->font().pixelSize(), c.heading ? 13 : 11) << c.name;
    EXPECT_EQ(w->font().bold(), c.heading) << c.name;
    // Finish starts behind Next, where nothing reaches it.
    EXPECT_EQ(w->isHidden(), !c.visible || c.role == ControlRole::FinishButton) << c.name;
    // Directory fields are not compared with the design text; the data location field is checked
    // on its own just below.
    if (!c.text.empty() && c.kind != ControlKind::DirectoryEdit) {
      EXPECT_EQ(view().Text(c.id), std::string(c.text)) << c.name;
    }
  }
  EXPECT_EQ(view().Text(control::kDataLocation), "GegevensLocatie");
  auto* red = qobject_cast<QLabel*>(view().Control(control::kFirewallWarning));
  EXPECT_EQ(red->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_TRUE(red->wordWrap());
  // Next in front of Finish at the same place.
  const QPoint middle = view().Control(control::kNext)->geometry().center();
  // childAt at Next's centre finding Next shows that Next is stacked above Finish.
  EXPECT_EQ(view().Control(control::kButtonBar)->childAt(middle), view().Control(control::kNext));
  EXPECT_FALSE(view().Control(control::kGerman)->isVisible());
  EXPECT_TRUE(view().Checked(control::kDutch));
  EXPECT_TRUE(view().Checked(control::kDataOnThisPc));
  EXPECT_FALSE(view().Checked(control::kUseProxy));
}

// The places a user finds the window's buttons in, written out here rather than read
// from the design table the window is built from: a button moved in the table, or one
// left behind another, shows here.
TEST_F(WindowTest, TheButtonsAreWhereTheUserLooksForThem) {
  Open();
  EXPECT_EQ(view().size(), QSize(535, 392));
  EXPECT_EQ(view().contentsRect(), QRect(0, 0, 535, 392));
  // Both places are in window coordinates, with the contents filling the window from (0, 0).
  const QRect front(456, 360, 75, 25);  // Next, and Finish once it is in front
  const QRect cancel(8, 360, 75, 25);
  // What the user would hit in the middle of a place, and where that widget really is.
  auto hitAt = [this](const QRect& place) {
    QWidget* hit = view().childAt(place.center());
    return std::pair(hit, hit ? QRect(hit->mapTo(&view(), QPoint(0, 0)), hit->size()) : QRect());
  };
  auto clickAt = [this](const QRect& place) {
    QWidget* hit = view().childAt(place.center());
    ASSERT_NE(hit, nullptr);
    // mouseClick wants a position inside hit, so the window point is mapped into it.
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&view(), place.center()));
  };

  EXPECT_EQ(hitAt(front), std::pair(view().Control(control::kNext), front));
  EXPECT_EQ(hitAt(cancel), std::pair(view().Control(control::kCancel), cancel));
  clickAt(front);
  // Next on the language page moves to kStart.
  EXPECT_EQ(view().PageIndex(), kStart);

  test::AnswerNextBox(nullptr, QMessageBox::Yes);
  clickAt(cancel);
  ASSERT_EQ(view().PageIndex(), kAbort);
  EXPECT_EQ(hitAt(front), std::pair(view().Control(control::kFinish), front));
  // With Cancel hidden on the Abort page, the point lands on the button bar itself.
  EXPECT_EQ(hitAt(cancel).first, view().Control(control::kButtonBar));
  clickAt(front);
  EXPECT_TRUE(view().WasClosed());
}

TEST_F(WindowTest, ClickThroughToTheProxyPageAndAnswerCancelBothWays) {
  Open();
  EXPECT_EQ(view().PageIndex(), kSelectTaal);
  EXPECT_EQ(view().Drive(), 'C');
  // The loop relies on the page numbers from kStart to kProxySettings being consecutive.
  for (int page = kStart; page <= kProxySettings; ++page) {
    Click(control::kNext);
    EXPECT_EQ(view().PageIndex(), page);
  }
  // The question: caption, two lines, No as default (a Return meant for Next must not end
  // the installation) and for Escape.
  bool asked = false;
  test::AnswerNextBox(
      [&](QMessageBox& box) {
        asked = true;
        EXPECT_EQ(box.windowTitle(), "WAARSCHUWING");
        EXPECT_EQ(box.text(), "De installatie is niet voltooid.\nBent u zeker ?");
        EXPECT_EQ(box.icon(), QMessageBox::Question);
        EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
        EXPECT_EQ(box.escapeButton(), box.button(QMessageBox::No));
        // The toolkit's own texts in Dutch, from the catalogue that holds only those.
        EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "&Ja");
        EXPECT_EQ(box.button(QMessageBox::No)->text(), "&Nee");
      },
      QMessageBox::No);
  Click(control::kCancel);
  EXPECT_TRUE(asked);
  EXPECT_EQ(view().PageIndex(), kProxySettings);
  // Closing the box answers No too.
  test::AnswerNextBox(nullptr, QMessageBox::NoButton);
  Click(control::kCancel);
  EXPECT_EQ(view().PageIndex(), kProxySettings);
  // Escape answers No.
  test::AnswerNextBox([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); },
                      QMessageBox::NoButton);
  Click(control::kCancel);
  EXPECT_EQ(view().PageIndex(), kProxySettings);

  // Only Yes leaves for the Abort page, where Cancel hides and Finish comes to the front.
  test::AnswerNextBox(nullptr, QMessageBox::Yes);
  Click(control::kCancel);
  EXPECT_EQ(view().PageIndex(), kAbort);
  EXPECT_TRUE(view().Control(control::kCancel)->isHidden());
  EXPECT_EQ(view().Front(), FrontButton::Finish);
  const QPoint middle = view().Control(control::kFinish)->geometry().center();
  EXPECT_EQ(view().Control(control::kButtonBar)->childAt(middle), view().Control(control::kFinish));
  Click(control::kFinish);
  EXPECT_TRUE(view().WasClosed());
}

TEST_F(WindowTest, AFailingStepShowsAbortThenTheErrorBox) {
  Open();
  // Three clicks reach the page before the download; the fourth click starts the download to the
  // refusing port.
  for (int i = 0; i < 3; ++i) Click(control::kNext);
  bool shown = false;
  test::AnswerNextBox(
      [&](QMessageBox& box) {
        shown = true;
        EXPECT_EQ(box.windowTitle(), "Setup");
        EXPECT_EQ(box.text(), "Socketfout nr. 10061\nVerbinding geweigerd.");
        EXPECT_EQ(box.icon(), QMessageBox::Critical);
        EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(view().PageIndex(), kAbort);  // Abort is shown before the box
        // The hourglass is still up while the box shows; afterwards the cursor is back to default
        // with no override left.
        EXPECT_EQ(view().CurrentCursor(), Cursor::HourGlass);
      },
      QMessageBox::Ok);
  Click(control::kNext);
  EXPECT_TRUE(shown);
  EXPECT_EQ(view().PageIndex(), kAbort);
  EXPECT_EQ(view().CurrentCursor(), Cursor::Default);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WindowTest, ShowPageRuleAndFocus) {
  Open();
  view().Control(control::kDutch)->setFocus();
  // Indexes 9 and -1 lie outside the pages and are ignored, so the first page stays.
  view().ShowPage(9);
  view().ShowPage(-1);
  EXPECT_EQ(view().PageIndex(), kSelectTaal);
  view().ShowPage(kProxySettings);
  // Focus inside the page container moves to the new page's first control.
  EXPECT_EQ(QApplication::focusWidget(), view().Control(control::kUseProxy));
  // Focus outside the page container stays where it is.
  view().Control(control::kCancel)->setFocus();
  view().ShowPage(kLocatie);
  EXPECT_EQ(QApplication::focusWidget(), view().Control(control::kCancel));
}

TEST_F(WindowTest, FieldsReadAsTheLogicExpects) {
  Open();
  view().ShowPage(kProxySettings);
  auto* port = qobject_cast<QLineEdit*>(view().Control(control::kProxyPort));
  // Non-digits are dropped as typed while the minus stays: "-8a0x8" becomes "-808".
  QTest::keyClicks(port, "-8a0x8");
  EXPECT_EQ(port->text(), "-808");
  EXPECT_EQ(view().AsInteger(control::kProxyPort), -808);
  port->setText("99999999999");
  // Eleven digits are beyond int range and read as 0.
  EXPECT_EQ(view().AsInteger(control::kProxyPort), 0);
  EXPECT_EQ(port->alignment() & Qt::AlignRight, Qt::AlignRight);

  auto* drives = qobject_cast<QComboBox*>(view().Control(control::kInstallDrive));
  ASSERT_EQ(drives->count(), 2);
  // Item 1 is drive d of the prefix, shown with its Windows letter.
  EXPECT_EQ(drives->itemText(1), "drive_d (D:)");
  drives->setCurrentIndex(1);
  EXPECT_EQ(view().Drive(), 'D');
  // Q is not in the list, so the selection stays on D.
  view().SetDrive('Q');
  EXPECT_EQ(view().Drive(), 'D');

  view().SetFolderChooser(
      [&](QWidget*, const std::filesystem::path&) -> std::optional<std::filesystem::path> {
        // The stub chooser makes the folder under drive_d and returns it, which the field shows as
        // D:\Gegevens.
        std::filesystem::create_directories(prefix_.Path() / "drive_d" / "Gegevens");
        return prefix_.Path() / "drive_d" / "Gegevens";
      });
  view().ShowPage(kData);
  QTest::mouseClick(view().Control(control::kDataLocation)->findChild<QToolButton*>(),
                    Qt::LeftButton);
  EXPECT_EQ(view().Text(control::kDataLocation), "D:\\Gegevens");

  // A folder on none of the drives has no Windows name: the field keeps its text.
  view().SetFolderChooser(
      [](QWidget*, const std::filesystem::path&) -> std::optional<std::filesystem::path> {
        return "/";
      });
  bool told = false;
  test::AnswerNextBox(
      [&](QMessageBox& box) {
        told = true;
        EXPECT_EQ(box.text(), "De gekozen map ligt niet op een vaste schijf.");
      },
      QMessageBox::Ok);
  QTest::mouseClick(view().Control(control::kDataLocation)->findChild<QToolButton*>(),
                    Qt::LeftButton);
  EXPECT_TRUE(told);
  // After the refused folder, the field still holds the earlier D:\Gegevens.
  EXPECT_EQ(view().Text(control::kDataLocation), "D:\\Gegevens");
}

TEST_F(WindowTest, ProgressBarDrawsOutOfRangePositionsAtTheNearestEnd) {
  Open();
  auto* bar = qobject_cast<QProgressBar*>(view().Control(control::kProgressBar));
  view().SetProgressMax(1000);
  view().SetProgressPosition(250);
  // 250 of 1000 is a quarter; the check compares with the bar's own maximum rather than 1000.
  EXPECT_EQ(bar->value() * 4, bar->maximum());
  view().SetProgressPosition(5000);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_EQ(view().ProgressPosition(), 5000);  // kept as given
  view().SetProgressPosition(-3);
  EXPECT_EQ(bar->value(), 0);
  // 6 << 30 is 6442450944, above the 32-bit int maximum; half of it must still draw at half the
  // bar.
  view().SetProgressMax(std::int64_t{6} << 30);  // beyond 32 bits
  view().SetProgressPosition(std::int64_t{3} << 30);
  EXPECT_EQ(bar->value() * 2, bar->maximum());
}

// The prefix holds drives d and e only, so the first listed drive, D, is chosen.
TEST_F(WindowTest, TheDriveListFallsBackWithoutC) {
  test::TempDir other;
  test::MakePrefix(other.Path(), {'d', 'e'});
  FileSystem files(other.Path());
  SetupWindow window(files, translation_, Unreachable());
  EXPECT_EQ(QtView(window).Drive(), 'D');
}

// Every path below root, relative to it.
std::vector<std::string> Tree(const std::filesystem::path& root) {
  // Sorted so that two listings compare equal whatever order the directory walk gives.
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    paths.push_back(entry.path().lexically_relative(root).string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// A prefix whose drives are gone: Locatie lists nothing, Next there says what to do and
// stays, and nothing is written anywhere. (No prefix at all is asked about before.)
TEST_F(WindowTest, WithoutADriveLocatieSaysWhatToDoAndWritesNothing) {
  test::TempDir home;
  // dosdevices exists but is empty, so the prefix has no drives.
  const auto prefix = home.Path() / ".wine";
  std::filesystem::create_directories(prefix / "dosdevices");
  // Snapshot of everything under home, compared at the end to prove nothing was written.
  const auto before = Tree(home.Path());
  FileSystem files(prefix);
  test::MessageBoxWatcher boxes;
  SetupWindow window(files, translation_, Unreachable());
  QtView(window).show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&QtView(window)));
  // Two Next clicks reach Locatie.
  for (int i = 0; i < 2; ++i)
    QTest::mouseClick(QtView(window).Control(control::kNext), Qt::LeftButton);
  ASSERT_EQ(QtView(window).PageIndex(), kLocatie) << ::testing::PrintToString(boxes.seen.size());
  EXPECT_EQ(qobject_cast<QComboBox*>(QtView(window).Control(control::kInstallDrive))->count(), 0);
  // '\0' is the drive reported when the list is empty.
  EXPECT_EQ(QtView(window).Drive(), '\0');

  QTest::mouseClick(QtView(window).Control(control::kNext), Qt::LeftButton);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].title, "Setup");
  EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(boxes.seen[0].text.startsWith("Er is geen vaste schijf gevonden"));
  EXPECT_TRUE(boxes.seen[0].text.contains("winecfg"));
  // The message must hold no NUL character from the missing drive letter.
  EXPECT_FALSE(boxes.seen[0].text.contains(QChar(u'\0')));
  EXPECT_EQ(QtView(window).PageIndex(), kLocatie);
  EXPECT_EQ(QtView(window).CurrentCursor(), Cursor::Default);
  EXPECT_EQ(Tree(home.Path()), before);
}

// Task bars and window lists show the program's own icon, in small and large sizes.
TEST_F(WindowTest, TheWindowHasTheProgramsIcon) {
  Open();
  const QIcon icon = view().windowIcon();
  ASSERT_FALSE(icon.isNull());
  for (int size : {16, 32, 48, 256}) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
    const QImage image = icon.pixmap(size).toImage();
    EXPECT_EQ(image.size(), QSize(size, size));
    // Drawn, not blank: the middle holds the box.
    EXPECT_GT(qAlpha(image.pixel(size / 2, size * 3 / 4)), 200);
  }
}

}  // namespace
}  // namespace setup
