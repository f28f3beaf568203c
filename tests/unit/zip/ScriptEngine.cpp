// A stand-in extraction engine for tests: it treats the "archive" as a script of the
// reports to make, so that a test can drive the zip component through any sequence.
// Its version is fixed at build time, to show which versions the loader accepts.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/DelZipEngine.h"

// DZ_VISIBLE comes from the build: what exports a symbol differs per platform.
#define DZ_EXPORT extern "C" DZ_VISIBLE

namespace {

// One script line: a keyword, then a number and a text as the keyword needs.
int32_t Run(const char* path, const dz_callbacks* cb, bool listing) {
  std::ifstream script(path);
  if (!script) {
    if (cb->message) cb->message(cb->context, DZ_ERR_OPEN_ARCHIVE, "Cannot open script");
    return DZ_ERR_OPEN_ARCHIVE;
  }
  std::string line;
  int32_t result = 0;
  while (std::getline(script, line)) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    long long number = 0;
    std::string text;
    int stop = 0;
    if (word == "entry" || word == "total" || word == "progress" || word == "message" ||
        word == "skip" || word == "return") {
      in >> number;
      in.get();
      std::getline(in, text);
    }
    const auto code = static_cast<int32_t>(number);
    if (listing) {
      if (word == "entry" && cb->entry) stop = cb->entry(cb->context, text.c_str(), 0);
      if (word == "listerror" && cb->message) {
        stop = cb->message(cb->context, DZ_ERR_OPEN_ARCHIVE, "list refused");
        result = DZ_ERR_OPEN_ARCHIVE;
      }
    } else if (word == "total" && cb->total) {
      stop = cb->total(cb->context, static_cast<uint64_t>(number));
    } else if (word == "progress" && cb->progress) {
      stop = cb->progress(cb->context, static_cast<uint64_t>(number));
    } else if (word == "message" && cb->message) {
      stop = cb->message(cb->context, code, text.c_str());
    } else if (word == "skip" && cb->skipped) {
      stop = cb->skipped(cb->context, code, text.c_str());
    } else if (word == "end" && cb->end) {
      stop = cb->end(cb->context);
    } else if (word == "return") {
      result = code;
    } else if (word == "password" && cb->password) {
      // Records each answer beside the script: "1:<password>" or "0".
      char buffer[64] = "unchanged";
      const int given = cb->password(cb->context, "secret.txt", buffer, sizeof buffer);
      std::ofstream answers(std::string(path) + ".answers", std::ios::app | std::ios::binary);
      answers << given;
      if (given) answers << ':' << buffer;
      answers << '\n';
    }
    if (stop) return DZ_ERR_ABORTED;
  }
  return result;
}

}  // namespace

DZ_EXPORT int32_t dz_version(void) {
  return SCRIPT_ENGINE_VERSION;
}

DZ_EXPORT int32_t dz_list(const char* archive_path, const char*, const dz_callbacks* callbacks) {
  return Run(archive_path, callbacks, true);
}

DZ_EXPORT int32_t dz_extract(const dz_extract_request* request, const dz_callbacks* callbacks) {
  return Run(request->archive_path, callbacks, false);
}
