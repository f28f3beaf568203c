/*
 * Sets a launcher file's metadata::trusted to true and its metadata::xfce-exe-checksum to the
 * file's SHA-256 hex digest by running gio set through RunProgram with this process's environment.
 * MarkLauncherTrusted first checks for gio on PATH and a session bus, then computes the digest,
 * then sets the two attributes in that order; the first failure ends it with marked false and its
 * reason in detail.
 */
#include "platform/launcher/LauncherTrust_posix.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/digest/Sha256.h"
#include "platform/wineprefix/WinePrefixMaker_posix.h"

extern char** environ;

namespace fs = std::filesystem;

namespace setup {
namespace {

// This process's environment, where the session's bus is named.
std::vector<std::string> ThisEnvironment() {
  std::vector<std::string> env;
  // environ ends with a null entry; each NAME=value string is copied so gio sees the same bus
  // variables as this process.
  for (char** entry = environ; *entry; ++entry) env.emplace_back(*entry);
  return env;
}

std::optional<std::string> SetAttribute(const fs::path& gio, const fs::path& file,
                                        const std::string& name, const std::string& value,
                                        std::chrono::milliseconds limit) {
  const ProgramRun run =
      RunProgram({gio.string(), "set", "-t", "string", file.string(), name, value},
                 ThisEnvironment(), std::chrono::steady_clock::now() + limit);
  // A run that never started and one that overran are told apart before the exit status is looked
  // at.
  if (!run.started) return "gio could not be started";
  if (run.timedOut) return "gio set " + name + " did not end within its time";
  if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
    return "gio set " + name + " failed" +
           (run.output.empty() ? "" : ": " + LastLines(run.output, 2));
  return std::nullopt;
}

}  // namespace

bool SessionBusOffered() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative XDG_RUNTIME_DIR is ignored, as is a bus path that exists but is no socket.
  if (!runtime || runtime[0] != '/') return false;
  struct stat info {};
  return ::stat((fs::path(runtime) / "bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

TrustOutcome MarkLauncherTrusted(const fs::path& launcher, std::chrono::milliseconds limit) {
  TrustOutcome outcome;
  const auto gio = FindOnPath("gio");
  if (!gio) {
    outcome.detail = "no gio on PATH, so no desktop's trust mark can be set";
    return outcome;
  }
  if (!SessionBusOffered()) {
    outcome.detail = "no D-Bus session, which GIO's metadata store needs";
    return outcome;
  }
  std::string digest;
  try {
    digest = FileSha256Hex(launcher, launcher.string());
  } catch (const Exception& error) {
    outcome.detail = error.Message();
    return outcome;
  }
  if (auto failed = SetAttribute(*gio, launcher, "metadata::trusted", "true", limit)) {
    outcome.detail = *failed;
    return outcome;
  }
  // If this second set fails, metadata::trusted stays set while marked stays false.
  if (auto failed = SetAttribute(*gio, launcher, "metadata::xfce-exe-checksum", digest, limit)) {
    outcome.detail = "metadata::trusted set, but " + *failed;
    return outcome;
  }
  outcome.marked = true;
  outcome.detail = "metadata::trusted=true, metadata::xfce-exe-checksum=" + digest;
  return outcome;
}

}  // namespace setup
