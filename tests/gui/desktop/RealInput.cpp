/*
 * Starts one Xvfb for the test program, points DISPLAY at it, and injects input on a separate X
 * connection. Xvfb reports the display number it picked through a pipe, and the function-local
 * static in VirtualDisplay starts it on the first call and ends it at program exit. Each RealInput
 * opens its own connection. Click and Key send XTest events, and AskToClose sends a WM_PROTOCOLS
 * client message; each ends with XSync so the server holds the input before the call returns.
 */
#include "gui/desktop/RealInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace setup::test {
namespace {

// The display's server, ended with the program.
class Xvfb {
 public:
  Xvfb() {
    int pipeFds[2];
    // On a failed pipe, pid_ stays -1 and display_ empty, so the destructor does nothing and
    // VirtualDisplay returns empty.
    if (::pipe(pipeFds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(pipeFds[0]);
      const std::string fd = std::to_string(pipeFds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipeFds[1]);
    // Xvfb picks a free display and writes its number once it listens.
    std::string number;
    char c;
    while (pid_ > 0 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipeFds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace

std::string VirtualDisplay() {
  static Xvfb server;
  // DISPLAY is set once, on the first call, so a QApplication made afterwards connects to this
  // server.
  static const bool set = [] {
    if (!server.Display().empty()) ::setenv("DISPLAY", server.Display().c_str(), 1);
    return true;
  }();
  (void)set;
  return server.Display();
}

struct RealInput::Connection {
  ::Display* display = nullptr;
};

RealInput::RealInput() : x_(std::make_unique<Connection>()) {
  x_->display = XOpenDisplay(nullptr);
}

RealInput::~RealInput() {
  if (x_->display) XCloseDisplay(x_->display);
}

bool RealInput::Connected() const {
  int event = 0, error = 0, major = 0, minor = 0;
  return x_->display && XTestQueryExtension(x_->display, &event, &error, &major, &minor);
}

void RealInput::Click(QPoint global) {
  // A screen of -1 moves the pointer on the current screen.
  XTestFakeMotionEvent(x_->display, -1, global.x(), global.y(), CurrentTime);
  XTestFakeButtonEvent(x_->display, 1, True, CurrentTime);
  XTestFakeButtonEvent(x_->display, 1, False, CurrentTime);
  XSync(x_->display, False);
}

void RealInput::Key(const std::string& name) {
  const KeyCode code = XKeysymToKeycode(x_->display, XStringToKeysym(name.c_str()));
  XTestFakeKeyEvent(x_->display, code, True, CurrentTime);
  XTestFakeKeyEvent(x_->display, code, False, CurrentTime);
  XSync(x_->display, False);
}

void RealInput::AskToClose(unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x_->display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  // WM_DELETE_WINDOW in the first data slot makes this the close-box request of the WM_PROTOCOLS
  // convention.
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x_->display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x_->display, window, False, NoEventMask, &event);
  XSync(x_->display, False);
}

}  // namespace setup::test
