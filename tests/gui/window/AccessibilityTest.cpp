// The window as a screen reader meets it, in-process through QAccessible: on every page,
// in Dutch and in French, the window is a dialog named by its title, every control that
// takes the focus or text has a name, and nothing of a hidden page is reported showing.
#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "app/SetupWindow_posix.h"
#include "support/ChildProcess.h"
#include "support/QtTestSupport.h"
#include "wizard/FormDesign.h"

namespace setup {
namespace {

std::string Describe(QAccessibleInterface* node) {
  QString what = QStringLiteral("role %1").arg(static_cast<int>(node->role()));
  if (QObject* object = node->object())
    what += QStringLiteral(" %1 %2").arg(object->metaObject()->className(), object->objectName());
  return (what + " \"" + node->text(QAccessible::Name) + "\"").toStdString();
}

// Walks every node below node; showing tells whether its parent is reported showing.
void ExpectNamedAndHonest(QAccessibleInterface* node, bool parentShowing,
                          std::vector<std::string>& problems) {
  const QAccessible::State state = node->state();
  const bool showing = !state.invisible;
  auto* widget = qobject_cast<QWidget*>(node->object());
  if (showing && (!parentShowing || (widget && !widget->isVisible())))
    problems.push_back("reported showing but hidden: " + Describe(node));
  const bool control =
      state.focusable || state.editable || node->role() == QAccessible::EditableText;
  if (showing && control && node->text(QAccessible::Name).trimmed().isEmpty())
    problems.push_back("no name: " + Describe(node));
  for (int i = 0; i < node->childCount(); ++i)
    if (QAccessibleInterface* child = node->child(i))
      ExpectNamedAndHonest(child, showing, problems);
}

// What a screen reader says for a control: the label tied to it when there is one (a
// drop-down list's own name is its current value on this platform), else its name.
QString SpokenName(QAccessibleInterface* node) {
  const auto labels = node->relations(QAccessible::Label);
  if (!labels.isEmpty()) return labels.front().first->text(QAccessible::Name);
  return node->text(QAccessible::Name);
}

class AccessibilityTest : public ::testing::Test {
 protected:
  void Open() {
    window_ = std::make_unique<SetupWindow>(
        files_, translation_,
        BuildConfiguration{
            {"http://127.0.0.1:" + std::to_string(test::RefusingPort()) + "/catalogus/korvane/",
             ""},
            "sleutel "});
    view().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
  }
  QtWizardView& view() { return QtView(*window_); }
  QAccessibleInterface* Node(ControlId control) {
    return QAccessible::queryAccessibleInterface(view().Control(control));
  }

  void ExpectEveryPageReadable(const std::string& language) {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&view());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Dialog);
    EXPECT_EQ(window->text(QAccessible::Name), view().windowTitle());
    for (int page = 0; page < view().PageCount(); ++page) {
      view().ShowPage(page);
      std::vector<std::string> problems;
      ExpectNamedAndHonest(window, true, problems);
      EXPECT_TRUE(problems.empty()) << language << " page " << page << ":\n"
                                    << ::testing::PrintToString(problems);
    }
  }

  bool application_ = (test::Application(), true);
  test::TempDir prefix_;
  FileSystem files_{(test::MakePrefix(prefix_.Path(), {'c', 'd'}), prefix_.Path())};
  TranslationPlatform translation_{SETUP_BINARY_DIR "/app"};
  std::unique_ptr<SetupWindow> window_;
};

TEST_F(AccessibilityTest, EveryPageInBothLanguages) {
  Open();
  ExpectEveryPageReadable("nl");
  view().ShowPage(kSelectTaal);
  QTest::mouseClick(view().Control(control::kFrench), Qt::LeftButton);
  QTest::mouseClick(view().Control(control::kNext), Qt::LeftButton);
  ExpectEveryPageReadable("fr");
}

// Each field is named by the label the design ties to it, in the window's language.
TEST_F(AccessibilityTest, FieldsTakeTheirLabelsCaption) {
  Open();
  const struct {
    ControlId control;
    const char* dutch;
    const char* french;
  } table[] = {
      {control::kProxyServer, "Adres", "Adresse"},
      {control::kProxyPort, "Poort", "Port"},
      {control::kDataLocation, "Locatie voor de gegevens", "Emplacement des données"},
      {control::kInstallDrive, "Selecteer een schijf waarop u het programma wenst te installeren",
       "Sélectionnez le disque sur lequel installer le programme"},
      {control::kProgressBar, "Vooruitgang", "Progression"},
  };
  for (const auto& row : table) EXPECT_EQ(SpokenName(Node(row.control)).toStdString(), row.dutch);
  view().ShowPage(kSelectTaal);
  QTest::mouseClick(view().Control(control::kFrench), Qt::LeftButton);
  QTest::mouseClick(view().Control(control::kNext), Qt::LeftButton);
  for (const auto& row : table) EXPECT_EQ(SpokenName(Node(row.control)).toStdString(), row.french);
  // The part of the folder field that takes the focus carries the name too.
  QWidget* edit = view().Control(control::kDataLocation)->focusProxy();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(edit)->text(QAccessible::Name),
            "Emplacement des données");
}

// Each data choice carries the explanation below it as its description, in the
// window's language, so that the choice is heard with what it means.
TEST_F(AccessibilityTest, DataChoicesAreDescribedByTheirExplanation) {
  Open();
  const struct {
    ControlId control;
    const char* dutch;
    const char* french;
  } table[] = {
      {control::kDataOnThisPc, "Installeer een leeg gegevens bestand",
       "Installer un fichier de données vide"},
      {control::kNoData, "De gegevens zijn aanwezig of  staan op een andere PC/Server",
       "Les données sont déjà présentes ou se trouvent sur un autre PC/serveur"},
  };
  for (const auto& row : table)
    EXPECT_EQ(Node(row.control)->text(QAccessible::Description).toStdString(), row.dutch);
  view().ShowPage(kSelectTaal);
  QTest::mouseClick(view().Control(control::kFrench), Qt::LeftButton);
  QTest::mouseClick(view().Control(control::kNext), Qt::LeftButton);
  for (const auto& row : table)
    EXPECT_EQ(Node(row.control)->text(QAccessible::Description).toStdString(), row.french);
}

// A page without controls is heard through the button that has the focus there: the
// front button, the default button, described by the page's text. Pages with controls
// leave it undescribed, their controls speak for themselves.
TEST_F(AccessibilityTest, PagesWithoutControlsAreReadThroughTheFrontButton) {
  Open();
  view().Control(control::kNext)->setFocus();
  view().ShowPage(kStart);
  QAccessibleInterface* next = Node(control::kNext);
  EXPECT_TRUE(next->state().defaultButton);
  EXPECT_TRUE(next->text(QAccessible::Description).contains("Welkom bij het installatie programma"))
      << next->text(QAccessible::Description).toStdString();
  EXPECT_TRUE(next->text(QAccessible::Description).contains("Kies voor Volgende om door te gaan."));
  view().ShowPage(kData);
  EXPECT_EQ(next->text(QAccessible::Description), "");
  view().ShowPage(kEinde);
  view().BringFinishToFront();
  QAccessibleInterface* finish = Node(control::kFinish);
  EXPECT_EQ(QApplication::focusWidget(), view().Control(control::kFinish));
  EXPECT_TRUE(finish->state().defaultButton);
  EXPECT_FALSE(next->state().defaultButton);
  EXPECT_TRUE(finish->text(QAccessible::Description).contains("Installatie voltooid"));
}

// Each page's title is a heading, read out with its text in the window's language.
TEST_F(AccessibilityTest, HeadingsCarryTheHeadingRole) {
  Open();
  int headings = 0;
  for (const auto& c : MainFormDesign().components) {
    QWidget* w = view().findChild<QWidget*>(QString::fromUtf8(c.name.data(), c.name.size()));
    if (!w || c.kind != ControlKind::Label) continue;
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(node, nullptr) << c.name;
    EXPECT_EQ(node->role() == QAccessible::Heading, c.heading) << c.name << " " << node->role();
    if (!c.heading) continue;
    ++headings;
    EXPECT_EQ(node->text(QAccessible::Name).toStdString(), view().Text(c.id)) << c.name;
  }
  EXPECT_EQ(headings, 9);
}

// The window reports busy while a step runs, and not after.
TEST_F(AccessibilityTest, TheWindowIsBusyWhileAStepRuns) {
  Open();
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&view());
  EXPECT_FALSE(window->state().busy);
  view().SetCursor(Cursor::HourGlass);
  EXPECT_TRUE(window->state().busy);
  view().SetCursor(Cursor::Default);
  EXPECT_FALSE(window->state().busy);
}

TEST_F(AccessibilityTest, TheFolderChooserIsNamedAndFollowsTheFieldInTheTabChain) {
  Open();
  view().ShowPage(kData);
  QWidget* folder = view().Control(control::kDataLocation);
  auto* button = folder->findChild<QWidget*>(QStringLiteral("folderChooser"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), "Map kiezen");
  view().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
  folder->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(folder->focusProxy()->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), button);
  // Space on the focused button opens the chooser.
  bool asked = false;
  view().SetFolderChooser([&](QWidget*, const std::filesystem::path&) {
    asked = true;
    return std::optional<std::filesystem::path>();
  });
  QTest::keyClick(button, Qt::Key_Space);
  EXPECT_TRUE(asked);
  QTest::keyClick(button, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), view().Control(control::kCancel));
}

// The drive list's items show only while the list is open, and it opens in full each time.
TEST_F(AccessibilityTest, TheDriveListsItemsShowOnlyWhileItIsOpen) {
  Open();
  view().ShowPage(kLocatie);
  auto* drives = qobject_cast<QComboBox*>(view().Control(control::kInstallDrive));
  ASSERT_NE(drives, nullptr);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(drives->view());
  auto firstItemShows = [&] {
    for (int i = 0; i < list->childCount(); ++i)
      if (list->child(i)->text(QAccessible::Name) == "drive_c (C:)")
        return !list->child(i)->state().invisible;
    ADD_FAILURE() << "no item drive_c (C:)";
    return false;
  };
  EXPECT_FALSE(firstItemShows());
  for (int round = 0; round < 2; ++round) {
    drives->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return drives->view()->isVisible(); }));
    EXPECT_GT(drives->view()->height(), 0) << round;
    EXPECT_TRUE(firstItemShows()) << round;
    drives->hidePopup();
    EXPECT_FALSE(firstItemShows()) << round;
  }
}

TEST_F(AccessibilityTest, TheProgressBarSaysItsValue) {
  Open();
  view().ShowPage(kInstallMain);
  QAccessibleInterface* bar = Node(control::kProgressBar);
  EXPECT_EQ(bar->text(QAccessible::Value), "0%");
  view().SetProgressMax(200);
  view().SetProgressPosition(80);
  EXPECT_EQ(bar->text(QAccessible::Value), "40%");
  ASSERT_NE(bar->valueInterface(), nullptr);
  EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 40);
  EXPECT_EQ(bar->valueInterface()->maximumValue().toInt(), 100);
}

}  // namespace
}  // namespace setup
