// zorvan-batch: the menu commands of the desktop application, run from a
// script on the same state and the same dialogs' controls.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "app/app_state.h"
#include "app/state.h"
#include "batch/batch_platform.h"
#include "batch/batch_script.h"

int main(int argc, char** argv) {
  using namespace zorvan;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << kBatchHelp;
    return 0;
  }
  if (argc != 2) {
    std::cerr << "usage: zorvan-batch SCRIPT | - | --help\n";
    return 2;
  }
  std::ifstream file;
  std::istream* script = &std::cin;
  if (std::strcmp(argv[1], "-") != 0) {
    file.open(argv[1], std::ios::binary);
    if (!file) {
      std::cerr << "zorvan-batch: cannot open " << argv[1] << ": " << std::strerror(errno) << "\n";
      return 2;
    }
    script = &file;
  }
  BatchPlatform platform(std::cout, std::cerr);
  State st(platform);
  InitState(st);
  return RunBatchScript(st, platform, *script);
}
