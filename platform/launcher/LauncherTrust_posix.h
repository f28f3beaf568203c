// Marks a launcher on the desktop as one the user trusts, where the desktop keeps such a
// mark: GNOME's desktop icons and Nautilus start a launcher only with
// metadata::trusted, Xfce only with metadata::xfce-exe-checksum holding the SHA-256 of
// its bytes. Both live in GIO's metadata store, which a session's D-Bus offers.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace setup {

struct TrustOutcome {
  bool marked = false;
  std::string detail;  // what was marked, or why nothing was
};

// Sets both marks on the file through `gio set` (found on PATH, started with an
// argument list, no shell), each run given at most limit. Nothing is tried without a
// session bus, as GIO would then only answer that it keeps no metadata. Never raises.
TrustOutcome MarkLauncherTrusted(const std::filesystem::path& launcher,
                                 std::chrono::milliseconds limit = std::chrono::seconds(15));

// Whether this session has a D-Bus session bus: DBUS_SESSION_BUS_ADDRESS, or the bus
// socket in XDG_RUNTIME_DIR that GIO finds by itself.
bool SessionBusOffered();

}  // namespace setup
