/*
 * Builds and drives the end-to-end install fixture. The constructor redirects HOME and the XDG
 * folders into scratch space, makes a prefix with drives C and D and a registry entry for the
 * desktop, builds the server catalogue with the test password, starts the static server and points
 * config_ at it. Open makes a fresh file system, translation platform and SetupWindow from
 * config_, so configuration changes made after it are not seen. Click finds a control through its
 * designed place, checks that the user would hit it there, and clicks it; WalkToProxyPage and
 * InstallProgram chain such clicks and assert the pages reached.
 */
#include "InstallHarness.h"

#include <QTest>
#include <cstdlib>

#include "EngineDigest.h"
#include "support/FixtureChecks.h"

namespace fs = std::filesystem;

namespace setup::test {

namespace {

// Returns nullopt when the variable is unset, so that an unset variable can be told apart from an
// empty one.
std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// Puts back a saved value, or removes the variable when none was saved.
void RestoreEnvironment(const char* name, const std::optional<std::string>& value) {
  value ? setenv(name, value->c_str(), 1) : unsetenv(name);
}

}  // namespace

InstallHarness::InstallHarness() {
  Application();
  // The steps put a launcher on the user's Linux desktop and in the menu, with an icon:
  // keep them in the scratch folder.
  savedHome_ = Environment("HOME");
  savedConfigHome_ = Environment("XDG_CONFIG_HOME");
  savedDataHome_ = Environment("XDG_DATA_HOME");
  fs::create_directories(Home());
  setenv("HOME", Home().c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
  MakePrefix(root_ / "prefix", {'c', 'd'});
  fs::create_directories(Desktop());
  WriteFile(UserHive(),
            "WINE REGISTRY Version 2\n;; All keys relative to "
            "\\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64\n\n"
            "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] "
            "1700000000\n"
            "#time=1d9a0000000000\n\"Desktop\"=\"C:\\\\users\\\\tester\\\\Desktop\"\n\n");
  // The password is exported only for the catalogue script's run and removed right after it.
  setenv("SETUP_ARCHIVE_PASSWORD", kTestPassword, 1);
  const int made = RunCommand({SETUP_SOURCE_DIR "/demo/make-catalogue.sh",
                               SETUP_BINARY_DIR "/engine/DelZip179.dll", Catalogue().string()});
  unsetenv("SETUP_ARCHIVE_PASSWORD");
  RequireSetUp(made == 0, "make-catalogue.sh");
  server_ = std::make_unique<StaticServer>(root_ / "www", (root_ / "server.log").string());
  RequireSetUp(server_->Started(), "the static server");
  config_.server.downloadBaseUrl =
      "http://127.0.0.1:" + std::to_string(server_->Port()) + "/catalogus/korvane/";
  config_.server.engineDigest = build::kEngineDigest;
  config_.archivePassword = kTestPassword;
}

InstallHarness::~InstallHarness() {
  RestoreEnvironment("HOME", savedHome_);
  RestoreEnvironment("XDG_CONFIG_HOME", savedConfigHome_);
  RestoreEnvironment("XDG_DATA_HOME", savedDataHome_);
}

// The old archive is removed first, since zip would otherwise add to it; the command runs inside
// the content folder, so entries get relative names, encrypted with the test password.
void InstallHarness::OfferArchive(const std::string& name,
                                  const std::map<std::string, std::string>& files) {
  TempDir content;
  for (const auto& [path, bytes] : files) WriteFile(content / path, bytes);
  fs::remove(Catalogue() / name);
  ASSERT_EQ(
      RunCommand({"zip", "-q", "-r", "-X", "-P", kTestPassword, (Catalogue() / name).string(), "."},
                 content.Path().string()),
      0);
}

// The window is destroyed before the translation platform and file system it was built from, then
// all three are made anew.
void InstallHarness::Open() {
  window_.reset();
  translation_.reset();
  files_.emplace(root_ / "prefix");
  translation_ = std::make_unique<TranslationPlatform>(fs::path(SETUP_BINARY_DIR) / "app");
  SetTranslationIgnoreRules(translation_->Translator());
  window_ = std::make_unique<SetupWindow>(*files_, *translation_, config_);
  View().show();
  // Waiting until the window is exposed lets childAt find the laid-out controls.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&View()));
}

namespace {

// A control's designed box in the window's coordinates.
QRect DesignedPlace(ControlId id) {
  const FormResource& design = MainFormDesign();
  const ComponentDesign* c = design.Find(id);
  QRect place(c->left, c->top, c->width, c->height);
  for (std::string_view parent = c->parent; !parent.empty();) {
    const ComponentDesign* holder = nullptr;
    for (const auto& candidate : design.components)
      if (candidate.name == parent) holder = &candidate;
    if (!holder || holder->kind == ControlKind::Form) break;
    place.translate(holder->left, holder->top);
    parent = holder->parent;
  }
  return place;
}

}  // namespace

void InstallHarness::Click(ControlId control) {
  const ComponentDesign* c = MainFormDesign().Find(control);
  ASSERT_NE(c, nullptr);
  const QRect place = DesignedPlace(control);
  // A radio button or check box is hit near its left end, where its indicator is; any
  // other control in the middle.
  const bool indicator = c->kind == ControlKind::RadioButton || c->kind == ControlKind::CheckBox;
  // Left edge plus 8 pixels lands on the indicator rather than on the caption.
  const QPoint point = indicator ? QPoint(place.left() + 8, place.center().y()) : place.center();
  QWidget* hit = View().childAt(point);
  ASSERT_NE(hit, nullptr) << "nothing at the place of " << c->name;
  QWidget* target = View().Control(control);
  // Anything other than the target or one of its children at that point means another control
  // covers it.
  ASSERT_TRUE(hit == target || target->isAncestorOf(hit))
      << "at the place of " << c->name << " the user hits " << hit->objectName().toStdString();
  // The point is mapped into the hit widget's own coordinates.
  QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&View(), point));
}

void InstallHarness::SetText(ControlId control, const std::string& text) {
  View().SetText(control, text);
}

// The French radio button is on the first page; the drive is set on the page reached after two
// Nexts, and page 3 is the proxy page.
void InstallHarness::WalkToProxyPage(char drive, bool french) {
  if (french) Click(control::kFrench);
  Next();
  Next();
  View().SetDrive(drive);
  Next();
  ASSERT_EQ(Page(), 3);
}

void InstallHarness::InstallProgram() {
  Next();
  ASSERT_EQ(Page(), 5) << ::testing::PrintToString(Boxes());
}

std::vector<std::string> InstallHarness::Boxes() const {
  std::vector<std::string> texts;
  for (const auto& box : boxes_.seen) texts.push_back((box.title + "|" + box.text).toStdString());
  return texts;
}

// Keys are relative paths with forward slashes; folders end in "/" and map to an empty text, so
// DATA/ and DATA/WINKEL.DAT are two entries.
std::map<std::string, std::string> Tree(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).generic_string();
    tree[entry.is_directory() ? name + "/" : name] =
        entry.is_directory() ? "" : ReadFile(entry.path());
  }
  return tree;
}

}  // namespace setup::test
