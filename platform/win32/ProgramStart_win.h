// What a Windows program sets up first: the component-object services of the window's
// thread, and the folder it runs from. (The DLL search is narrowed by NarrowDllSearch.)
#pragma once

#include <filesystem>

namespace setup {

// The folder the program's file lies in; empty when the system does not say.
std::filesystem::path ProgramFolder();

// The shell's link object and the folder chooser live in a single-threaded apartment on
// the window's thread; it is left at the end when it was entered.
class Apartment {
 public:
  Apartment();
  ~Apartment();
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;

 private:
  bool entered_;
};

}  // namespace setup
