// Downloads one file with the download client as the Windows build has it, for run.sh
// to time under Wine against curl: download-bench <URL> <Windows path to write>; prints
// the seconds the download took. download-bench --bare <http URL> <path> fetches it with
// the least a Windows program can do instead (blocking 1 MiB reads into the file), the
// limit the client is measured against.
// SETUP_BENCH_AUTHORITY may name a certificate (DER) to trust first, as the run's
// authority, in the current user's root store.
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h, which must come first.
#include <wincrypt.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/FileSystem.h"
#include "platform/base/SystemLibrary.h"
#include "platform/files/FileStream.h"
#include "platform/files/Stream.h"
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

// The bare loop: one GET over a blocking socket, its answer read 1 MiB at a time, the
// body written as it comes. Seconds taken, or a negative number when it failed.
double BareDownload(const std::string& url, const char* path) {
  const std::string scheme = "http://";
  if (url.compare(0, scheme.size(), scheme) != 0) return -1;
  const std::size_t slash = url.find('/', scheme.size());
  const std::string authority = url.substr(scheme.size(), slash - scheme.size());
  const std::string target = slash == std::string::npos ? "/" : url.substr(slash);
  const std::size_t colon = authority.rfind(':');
  const std::string host = authority.substr(0, colon);
  const std::string port = colon == std::string::npos ? "80" : authority.substr(colon + 1);
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return -1;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
  const auto start = std::chrono::steady_clock::now();
  const SOCKET s = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  const bool connected =
      s != INVALID_SOCKET && connect(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0;
  freeaddrinfo(found);
  if (!connected) return -1;
  const std::string request =
      "GET " + target + " HTTP/1.1\r\nHost: " + authority + "\r\nConnection: close\r\n\r\n";
  if (send(s, request.data(), static_cast<int>(request.size()), 0) !=
      static_cast<int>(request.size()))
    return -1;
  const HANDLE file =
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  std::vector<char> buffer(1 << 20);
  std::string head;
  bool inBody = false;
  for (int n; (n = recv(s, buffer.data(), static_cast<int>(buffer.size()), 0)) > 0;) {
    const char* body = buffer.data();
    DWORD size = static_cast<DWORD>(n);
    if (!inBody) {
      head.append(buffer.data(), static_cast<std::size_t>(n));
      const std::size_t end = head.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      inBody = true;
      const std::size_t taken = head.size() - static_cast<std::size_t>(n);
      body += end + 4 - taken;
      size -= static_cast<DWORD>(end + 4 - taken);
    }
    DWORD written = 0;
    if (size > 0 && (!WriteFile(file, body, size, &written, nullptr) || written != size)) break;
  }
  CloseHandle(file);
  closesocket(s);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

class Discard : public setup::TStream {
 public:
  void WriteBuffer(const void*, std::size_t) override {}
};

void WarmUp(setup::TIdHTTP& http, const std::string& url) {
  Discard nothing;
  try {
    http.Get(url.substr(0, url.rfind('/') + 1), nothing);
  } catch (const setup::Exception&) {
    // Refused or not: the libraries are loaded.
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--bare") {
    const double seconds = BareDownload(argv[2], argv[3]);
    if (seconds < 0) {
      std::fprintf(stderr, "the bare download of %s failed\n", argv[2]);
      return 1;
    }
    std::printf("seconds %.6f\n", seconds);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: download-bench [--bare] <URL> <Windows path>\n");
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
    // Wine loads its TLS library and fills the root store from the host's certificates
    // on first use, 150 ms and more: part of Wine's start, which Windows does at boot. A
    // first request on a connection of its own (the server's folder, whatever it
    // answers) gets that done before the timed download, which still makes its own
    // connection and handshake.
    {
      setup::TIdHTTP warm;
      WarmUp(warm, argv[1]);
    }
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
