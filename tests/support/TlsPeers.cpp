/*
 * Makes the https peers on Linux: a certificate authority and the server certificates it signs,
 * both made by running openssl, a scope that points OpenSSL's trust at that authority through
 * environment variables, nginx set up for TLS, and a scripted TLS server on a thread of its own.
 * The scripted server takes connections one at a time, reads each request up to its blank line,
 * records it, and then blocks until Release() lets the next scripted reply go out. The test thread
 * and the serving thread share the request list, the counters and the waiting and released flags
 * under mutex_, and changed_ wakes whichever side is waiting.
 */
#include "support/TlsPeers.h"

#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "support/Peers.h"

namespace setup::test {
namespace {

// nginx's workers drop to an unprivileged user when started by root: every folder up
// to the files they serve must let them through.
void OpenToWorkers(std::filesystem::path path) {
  // Adds read and search for others to root and to every parent below "/", leaving all other bits
  // as they are.
  for (; path.has_relative_path(); path = path.parent_path()) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) ::chmod(path.c_str(), info.st_mode | 0005);
  }
}

}  // namespace

// The CA is self-signed with a P-256 key, has no passphrase, is valid for two days and is marked
// as an authority allowed to sign certificates. made_ records whether openssl exited with 0, and
// Issue makes nothing without it.
TestCa::TestCa(const std::string& name) : ca_{dir_ / "ca.pem", dir_ / "ca.key"} {
  made_ = RunCommand({"openssl",
                      "req",
                      "-x509",
                      "-newkey",
                      "ec",
                      "-pkeyopt",
                      "ec_paramgen_curve:prime256v1",
                      "-nodes",
                      "-days",
                      "2",
                      "-subj",
                      "/CN=" + name,
                      "-addext",
                      "basicConstraints=critical,CA:TRUE",
                      "-addext",
                      "keyUsage=critical,keyCertSign,cRLSign",
                      "-keyout",
                      ca_.key.string(),
                      "-out",
                      ca_.certificate.string()}) == 0;
}

// Example: Issue("server", "DNS:localhost") writes server.ext, server.key, server.csr and
// server.pem in the CA's folder, with subject CN=server and a leaf certificate marked for server
// authentication.
TlsIdentity TestCa::Issue(const std::string& stem, const std::string& subjectAltNames,
                          const std::string& commonName) const {
  const TlsIdentity identity{dir_ / (stem + ".pem"), dir_ / (stem + ".key")};
  const auto request = dir_ / (stem + ".csr");
  const auto extensions = dir_ / (stem + ".ext");
  WriteFile(extensions,
            "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
            "extendedKeyUsage=serverAuth\n" +
                (subjectAltNames.empty() ? "" : "subjectAltName=" + subjectAltNames + "\n"));
  // The steps stop at the first failure: nothing is signed when the CA is missing or when making
  // the key and the request failed. -CAcreateserial creates the serial file on first use.
  const bool made = made_ &&
                    RunCommand({"openssl", "req", "-new", "-newkey", "ec", "-pkeyopt",
                                "ec_paramgen_curve:prime256v1", "-nodes", "-subj",
                                "/CN=" + (commonName.empty() ? stem : commonName), "-keyout",
                                identity.key.string(), "-out", request.string()}) == 0 &&
                    RunCommand({"openssl", "x509", "-req", "-in", request.string(), "-CA",
                                ca_.certificate.string(), "-CAkey", ca_.key.string(),
                                "-CAcreateserial", "-days", "2", "-extfile", extensions.string(),
                                "-out", identity.certificate.string()}) == 0;
  // Any failure gives empty paths, which a caller can check with certificate.empty().
  return made ? identity : TlsIdentity{};
}

// Both variables point at the CA, its file and its folder, and overwrite any values already set
// for the process.
TrustedCa::TrustedCa(const TestCa& ca) {
  ::setenv("SSL_CERT_FILE", ca.CertificateFile().c_str(), 1);
  ::setenv("SSL_CERT_DIR", ca.CertificateFile().parent_path().c_str(), 1);
}

// The variables are removed, not restored, so any values they held before are gone afterwards.
TrustedCa::~TrustedCa() {
  ::unsetenv("SSL_CERT_FILE");
  ::unsetenv("SSL_CERT_DIR");
}

// nginx and tinyproxy take their ports from their configurations only.
NginxTls::NginxTls(const std::filesystem::path& root, const TlsIdentity& identity,
                   const std::string& serverSettings) {
  OpenToWorkers(root);
  const std::string work = dir_.Path().string();
  // Writes the same configuration as Nginx but always with ssl; started_ is false when no port
  // could be had.
  process_ = StartOnFreePort(
      [&](int port) {
        WriteFile(dir_ / "nginx.conf",
                  "daemon off;\nworker_processes 1;\npid " + work + "/nginx.pid;\nerror_log " +
                      work +
                      "/error.log;\nevents { worker_connections 64; }\nhttp {\n"
                      "  log_format fields '$request|$http_host|$http_accept|"
                      "$http_accept_encoding|$http_user_agent|$http_cookie';\n"
                      "  access_log " +
                      work + "/access.log fields;\n  sendfile on;\n  client_body_temp_path " +
                      work + "/body;\n  proxy_temp_path " + work + "/proxy;\n  fastcgi_temp_path " +
                      work + "/fastcgi;\n  uwsgi_temp_path " + work + "/uwsgi;\n  scgi_temp_path " +
                      work + "/scgi;\n  server {\n    listen 127.0.0.1:" + std::to_string(port) +
                      " ssl;\n    ssl_certificate " + identity.certificate.string() +
                      ";\n    ssl_certificate_key " + identity.key.string() + ";\n    root " +
                      root.string() + ";\n" + serverSettings + "  }\n}\n");
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{"nginx", "-p", work, "-e", work + "/error.log", "-c",
                                     work + "/nginx.conf"},
            (dir_ / "log").string());
      },
      port_);
  started_ = process_ != nullptr;
}

// Works like Nginx::AccessLog, but gives up after ten seconds.
std::string NginxTls::AccessLog(std::size_t lines) const {
  const auto file = dir_ / "access.log";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const std::string log = std::filesystem::exists(file) ? ReadFile(file) : "";
    const auto complete = static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
    if (complete >= lines || std::chrono::steady_clock::now() > until) return log;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

ScriptedTlsServer::ScriptedTlsServer(const TlsIdentity& identity, std::vector<TlsReply> replies)
    : replies_(std::move(replies)) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  // If the certificate or the key fails to load, the context is freed, context_ is left unset and
  // no thread starts.
  if (context == nullptr ||
      SSL_CTX_use_certificate_chain_file(context, identity.certificate.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, identity.key.c_str(), SSL_FILETYPE_PEM) != 1) {
    SSL_CTX_free(context);
    return;
  }
  // No session tickets: nothing but the scripted bytes follows the handshake.
  SSL_CTX_set_num_tickets(context, 0);
  context_ = context;
  // The thread starts only after context_ is set, because ServeConnection builds every session
  // from it.
  thread_ = std::thread([this] { Serve(); });
}

// stopping_ is set under the lock and waiters are woken before the listener stops, so a connection
// blocked waiting for Release gets past its wait and the join can finish.
ScriptedTlsServer::~ScriptedTlsServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  listener_.Stop();
  if (thread_.joinable()) thread_.join();
  SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

// Returns at once when no reply is waiting; otherwise it allows exactly one reply and waits up to
// five seconds for the serving thread to clear waiting_ once the reply has been sent.
void ScriptedTlsServer::Release() {
  std::unique_lock lock(mutex_);
  if (!waiting_) return;
  released_ = true;
  changed_.notify_all();
  changed_.wait_for(lock, std::chrono::seconds(5), [&] { return !waiting_; });
}

// Returns a copy taken under the lock; each entry is one request head, up to and including its
// blank line.
std::vector<std::string> ScriptedTlsServer::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

int ScriptedTlsServer::Connections() {
  std::lock_guard lock(mutex_);
  return connections_;
}

void ScriptedTlsServer::Serve() {
  // Connections are served one after another on this thread; a negative result from Accept ends
  // the loop.
  for (int fd; (fd = listener_.Accept()) >= 0;) {
    {
      std::lock_guard lock(mutex_);
      ++connections_;
    }
    ServeConnection(fd);
  }
}

void ScriptedTlsServer::ServeConnection(int fd) {
  SSL* session = SSL_new(static_cast<SSL_CTX*>(context_));
  // A failed handshake leaves open false, so the connection goes straight to draining and closing.
  bool open = session != nullptr && SSL_set_fd(session, fd) == 1 && SSL_accept(session) == 1;
  std::string pending;
  while (open) {
    std::size_t end;
    // Reads until a whole head is buffered. SSL_pending is checked first because data OpenSSL has
    // already decrypted does not make the socket readable; when WaitReadable is false, n is 0 and
    // the connection ends.
    while (open && (end = pending.find("\r\n\r\n")) == std::string::npos) {
      char chunk[4096];
      const int n = SSL_pending(session) > 0 || listener_.WaitReadable(fd)
                        ? SSL_read(session, chunk, sizeof chunk)
                        : 0;
      if (n <= 0) open = false;
      if (n > 0) pending.append(chunk, static_cast<std::size_t>(n));
    }
    if (!open) break;
    TlsReply reply;
    {
      std::unique_lock lock(mutex_);
      // end + 4 takes in the "\r\n\r\n": for "GET / HTTP/1.1\r\nHost: a\r\n\r\n", end is 23 and
      // the stored head is all 27 bytes.
      requests_.push_back(pending.substr(0, end + 4));
      // Once the replies run out, the request is still recorded but the connection ends without an
      // answer.
      if (next_ == replies_.size()) break;
      reply = replies_[next_++];
      waiting_ = true;
      // The lock is released while waiting; released_ is cleared again so that each Release lets
      // out exactly one reply.
      changed_.wait(lock, [&] { return released_ || stopping_; });
      released_ = false;
    }
    pending.erase(0, end + 4);
    // The records go to memory first, so that they leave in one write.
    BIO* records = BIO_new(BIO_s_mem());
    // SSL_set0_wbio gives the memory BIO to the session, so the session frees it, and the BIO it
    // used before is freed as well.
    SSL_set0_wbio(session, records);
    SSL_write(session, reply.bytes.data(), static_cast<int>(reply.bytes.size()));
    // With CloseNotify the closing alert goes into the same buffer, so it leaves in the same send
    // as the reply.
    if (reply.end == TlsEnd::CloseNotify) SSL_shutdown(session);
    char* data = nullptr;
    const long size = BIO_get_mem_data(records, &data);
    bool sent = true;
    // Keeps sending after partial sends; MSG_NOSIGNAL keeps a vanished client from raising
    // SIGPIPE, and a failed send stops the loop.
    for (long done = 0; sent && done < size;) {
      const ssize_t n =
          ::send(fd, data + done, static_cast<std::size_t>(size - done), MSG_NOSIGNAL);
      sent = n > 0;
      done += sent ? n : 0;
    }
    if (reply.end != TlsEnd::KeepOpen) {
      // A FIN, not a reset: whatever the client still sends is read and dropped.
      ::shutdown(fd, SHUT_WR);
      open = false;
    } else {
      // With KeepOpen, writes go straight to the socket again; BIO_NOCLOSE keeps the session from
      // closing fd, which is closed below. The connection stays open only if the whole reply went
      // out.
      SSL_set0_wbio(session, BIO_new_socket(fd, BIO_NOCLOSE));
      open = sent;
    }
    {
      std::lock_guard lock(mutex_);
      // Clearing waiting_ and notifying is what ends the wait in Release.
      waiting_ = false;
    }
    changed_.notify_all();
  }
  {
    // waiting_ is cleared again on every way out of the loop, including the break after the last
    // reply, so that Release cannot wait on a connection that is gone.
    std::lock_guard lock(mutex_);
    waiting_ = false;
  }
  changed_.notify_all();
  char drain[4096];
  pollfd closing{fd, POLLIN, 0};
  // Reads and discards whatever the client still sends until EOF, an error or two seconds of
  // silence, so that close() does not turn unread data into a reset.
  while (::poll(&closing, 1, 2000) > 0 && ::recv(fd, drain, sizeof drain, 0) > 0) {
  }
  // Frees the session together with the BIOs it holds; the socket BIO was made with BIO_NOCLOSE,
  // so fd is closed separately.
  SSL_free(session);
  ::close(fd);
}

}  // namespace setup::test
