// The Windows environment of this machine as Wine gives it: wine found on PATH, the
// prefix made by wineboot, and the window's drive list filled again from what Wine made.
#pragma once

#include <chrono>

#include "platform/base/FileSystem.h"
#include "platform/qt/QtWizardView.h"
#include "wizard/WindowsEnvironment.h"

namespace setup {

class WineEnvironment final : public WindowsEnvironment {
 public:
  // How long Wine may take to make a prefix; a first start can take a minute or two on a
  // slow disk.
  static constexpr std::chrono::seconds kPrefixLimit{300};

  WineEnvironment(FileSystem& files, QtWizardView& view,
                  std::chrono::milliseconds limit = kPrefixLimit)
      : files_(files), view_(view), limit_(limit) {}

  bool WineInstalled() const override;
  bool PrefixExists() const override;
  bool MakePrefix() override;

 private:
  FileSystem& files_;
  QtWizardView& view_;
  std::chrono::milliseconds limit_;
};

}  // namespace setup
