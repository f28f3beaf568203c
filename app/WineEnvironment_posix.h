// The Windows environment of this machine as Wine gives it: wine found on PATH, the
// prefix made by wineboot, and the window's drive list filled again from what Wine made.
#pragma once

#include <chrono>
#include <string>

#include "platform/base/FileSystem.h"
#include "platform/qt/QtWizardView_posix.h"
#include "wizard/IWindowsEnvironment.h"

namespace setup {

class WineEnvironment final : public IWindowsEnvironment {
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
  bool PrefixStopped() const override { return stopped_; }
  std::string PrefixFailure() const override { return failure_; }

 private:
  FileSystem& files_;
  QtWizardView& view_;
  std::chrono::milliseconds limit_;
  bool stopped_ = false;
  std::string failure_;
};

}  // namespace setup
