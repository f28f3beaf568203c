// Opens the wizard window on the display the environment names, walks it to the proxy
// page and clicks Next there, as a user would, with the build's settings replaced by the
// given server, engine digest and archive password; prints the seconds from that click
// until the Data page shows, for run.sh to set against its peers.
// Usage: wait-bench PREFIX PROGRAM-FOLDER BASE-URL ENGINE-SHA256 PASSWORD-FILE
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/SetupWindow_posix.h"
#include "app/WindowLanguage.h"
#include "wizard/FormDesign.h"

namespace {

// A box during the walk is a failure of the bench's set-up: its text is said and the
// program ends, as nobody is there to answer it.
void FailOnBoxes() {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      std::fprintf(stderr, "box: %s\n", box->text().toStdString().c_str());
      std::fflush(stderr);
      std::_Exit(1);
    }
  });
  timer->start(20);
}

void Next(setup::QtWizardView& view) {
  QTest::mouseClick(view.Control(setup::control::kNext), Qt::LeftButton);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s PREFIX PROGRAM-FOLDER BASE-URL ENGINE-SHA256 PASSWORD-FILE\n",
                 argv[0]);
    return 2;
  }
  // From a file, as the build takes it: a command line would show it to every user.
  std::ifstream passwordFile(argv[5], std::ios::binary);
  std::string password;
  std::getline(passwordFile, password);

  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  setup::TranslationPlatform translation(argv[2]);
  setup::SetTranslationIgnoreRules(translation.Translator());
  setup::FileSystem files{std::filesystem::path(argv[1])};
  setup::BuildConfiguration build;
  build.server.downloadBaseUrl = argv[3];
  build.server.engineDigest = argv[4];
  build.archivePassword = password;
  const auto log = setup::OpenSetupLog(files, build);
  const setup::ScopedSetupLog logging(*log);
  setup::SetupWindow window(files, translation, build);
  setup::QtWizardView& view = setup::QtView(window);
  view.show();
  if (!QTest::qWaitForWindowExposed(&view)) {
    std::fprintf(stderr, "the window did not show\n");
    return 1;
  }
  FailOnBoxes();
  Next(view);
  Next(view);
  view.SetDrive('C');
  Next(view);
  if (view.PageIndex() != setup::kProxySettings) {
    std::fprintf(stderr, "not on the proxy page but on page %d\n", view.PageIndex());
    return 1;
  }
  // The step runs inside the click, as it does for a user: the click returns with the
  // next page shown.
  const auto start = std::chrono::steady_clock::now();
  Next(view);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (view.PageIndex() != setup::kData) {
    std::fprintf(stderr, "not on the Data page but on page %d\n", view.PageIndex());
    return 1;
  }
  std::printf("%.3f\n", seconds);
  return 0;
}
