/*
 * Keeps an index into the drive letters. It starts on the first entry and then moves to the
 * current drive when that drive is listed; later changes apply only to listed letters or valid
 * indexes.
 */
#include "platform/view/DriveList.h"

#include "platform/base/NoCase.h"

namespace setup {

DriveList::DriveList(std::vector<char> letters, char currentDrive) : letters_(std::move(letters)) {
  if (!letters_.empty()) selected_ = 0;
  SetDrive(currentDrive);
}

char DriveList::Drive() const {
  return selected_ < 0 ? '\0' : letters_[static_cast<std::size_t>(selected_)];
}

void DriveList::SetDrive(char letter) {
  // Compares with the upper-cased letter, so 'c' selects 'C'; if a letter is listed twice, the
  // last match wins.
  for (std::size_t i = 0; i < letters_.size(); ++i)
    if (letters_[i] == AsciiUpper(letter)) selected_ = static_cast<int>(i);
}

void DriveList::SelectIndex(int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < letters_.size()) selected_ = index;
}

}  // namespace setup
