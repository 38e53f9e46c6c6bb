// zorvan-batch: the menu commands of the desktop application, run from a
// script on the same state and the same dialogs' controls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "app/app_state.h"
#include "app/state.h"
#include "batch/batch_platform.h"
#include "batch/batch_script.h"

namespace {

constexpr const char* kUsage = "usage: zorvan-batch [--help | --version] [--] SCRIPT | -\n";

int Refuse(const std::string& why) {
  std::cerr << "zorvan-batch: " << why << "\n" << kUsage;
  return 2;
}

// Standard output flushed; false (with the reason on standard error) when
// what the script printed could not all be written: a full device, a closed
// or broken stream.
bool OutputWritten(int knownError = 0) {
  errno = 0;
  std::cout.flush();
  const bool ok = std::cout.good() && std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (!ok) {
    const int e = knownError ? knownError : errno;
    std::cerr << "zorvan-batch: cannot write standard output"
              << (e ? std::string(": ") + std::strerror(e) : "") << std::endl;
  }
  return ok;
}

// Opens the null device on each of the standard streams that was closed,
// so that no file the script opens takes its place (and receives the
// results or the messages); true when standard output was closed.
bool HoldClosedStandardStreams() {
  bool outClosed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == 1) outClosed = true;
    const int held = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
  return outClosed;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zorvan;
  const bool outClosed = HoldClosedStandardStreams();
  if (outClosed) std::cout.setstate(std::ios::badbit);
  const char* path = nullptr;
  bool optionsEnd = false;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (!optionsEnd && arg == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && (arg == "--help" || arg == "-h")) {
      std::cout << kBatchHelp;
      return OutputWritten(outClosed ? EBADF : 0) ? 0 : 3;
    } else if (!optionsEnd && (arg == "--version" || arg == "-V")) {
      std::cout << "zorvan-batch " << ZORVAN_VERSION << "\n";
      return OutputWritten(outClosed ? EBADF : 0) ? 0 : 3;
    } else if (!optionsEnd && arg.size() > 1 && arg[0] == '-') {
      return Refuse("unknown option " + arg);
    } else if (path) {
      return Refuse("one script at a time");
    } else {
      path = argv[k];
    }
  }
  if (!path) {
    std::cerr << kUsage;
    return 2;
  }

  std::ifstream file;
  std::istream* script = &std::cin;
  std::string name = "<stdin>";
  if (std::strcmp(path, "-") != 0) {
    name = path;
    struct stat info {};
    if (::stat(path, &info) == 0 && S_ISDIR(info.st_mode)) {
      std::cerr << "zorvan-batch: cannot read " << name << ": " << std::strerror(EISDIR) << "\n";
      return 2;
    }
    file.open(path, std::ios::binary);
    if (!file) {
      std::cerr << "zorvan-batch: cannot open " << name << ": " << std::strerror(errno) << "\n";
      return 2;
    }
    script = &file;
  }
  BatchPlatform platform(std::cout, std::cerr);
  if (outClosed) platform.outError = EBADF;
  State st(platform);
  InitState(st);
  const int status = RunBatchScript(st, platform, *script, name);
  // A closed standard output that nothing was written to is no failure;
  // the runner reports the first write that failed.
  if (status == 3 || outClosed) return status;
  return OutputWritten() ? status : 3;
}
