// The error classes of the program and its platform layer: every failure is an
// Exception carrying one message text that is shown to the user unchanged.
#pragma once

#include <exception>
#include <string>

namespace setup {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// The user stopped the work under way: nothing to report, the work just ends.
class EAbort : public Exception {
  using Exception::Exception;
};

// A file stream could not be created ("Cannot create file %s").
class EFCreateError : public Exception {
  using Exception::Exception;
};

// Bytes could not be written to a stream ("Stream write error").
class EWriteError : public Exception {
  using Exception::Exception;
};

// A settings file could not be written ("Unable to write to %s").
class EIniFileException : public Exception {
  using Exception::Exception;
};

// A registry operation failed ("Invalid data type for '%s'").
class ERegistryException : public Exception {
  using Exception::Exception;
};

// A component object could not be created; carries the system's message for the code.
class EOleSysError : public Exception {
 public:
  EOleSysError(std::string message, long code) : Exception(std::move(message)), code_(code) {}
  long ErrorCode() const noexcept { return code_; }

 private:
  long code_;
};

// An object lacks an interface that was asked of it ("Interface not supported").
class EIntfCastError : public Exception {
  using Exception::Exception;
};

// Failures of the HTTP client.
class EIdException : public Exception {
  using Exception::Exception;
};

// A refused answer; the message is its status line exactly as received.
class EIdHTTPProtocolException : public EIdException {
 public:
  EIdHTTPProtocolException(std::string statusLine, int code)
      : EIdException(std::move(statusLine)), code_(code) {}
  int ErrorCode() const noexcept { return code_; }

 private:
  int code_;
};

// A socket failure: "Socket Error # %d" CR LF text, with the Windows Sockets number.
class EIdSocketError : public EIdException {
 public:
  EIdSocketError(std::string message, int code) : EIdException(std::move(message)), code_(code) {}
  int LastError() const noexcept { return code_; }

 private:
  int code_;
};

// The peer closed the connection in an orderly way before the answer was complete.
class EIdConnClosedGracefully : public EIdException {
  using EIdException::EIdException;
};

}  // namespace setup
