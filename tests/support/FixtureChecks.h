// Checks that stop a test before its body when what it stands on is not there.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

namespace setup::test {

inline bool InCi() {
  const char* ci = std::getenv("SETUP_CI");
  return ci != nullptr && std::string_view(ci) == "1";
}

// For a fixture's constructor, where no assertion can stop the test: the exception
// fails it before its body runs into misleading failures.
inline void RequireSetUp(bool done, const std::string& what) {
  if (!done) throw std::runtime_error("fixture set-up failed: " + what);
}

}  // namespace setup::test

// A test whose peer is missing: skipped on a developer's machine, failed in CI
// (SETUP_CI=1, set by scripts/test.sh), where every peer is installed and a skip would
// pass unseen.
#define SETUP_REQUIRE_PEER(present, what)                               \
  do {                                                                  \
    if (!(present)) {                                                   \
      if (::setup::test::InCi()) GTEST_FAIL() << what << " is missing"; \
      GTEST_SKIP() << what << " is missing";                            \
    }                                                                   \
  } while (false)
