// SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) end Setup as the
// close box does: the request waits for the event loop, so it never lands in the middle
// of a file being written, and a step under way stops at its next safe point.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace setup {

class TerminationSignals : public QObject {
 public:
  // close runs on the thread of the event loop, once for each signal that arrived.
  explicit TerminationSignals(std::function<void()> close);
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  std::function<void()> close_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace setup
