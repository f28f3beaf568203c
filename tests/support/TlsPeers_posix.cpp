// TLS peers on Linux: the openssl command for the authority and its certificates,
// OpenSSL in this process for the scripted peer.
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "support/ChildProcess.h"
#include "support/LoopbackListener.h"
#include "support/PeerRunner_posix.h"
#include "support/TempDir.h"
#include "support/TlsPeers.h"

namespace setup::test {

// Makes a self-signed RSA authority with its key in the runner's temporary folder, valid two days.
// made_ records whether openssl succeeded, and certificate_ is filled only then. The signing
// configuration, index and serial files are written either way.
TestCa::TestCa(const std::string& name) : runner_(std::make_unique<PeerRunner>()) {
  const TempDir& dir = runner_->dir;
  certificateFile_ = dir / "ca.pem";
  // RSA signs the certificates: Wine 8's chain engine now and then finds an ECDSA
  // signature invalid that OpenSSL and Windows take.
  made_ = RunCommand({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                      "-subj", "/CN=" + name, "-addext", "basicConstraints=critical,CA:TRUE",
                      "-addext", "keyUsage=critical,keyCertSign,cRLSign", "-keyout",
                      (dir / "ca.key").string(), "-out", certificateFile_.string()}) == 0;
  if (made_) certificate_ = ReadFile(certificateFile_);
  // What "openssl ca" keeps, which alone signs for dates other than from now on.
  WriteFile(dir / "ca.cnf",
            "[ca]\ndefault_ca = test\n[test]\ndatabase = " + (dir / "index.txt").string() +
                "\nnew_certs_dir = " + dir.Path().string() +
                "\nserial = " + (dir / "serial").string() +
                "\ndefault_md = sha256\npolicy = any\nunique_subject = no\n"
                "[any]\ncommonName = supplied\n");
  // "openssl ca" needs its database file to exist, and it reads the next serial number from the
  // serial file and raises it on each signing.
  WriteFile(dir / "index.txt", "");
  WriteFile(dir / "serial", "1000\n");
}

TestCa::~TestCa() = default;

namespace {

// Builds the argv that signs a request with the authority's key and extensions. Expired gives a
// fixed window in 2020, so the certificate is past its end date when issued. Any other validity
// gives two days from now.
std::vector<std::string> Signing(const TempDir& dir, const std::filesystem::path& request,
                                 const std::filesystem::path& extensions,
                                 const std::filesystem::path& certificate, Validity validity) {
  std::vector<std::string> command{"openssl",  "ca",
                                   "-batch",   "-notext",
                                   "-config",  (dir / "ca.cnf").string(),
                                   "-cert",    (dir / "ca.pem").string(),
                                   "-keyfile", (dir / "ca.key").string(),
                                   "-in",      request.string(),
                                   "-extfile", extensions.string(),
                                   "-out",     certificate.string()};
  if (validity == Validity::Expired) {
    command.insert(command.end(), {"-startdate", "20200101000000Z", "-enddate", "20200201000000Z"});
  } else {
    command.insert(command.end(), {"-days", "2"});
  }
  return command;
}

}  // namespace

// Issue writes a server-only, non-CA extension file (subjectAltName only when given) and makes a
// P-256 key and request under the stem's name. The CN is commonName, or the stem when that is
// empty. It then signs the request. The && chain stops at the first failure, and nothing runs when
// the authority was not made. Any failure returns an empty identity. Reusing a stem overwrites its
// files.
TlsIdentity TestCa::Issue(const std::string& stem, const std::string& subjectAltNames,
                          const std::string& commonName, Validity validity) const {
  const TempDir& dir_ = runner_->dir;
  const TlsIdentity identity{dir_ / (stem + ".pem"), dir_ / (stem + ".key")};
  const auto request = dir_ / (stem + ".csr");
  const auto extensions = dir_ / (stem + ".ext");
  WriteFile(extensions,
            "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
            "extendedKeyUsage=serverAuth\n" +
                (subjectAltNames.empty() ? "" : "subjectAltName=" + subjectAltNames + "\n"));
  const bool made =
      made_ &&
      RunCommand({"openssl", "req", "-new", "-newkey", "ec", "-pkeyopt",
                  "ec_paramgen_curve:prime256v1", "-nodes", "-subj",
                  "/CN=" + (commonName.empty() ? stem : commonName), "-keyout",
                  identity.key.string(), "-out", request.string()}) == 0 &&
      RunCommand(Signing(dir_, request, extensions, identity.certificate, validity)) == 0;
  return made ? identity : TlsIdentity{};
}

// Points OpenSSL's default verify file and folder at the authority for this process and the
// children it starts. Existing values are overwritten, and the destructor removes both.
TrustedCa::TrustedCa(const TestCa& ca) {
  ::setenv("SSL_CERT_FILE", ca.CertificateFile().c_str(), 1);
  ::setenv("SSL_CERT_DIR", ca.CertificateFile().parent_path().c_str(), 1);
}

TrustedCa::~TrustedCa() {
  ::unsetenv("SSL_CERT_FILE");
  ::unsetenv("SSL_CERT_DIR");
}

// One thread accepts connections and serves them one at a time. The scripted replies are used in
// order across all connections: each request takes the next one, which is held until Release.
class ScriptedTlsServer::Impl {
 public:
  Impl(const TlsIdentity& identity, std::vector<TlsReply> replies);
  ~Impl();
  bool Listening() const { return context_ != nullptr && listener_.Listening(); }
  int Port() const { return listener_.Port(); }
  void Release();
  std::vector<std::string> Requests();
  int Connections();

 private:
  void Serve();
  void ServeConnection(int fd);

  std::vector<TlsReply> replies_;
  // Index of the next reply to send, carried over from one connection to the next.
  std::size_t next_ = 0;
  void* context_ = nullptr;  // SSL_CTX
  LoopbackListener listener_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool waiting_ = false;  // a reply is ready to go
  bool released_ = false;
  bool stopping_ = false;
  std::vector<std::string> requests_;
  int connections_ = 0;
  std::thread thread_;
};

ScriptedTlsServer::ScriptedTlsServer(const TlsIdentity& identity, std::vector<TlsReply> replies)
    : impl_(std::make_unique<Impl>(identity, std::move(replies))) {}
ScriptedTlsServer::~ScriptedTlsServer() = default;
bool ScriptedTlsServer::Listening() const {
  return impl_->Listening();
}
int ScriptedTlsServer::Port() const {
  return impl_->Port();
}
void ScriptedTlsServer::Release() {
  impl_->Release();
}
std::vector<std::string> ScriptedTlsServer::Requests() {
  return impl_->Requests();
}
int ScriptedTlsServer::Connections() {
  return impl_->Connections();
}

// When the context, certificate chain or key fails, context_ stays null and no thread starts, so
// Listening is false.
ScriptedTlsServer::Impl::Impl(const TlsIdentity& identity, std::vector<TlsReply> replies)
    : replies_(std::move(replies)) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (context == nullptr ||
      SSL_CTX_use_certificate_chain_file(context, identity.certificate.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, identity.key.c_str(), SSL_FILETYPE_PEM) != 1) {
    SSL_CTX_free(context);
    return;
  }
  // No session tickets: nothing but the scripted bytes follows the handshake.
  SSL_CTX_set_num_tickets(context, 0);
  context_ = context;
  // Started last, once context_ is set, since Serve reads it.
  thread_ = std::thread([this] { Serve(); });
}

// stopping_ wakes a connection blocked waiting for Release, and Stop makes Accept return -1. The
// context is freed only after the join, once no session can use it.
ScriptedTlsServer::Impl::~Impl() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  listener_.Stop();
  if (thread_.joinable()) thread_.join();
  SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

// Does nothing when no reply is held. Otherwise it lets the held reply go and waits up to five
// seconds for it to be sent, then returns either way.
void ScriptedTlsServer::Impl::Release() {
  std::unique_lock lock(mutex_);
  if (!waiting_) return;
  released_ = true;
  changed_.notify_all();
  changed_.wait_for(lock, std::chrono::seconds(5), [&] { return !waiting_; });
}

std::vector<std::string> ScriptedTlsServer::Impl::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

int ScriptedTlsServer::Impl::Connections() {
  std::lock_guard lock(mutex_);
  return connections_;
}

void ScriptedTlsServer::Impl::Serve() {
  // Connections are served in turn, so a second client is not served until the first connection
  // ends.
  for (PeerSocket socket; (socket = listener_.Accept()) != -1;) {
    {
      std::lock_guard lock(mutex_);
      ++connections_;
    }
    ServeConnection(static_cast<int>(socket));
  }
}

void ScriptedTlsServer::Impl::ServeConnection(int fd) {
  SSL* session = SSL_new(static_cast<SSL_CTX*>(context_));
  bool open = session != nullptr && SSL_set_fd(session, fd) == 1 && SSL_accept(session) == 1;
  std::string pending;
  while (open) {
    std::size_t end;
    while (open && (end = pending.find("\r\n\r\n")) == std::string::npos) {
      char chunk[4096];
      // SSL_pending covers bytes already decrypted and buffered, which a wait on the socket would
      // not see. When neither has data, n is 0 and the connection ends.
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
      // The request is stored up to and including its blank line. With "A\r\n\r\nB", end is 1, so
      // "A\r\n\r\n" is stored and "B" stays in pending for the next request.
      requests_.push_back(pending.substr(0, end + 4));
      // Once every reply is used, the request is still recorded, but the connection ends without
      // an answer.
      if (next_ == replies_.size()) break;
      reply = replies_[next_++];
      waiting_ = true;
      // The mutex is released while waiting. Clearing released_ makes each later reply need a
      // Release of its own.
      changed_.wait(lock, [&] { return released_ || stopping_; });
      released_ = false;
    }
    pending.erase(0, end + 4);
    // The records go to memory first, so that they leave in one write.
    BIO* records = BIO_new(BIO_s_mem());
    // The session takes ownership of the memory BIO. Application data and any close_notify alert
    // both land in it, then go out in one SendAll.
    SSL_set0_wbio(session, records);
    SSL_write(session, reply.bytes.data(), static_cast<int>(reply.bytes.size()));
    if (reply.end == TlsEnd::CloseNotify) SSL_shutdown(session);
    char* data = nullptr;
    const long size = BIO_get_mem_data(records, &data);
    const bool sent = LoopbackListener::SendAll(fd, data, static_cast<std::size_t>(size));
    if (reply.end != TlsEnd::KeepOpen) {
      // A FIN, not a reset: whatever the client still sends is read and dropped.
      LoopbackListener::ShutdownSend(fd);
      open = false;
    } else {
      // The socket is written directly again for later replies.
      SSL_set0_wbio(session, BIO_new_socket(fd, BIO_NOCLOSE));
      // The connection stays open only when every byte was sent.
      open = sent;
    }
    {
      std::lock_guard lock(mutex_);
      waiting_ = false;
    }
    changed_.notify_all();
  }
  {
    std::lock_guard lock(mutex_);
    waiting_ = false;
  }
  changed_.notify_all();
  char drain[4096];
  pollfd closing{fd, POLLIN, 0};
  // Reads and drops whatever the client sends until it closes, nothing arrives for two seconds, or
  // recv fails. Only then are the session and socket freed.
  while (::poll(&closing, 1, 2000) > 0 && ::recv(fd, drain, sizeof drain, 0) > 0) {
  }
  SSL_free(session);
  ::close(fd);
}

}  // namespace setup::test
