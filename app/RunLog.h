// The setup log of a run: opened with the archive password masked, and its lines about
// the start, the language, every page shown and every exchange of the download client.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/FileSystem.h"
#include "platform/http/IdHTTP.h"
#include "platform/log/SetupLog.h"
#include "platform/view/FormResource.h"

namespace setup {

// The setup log of this run in the temporary folder, with the archive password masked; a
// closed log when no folder can take it.
std::unique_ptr<SetupLog> OpenSetupLog(const FileSystem& files, std::string_view archivePassword);

// The log's first line: version, language, prefix, drives, base URL and engine digest.
std::string StartLogLine(const FileSystem& files, std::string_view downloadBaseUrl,
                         std::string_view engineDigest, const std::string& language);

// Whether a catalogue for the language lies below the program's folder, where the
// translation platform looks for it.
bool HasCatalogue(const std::filesystem::path& programFolder, const std::string& code);
// The language of the window as the log shows it.
std::string LanguageLogText(const std::filesystem::path& programFolder, const std::string& code);

// The log's line for one exchange of the download client.
std::string ExchangeLogLine(const TIdHTTP& http, const TIdHTTPExchange& exchange);

// The log's line for a page shown, with its identifier from the design.
std::string PageLogLine(const FormResource& design, int index);

}  // namespace setup
