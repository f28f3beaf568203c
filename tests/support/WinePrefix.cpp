#include "support/WinePrefix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

extern char** environ;

namespace fs = std::filesystem;

namespace setup::test {
namespace {

// Made by the build's wine_prefix test fixture for each run; made here when a test
// program runs on its own.
fs::path TemplateFolder() {
  return fs::path(SETUP_BINARY_DIR) / "wine-prefix";
}
const char kReady[] = "ready";

// The environment of every Wine command: this prefix and home, no display (Wine then
// uses no graphics driver), no debug noise, no Mono or Gecko installer at first start,
// and a UTF-8 locale: Wine turns the names of native files into Windows names by the
// locale's character set, so under the C locale "Données" cannot be found at all.
std::vector<std::string> WineEnvironment(const fs::path& prefix, const fs::path& home) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "HOME" || name == "LANG" ||
        name.starts_with("WINE") || name.starts_with("LC_") || name.starts_with("XDG_"))
      continue;
    env.emplace_back(text);
  }
  env.push_back("WINEPREFIX=" + prefix.string());
  env.push_back("HOME=" + home.string());
  env.push_back("WINEDEBUG=-all");
  env.push_back("WINEDLLOVERRIDES=mscoree,mshtml=");
  env.push_back("LC_ALL=C.UTF-8");
  return env;
}

// The null-terminated array of C strings that exec and spawn take.
std::vector<char*> CStrings(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const auto& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

WinePrefix::Result RunIn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const fs::path& workingDir, int timeoutSeconds) {
  TempDir capture;
  const fs::path out = capture / "stdout";
  const fs::path err = capture / "stderr";
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    setpgid(0, 0);  // its own group, so that a timeout ends what it started too
    if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || o < 0 || e < 0) _exit(127);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> args = CStrings(argv);
    std::vector<char*> envp = CStrings(env);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!ended) {
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  WinePrefix::Result result;
  result.status = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.output = ReadFile(out);
  if (result.status != 0) {
    std::ostringstream note;
    note << "[" << argv.front() << " ended with " << result.status << "; stderr: " << ReadFile(err)
         << "]";
    // Kept beside the output so that a failing check shows why.
    result.output += "\n" + note.str();
  }
  return result;
}

// Makes the run's prefix once, whichever test program asks first: the lock keeps a
// second one waiting until the first has finished.
void MakeTemplate() {
  const fs::path folder = TemplateFolder();
  fs::create_directories(folder.parent_path());
  const int lock = open((folder.string() + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) throw std::runtime_error("cannot lock the prefix");
  struct Unlock {
    int fd;
    ~Unlock() { close(fd); }
  } unlock{lock};
  if (fs::exists(folder / kReady)) return;
  fs::remove_all(folder);
  // A home with a desktop folder, as a user's has: Wine then leads the prefix's desktop
  // folder to it.
  fs::create_directories(folder / "home" / "Desktop");
  const auto env = WineEnvironment(folder / "prefix", folder / "home");
  const auto boot = RunIn({"wine", "wineboot", "-i"}, env, {}, 300);
  if (boot.status != 0) throw std::runtime_error("wineboot failed: " + boot.output);
  const auto wait = RunIn({"wineserver", "-w"}, env, {}, 120);
  if (wait.status != 0) throw std::runtime_error("wineserver -w failed: " + wait.output);
  WriteFile(folder / kReady, (folder / "home").string());
}

// The system folder is large and never written by the tests: hard links make its copy
// instant. Everything else is copied, symbolic links as links.
void CopyPrefix(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from)) {
    const fs::path target = to / entry.path().filename();
    if (entry.path().filename() == "drive_c") {
      fs::create_directories(target);
      for (const auto& part : fs::directory_iterator(entry.path())) {
        auto options = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
        if (part.path().filename() == "windows") options |= fs::copy_options::create_hard_links;
        fs::copy(part.path(), target / part.path().filename(), options);
      }
    } else {
      fs::copy(entry.path(), target, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
  }
}

}  // namespace

bool WinePrefix::Available() {
  return HaveProgram("wine") && HaveProgram("wineboot") && HaveProgram("wineserver");
}

WinePrefix::WinePrefix(const fs::path& root) : prefix_(root / "prefix"), home_(root / "home") {
  MakeTemplate();
  const fs::path folder = TemplateFolder();
  const fs::path templateHome = ReadFile(folder / kReady);
  CopyPrefix(folder / "prefix", prefix_);
  fs::copy(folder / "home", home_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  for (const auto& entry : fs::directory_iterator(prefix_ / "drive_c" / "users")) {
    if (entry.path().filename() != "Public") user_ = entry.path().filename().string();
  }
  if (user_.empty()) throw std::runtime_error("the prefix has no user profile");
  // The profile's links into the template's home lead into this copy's home instead.
  for (const auto& entry : fs::directory_iterator(prefix_ / "drive_c" / "users" / user_)) {
    if (!entry.is_symlink()) continue;
    const fs::path target = fs::read_symlink(entry.path());
    const fs::path rest = target.lexically_relative(templateHome);
    if (rest.empty() || *rest.begin() == "..") continue;
    fs::remove(entry.path());
    fs::create_directory_symlink((home_ / rest).lexically_normal(), entry.path());
  }
}

WinePrefix::~WinePrefix() {
  StopServer();
}

fs::path WinePrefix::AddDrive(char letter) {
  const std::string drive = std::string("drive_") + letter;
  fs::create_directories(prefix_ / drive);
  fs::create_directory_symlink("../" + drive,
                               prefix_ / "dosdevices" / (std::string(1, letter) + ":"));
  return prefix_ / drive;
}

WinePrefix::Result WinePrefix::Run(const std::vector<std::string>& argv, const fs::path& workingDir,
                                   int timeoutSeconds, bool withPrefix) const {
  auto env = WineEnvironment(prefix_, home_);
  if (!withPrefix) std::erase_if(env, [](const auto& v) { return v.starts_with("WINEPREFIX="); });
  return RunIn(argv, env, workingDir, timeoutSeconds);
}

WinePrefix::Result WinePrefix::Wine(std::vector<std::string> argv, int timeoutSeconds) const {
  argv.insert(argv.begin(), "wine");
  return Run(argv, {}, timeoutSeconds);
}

void WinePrefix::StopServer() const {
  Run({"wineserver", "-k"}, {}, 30);
  Run({"wineserver", "-w"}, {}, 30);
}

std::map<std::string, std::string> NameValueLines(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto eq = line.find('=');
    if (eq != std::string::npos) values.emplace(line.substr(0, eq), line.substr(eq + 1));
  }
  return values;
}

}  // namespace setup::test
