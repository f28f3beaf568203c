// The keys that press the wizard's front button.
#pragma once

#include <QKeyEvent>

namespace setup {

// Return or Enter, alone or from the keypad.
inline bool IsPlainEnter(const QKeyEvent& event) {
  const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
  return enter && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace setup
