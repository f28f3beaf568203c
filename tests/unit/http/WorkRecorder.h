// Records the client's work events as one line of text ("begin 5;work 5;end"). How a
// body is split into reads depends on the network, so a run of work events is shown
// by its last count unless every event is asked for.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/http/IdHTTP.h"

namespace setup::test {

class WorkRecorder {
 public:
  explicit WorkRecorder(TIdHTTP& http, bool collapseWork = true) {
    http.OnWorkBegin = [this](TIdHTTP&, TWorkMode mode, std::int64_t countMax) {
      Add(mode, "begin " + std::to_string(countMax));
    };
    http.OnWork = [this, collapseWork](TIdHTTP&, TWorkMode mode, std::int64_t count) {
      if (collapseWork && !events_.empty() && events_.back().starts_with("work ")) {
        EXPECT_GT(count, std::stoll(events_.back().substr(5))) << "work counts rise";
        events_.pop_back();
      }
      Add(mode, "work " + std::to_string(count));
    };
    http.OnWorkEnd = [this](TIdHTTP&, TWorkMode mode) { Add(mode, "end"); };
  }

  std::string Events() const {
    std::string line;
    for (const auto& event : events_) line += (line.empty() ? "" : ";") + event;
    return line;
  }

 private:
  void Add(TWorkMode mode, std::string event) {
    EXPECT_EQ(mode, TWorkMode::wmRead);
    events_.push_back(std::move(event));
  }

  std::vector<std::string> events_;
};

}  // namespace setup::test
