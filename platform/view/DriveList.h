// The fixed-drive list's selection rules, apart from any widget: filled with the
// machine's fixed drives, it starts on the current folder's drive when that is listed,
// else on the first; asking for an unlisted drive leaves the selection alone.
#pragma once

#include <string>
#include <vector>

namespace setup {

class DriveList {
 public:
  // letters: the fixed drives in list order, upper case.
  DriveList(std::vector<char> letters, char currentDrive);

  const std::vector<char>& Letters() const { return letters_; }
  int SelectedIndex() const { return selected_; }  // -1 when the list is empty
  // The selected drive letter; '\0' when the list is empty.
  char Drive() const;
  // Selects the drive when it is listed (either case); otherwise nothing changes.
  void SetDrive(char letter);
  void SelectIndex(int index);

 private:
  std::vector<char> letters_;
  int selected_ = -1;
};

}  // namespace setup
