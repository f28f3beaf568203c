// The window's fonts: Tahoma at the pixel sizes of the design, found by family through
// the system's font configuration, else Wine's Tahoma wherever Wine is installed. Without
// any Tahoma, a fallback chosen on purpose: a sans-serif of Tahoma's design family,
// narrowed until its texts are no wider than Tahoma's, so that they fit the boxes
// designed for Tahoma.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace setup {

struct WindowFontChoice {
  enum class Origin { System, Wine, Fallback };
  QString family;
  Origin origin = Origin::Fallback;
  QString file;           // the registered font file, for Wine's Tahoma
  int bodyStretch = 100;  // percent of the family's own width
  int headingStretch = 100;
};

// Finds the font once; later calls return the same choice. Safe to call more than once.
const WindowFontChoice& RegisterWindowFonts();

// Where Wine keeps its own fonts on this system, most likely first: beside each wine on
// the PATH, below each data folder of the desktop, and in WineHQ's own packages.
QStringList WineFontFolders();

// Makes the window fonts the fallback even where Tahoma is found (to see and test the
// window as a system without Tahoma shows it), or the found font again.
void UseFallbackWindowFont(bool fallback);

QFont WindowFont();   // Tahoma, 11 pixels
QFont HeadingFont();  // Tahoma bold, 13 pixels: strokes really heavier than the body's

}  // namespace setup
