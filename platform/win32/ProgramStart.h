// What a Windows program does before anything else: no DLL taken from its own folder,
// the component-object services of the window's thread, and the folder it runs from.
#pragma once

#include <filesystem>

namespace setup {

// Before anything can load a library: a downloaded Setup.exe shares its folder with
// whatever else was downloaded, and a DLL there must never be taken for a system one.
void LoadSystemDllsFromSystem32Only();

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
