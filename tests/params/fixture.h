// A fresh state after start-up with a recording platform, and a scratch
// folder that is removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/recording_platform.h"
#include "app/state.h"

namespace zorvan::testing {

struct ScratchFolder {
  std::filesystem::path dir;
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvan-params-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(dir, ec);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // Names of the entries in the folder.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      names.push_back(e.path().filename().string());
    return names;
  }
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Splits a file's text at each CR LF; the text must end with one.
inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text does not end with CR LF: " << text.substr(start);
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The user and group that tests running as root hand files to and drop to.
inline constexpr uid_t kOtherUser = 65534;
inline constexpr gid_t kOtherGroup = 65534;

// Runs f in a child process and gives the text it returns, or nothing when
// the child did not end within `seconds` (it is then killed) or failed. With
// asOtherUser, a child of root first becomes kOtherUser, so that permission
// checks hold as they do for an ordinary user; others run as themselves.
inline std::optional<std::string> InChild(const std::function<std::string()>& f, unsigned seconds,
                                          bool asOtherUser = false) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::alarm(seconds);
    if (asOtherUser && ::geteuid() == 0 && (::setgid(kOtherGroup) != 0 || ::setuid(kOtherUser) != 0))
      ::_exit(3);
    const std::string text = f();
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) ::_exit(4);
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// Hands a path to kOtherUser when the tests run as root (for InChild's
// asOtherUser); does nothing otherwise.
inline void GiveToOtherUser(const std::string& path) {
  if (::geteuid() == 0 && ::chown(path.c_str(), kOtherUser, kOtherGroup) != 0)
    ADD_FAILURE() << "chown " << path << " failed";
}

class StartedState : public ::testing::Test {
 protected:
  StartedState() : st(platform) { InitState(st); }
  Control& Expr(const std::string& name) { return st.forms.At("FormExpr", name); }
  void Type(const std::string& name, const std::string& text) { SetText(st.forms, Expr(name), text); }

  RecordingPlatform platform;
  State st;
  ScratchFolder folder;
};

}  // namespace zorvan::testing
