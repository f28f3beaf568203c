/*
 * Opens the run's setup log and builds the text of its lines: the start line, the language, each
 * page shown and each download exchange. Each builder only returns a string, and the caller passes
 * it on to the log.
 */
#include "app/RunLog.h"

#include "BuildSettings.h"
#include "platform/gettext/ProgramCatalogues.h"
#include "platform/log/LogFolder.h"

namespace setup {

std::unique_ptr<SetupLog> OpenSetupLog(const FileSystem& files, std::string_view archivePassword) {
  const auto folder = SetupLogFolder(files);
  // With no log folder the log gets an empty path, which the header describes as a closed log.
  auto log = std::make_unique<SetupLog>(folder ? *folder : std::filesystem::path());
  log->AddSecret(std::string(archivePassword));
  return log;
}

std::string StartLogLine(const FileSystem& files, std::string_view downloadBaseUrl,
                         std::string_view engineDigest, const std::string& language) {
  std::string line = std::string("Setup ") + build::kProgramVersion + " started: " + language +
                     ", prefix " + files.Prefix().string() + ", drives";
  // A prefix with no fixed drives still ends in "drives none", so the line never stops at
  // "drives".
  if (files.FixedDrives().empty()) line += " none";
  for (const auto& drive : files.FixedDrives())
    line += std::string(" ") + drive.letter + ": (" + drive.root.string() + ")";
  line += ", download base URL " + LogUrl(downloadBaseUrl) + ", engine digest " +
          std::string(engineDigest);
  return line;
}

bool HasCatalogue(const std::filesystem::path& programFolder, const std::string& code) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(
      programFolder / "locale" / code / "LC_MESSAGES" / "default.mo", ignored);
}

std::string LanguageLogText(const std::filesystem::path& programFolder, const std::string& code) {
  if (HasCatalogue(programFolder, code)) return "language " + code + " (catalogue found)";
  // A catalogue file below the program folder comes first. Otherwise the catalogues built into the
  // program are checked, and only then does the line fall back to the design's own texts.
  if (CatalogueInProgram(code)) return "language " + code + " (the program's own catalogue)";
  return "language " + code + " (no catalogue: design texts)";
}

std::string PageLogLine(const FormResource& design, int index) {
  const ComponentDesign* container = design.WithRole(ControlRole::PageContainer);
  const auto pages =
      container ? design.PagesOf(container->name) : std::vector<const ComponentDesign*>{};
  // An index outside the container's pages, or a design with no page container, still gives a
  // line: index 7 gives "Page 7 " with nothing after the blank.
  const bool known = index >= 0 && static_cast<std::size_t>(index) < pages.size();
  return "Page " + std::to_string(index) + " " +
         (known ? std::string(pages[static_cast<std::size_t>(index)]->text) : "");
}

std::string ExchangeLogLine(const TIdHTTP& http, const TIdHTTPExchange& exchange) {
  std::string line = "GET " + LogUrl(exchange.Url);
  if (!http.ProxyParams.ProxyServer.empty())
    line += " via proxy " + LogProxy(http.ProxyParams.ProxyServer) + ":" +
            std::to_string(http.ProxyParams.ProxyPort);
  // An empty status line means the server never answered. An error, if there is one, is added
  // last.
  line += exchange.StatusLine.empty() ? ": no answer" : ": " + exchange.StatusLine;
  line += ", " + std::to_string(exchange.BodyBytes) + " bytes in " +
          std::to_string(exchange.Milliseconds) + " ms, " +
          (exchange.ReusedConnection ? "connection reused" : "new connection");
  if (!exchange.Error.empty()) line += ", failed: " + exchange.Error;
  return line;
}

}  // namespace setup
