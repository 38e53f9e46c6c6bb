// A fresh state after start-up with a recording platform, and a scratch
// folder that is removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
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
