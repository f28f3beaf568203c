// Input that comes through the X server, as a user's does: pointer and keys from the
// XTest extension, and the close request a window manager sends for the close box,
// each from a connection of its own, so that the toolkit reads them from its display
// queue as it reads a real user's.
#pragma once

#include <QPoint>
#include <memory>
#include <string>

namespace setup::test {

// A virtual X display (Xvfb) for this test program: started on the first call, with
// DISPLAY set to it, and ended when the program ends. Empty when Xvfb cannot start.
std::string VirtualDisplay();

class RealInput {
 public:
  RealInput();  // on the display DISPLAY names
  ~RealInput();
  RealInput(const RealInput&) = delete;
  RealInput& operator=(const RealInput&) = delete;

  bool Connected() const;
  // Moves the pointer to a point of the screen and presses and releases the left button.
  void Click(QPoint global);
  // Presses and releases a key, named as X names it ("Return", "space", "Tab").
  void Key(const std::string& name);
  // What a window manager sends when the user clicks the close box of the window.
  void AskToClose(unsigned long window);

 private:
  struct Connection;
  std::unique_ptr<Connection> x_;
};

}  // namespace setup::test
