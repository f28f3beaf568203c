// The design of the wizard window: every component of every page with its place,
// texts and looks, in the design language (Dutch).
#pragma once

#include "platform/view/FormResource.h"

namespace setup {

// Wizard page indexes.
enum Page : int {
  kSelectTaal = 0,
  kStart = 1,
  kLocatie = 2,
  kProxySettings = 3,
  kInstallMain = 4,
  kData = 5,
  kInstallData = 6,
  kEinde = 7,
  kAbort = 8,
};

// The controls that the logic, the steps and the start-up address. Every other control
// of the design gets an identity of its own when the table is built.
namespace control {
inline constexpr ControlId kForm{1};
inline constexpr ControlId kPages{2};
inline constexpr ControlId kButtonBar{3};
inline constexpr ControlId kCancel{4};
inline constexpr ControlId kNext{5};
inline constexpr ControlId kFinish{6};
// The language page.
inline constexpr ControlId kLanguagePrompt{10};
inline constexpr ControlId kDutch{11};
inline constexpr ControlId kFrench{12};
inline constexpr ControlId kGerman{13};
inline constexpr ControlId kEnglish{14};
inline constexpr ControlId kItalian{15};
inline constexpr ControlId kSpanish{16};
// The welcome page.
inline constexpr ControlId kWelcome{20};
// The location page.
inline constexpr ControlId kInstallDrive{30};
// The proxy page.
inline constexpr ControlId kFirewallWarning{40};
inline constexpr ControlId kUseProxy{41};
inline constexpr ControlId kProxyServer{42};
inline constexpr ControlId kProxyPort{43};
// The progress page.
inline constexpr ControlId kProgressBar{50};
inline constexpr ControlId kProgressText{51};
// The data page.
inline constexpr ControlId kDataOnThisPc{60};
inline constexpr ControlId kNoData{61};
inline constexpr ControlId kDataLocation{62};
}  // namespace control

const FormResource& MainFormDesign();

}  // namespace setup
