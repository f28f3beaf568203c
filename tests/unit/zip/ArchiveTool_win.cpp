// The archive tools under Wine: a Windows program cannot run a Linux program and wait for
// it, so the archive peer on the Linux side runs them (tests/windows/archive-peer.py, its
// port in SETUP_ARCHIVE_PEER_PORT); the request and answer are laid out there.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "ArchiveTool.h"

namespace setup::test {
namespace {

// Holds one TCP connection to the archive peer on the loopback address, at the port named in
// SETUP_ARCHIVE_PEER_PORT. The constructor throws when Winsock, the port or the peer is missing;
// the destructor closes the socket and calls WSACleanup.
class Connection {
 public:
  Connection() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("no Winsock");
    const char* port = std::getenv("SETUP_ARCHIVE_PEER_PORT");
    if (!port || !*port)
      throw std::runtime_error("no archive peer: run the tests through archive-peer.sh");
    socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(std::atoi(port)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket_ == INVALID_SOCKET ||
        ::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("the archive peer does not answer");
  }
  ~Connection() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    WSACleanup();
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // send may take fewer bytes than offered, so the loop continues from where it stopped, offering
  // at most 1 MiB per call so the length fits send's int. A result of zero or an error throws.
  void Send(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      const int sent =
          ::send(socket_, bytes.data() + at,
                 static_cast<int>(std::min<std::size_t>(bytes.size() - at, 1 << 20)), 0);
      if (sent <= 0) throw std::runtime_error("the archive peer went away");
      at += static_cast<std::size_t>(sent);
    }
  }
  // Blocks until exactly size bytes have arrived; a closed or failed connection before then
  // throws.
  std::string Receive(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t at = 0; at < size;) {
      const int got = ::recv(socket_, bytes.data() + at,
                             static_cast<int>(std::min<std::size_t>(size - at, 1 << 20)), 0);
      if (got <= 0) throw std::runtime_error("the archive peer's answer was cut short");
      at += static_cast<std::size_t>(got);
    }
    return bytes;
  }
  // Reads four bytes, least significant first: bytes 01 00 00 00 give 1.
  std::uint32_t Number() {
    const std::string bytes = Receive(4);
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
  }
  // A blob is a Number length followed by that many bytes.
  std::string Blob() { return Receive(Number()); }

 private:
  SOCKET socket_ = INVALID_SOCKET;
};

// Writes the same four-byte, least-significant-first layout that Number reads; only the low 32
// bits of value are written.
void PutNumber(std::string& out, std::size_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

void PutBlob(std::string& out, const std::string& bytes) {
  PutNumber(out, bytes.size());
  out += bytes;
}

}  // namespace

// The request holds the argument count and argument blobs, the file count and name/data blob
// pairs, then a flag byte and, when it is set, the archive blob. The answer is read in this order:
// status, archive flag and blob, output blob, refusal blob.
ToolResult RunArchiveTool(const ToolRun& run) {
  std::string request;
  PutNumber(request, run.argv.size());
  for (const auto& arg : run.argv) PutBlob(request, arg);
  PutNumber(request, run.files.size());
  for (const auto& [name, data] : run.files) {
    PutBlob(request, name);
    PutBlob(request, data);
  }
  request.push_back(run.archive ? '\1' : '\0');
  if (run.archive) PutBlob(request, *run.archive);

  // The connection opens only once the whole request is built, and closes when this call returns
  // or throws.
  Connection peer;
  peer.Send(request);
  ToolResult result;
  // Through the int32 cast, a status sent as 0xFFFFFFFF reads back as -1.
  result.status = static_cast<std::int32_t>(peer.Number());
  if (peer.Receive(1) == std::string(1, '\1')) result.archive = peer.Blob();
  result.output = peer.Blob();
  const std::string refused = peer.Blob();
  // A non-empty refusal throws even though the rest of the answer has been read.
  if (!refused.empty()) throw std::runtime_error("the archive peer refused: " + refused);
  return result;
}

}  // namespace setup::test
