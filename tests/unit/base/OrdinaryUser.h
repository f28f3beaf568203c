// Permissions do not bind root, and the tests run as root: what an ordinary user meets
// is tried in a child process that gives up root first.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace setup::test {

inline constexpr uid_t kNobody = 65534;

// fn's result (0..124), got with an ordinary user's rights: in a child process as user
// nobody when this process is root, else right here. 125 and up: the child failed.
inline int AsOrdinaryUser(const std::function<int()>& fn) {
  if (::geteuid() != 0) return fn();
  const pid_t pid = ::fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
      ::_exit(125);
    ::_exit(fn());
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 126;
  return WEXITSTATUS(status);
}

// Lets others through the folders from root down to folder (and into folder).
inline void OpenToOthers(const std::filesystem::path& root, const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  for (fs::path p = folder;; p = p.parent_path()) {
    fs::permissions(p,
                    fs::perms::others_read | fs::perms::others_exec | fs::perms::group_read |
                        fs::perms::group_exec,
                    fs::perm_options::add);
    if (p == root || !p.has_relative_path()) break;
  }
}

}  // namespace setup::test
