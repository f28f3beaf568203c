// Downloads one file with the download client as the Windows build has it, for run.sh
// to time under Wine against curl: download-bench <URL> <Windows path to write>; prints
// the seconds the download took.
// SETUP_BENCH_AUTHORITY may name a certificate (DER) to trust first, as the run's
// authority, in the current user's root store.
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/Exception.h"
#include "platform/base/FileSystem.h"
#include "platform/base/SystemLibrary.h"
#include "platform/files/FileStream.h"
#include "platform/http/IdHTTP.h"

namespace {

bool TrustAuthority(const char* file) {
  std::string der;
  if (FILE* in = std::fopen(file, "rb")) {
    char part[4096];
    for (std::size_t n; (n = std::fread(part, 1, sizeof part, in)) > 0;) der.append(part, n);
    std::fclose(in);
  }
  using setup::SystemFunction;
  const auto open = SystemFunction<decltype(&CertOpenStore)>(L"crypt32.dll", "CertOpenStore");
  const auto add = SystemFunction<decltype(&CertAddEncodedCertificateToStore)>(
      L"crypt32.dll", "CertAddEncodedCertificateToStore");
  const auto close = SystemFunction<decltype(&CertCloseStore)>(L"crypt32.dll", "CertCloseStore");
  if (der.empty() || !open || !add || !close) return false;
  HCERTSTORE store = open(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
  if (!store) return false;
  const bool added = add(store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                         static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  close(store, 0);
  return added;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: download-bench <URL> <Windows path>\n");
    return 2;
  }
  if (const char* authority = std::getenv("SETUP_BENCH_AUTHORITY")) {
    if (!TrustAuthority(authority)) {
      std::fprintf(stderr, "cannot trust %s\n", authority);
      return 1;
    }
  }
  try {
    const setup::FileSystem files(setup::FileSystem::DefaultPrefix());
    setup::TIdHTTP http;
    setup::TFileStream file(files, argv[2]);
    // Timed here, so that Wine's start and end are not counted.
    const auto start = std::chrono::steady_clock::now();
    http.Get(argv[1], file);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("seconds %.6f\n", took.count());
  } catch (const setup::Exception& error) {
    std::fprintf(stderr, "%s\n", error.Message().c_str());
    return 1;
  }
  return 0;
}
