// Safe file writing: a temporary file beside the target, renamed over it only
// when complete.
#include "params/file_write.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "params/core.h"

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#define ZORVAN_HAVE_FSYNC 1
#endif

namespace zorvan {

namespace {

namespace fs = std::filesystem;

// The longest file name that still leaves room for the temporary file's
// ".", ".NNN.tmp" around it.
constexpr size_t kLongestTempStem = 200;

std::string ErrnoText(int code) { return std::generic_category().message(code); }

// Writes, flushes to the device and closes. Returns 0 or the error number.
int WriteAndClose(std::FILE* f, std::string_view text) {
  int code = 0;
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f) != text.size()) code = errno ? errno : EIO;
  if (!code && std::fflush(f) != 0) code = errno ? errno : EIO;
#ifdef ZORVAN_HAVE_FSYNC
  // A device or pipe written in place may not support syncing; only a real
  // failure of a regular file counts.
  if (!code && ::fsync(fileno(f)) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) code = errno;
#endif
  if (std::fclose(f) != 0 && !code) code = errno ? errno : EIO;
  return code;
}

[[noreturn]] void Fail(int code) { throw RuntimeError(ErrnoText(code)); }

}  // namespace

void WriteFileSafely(const std::string& path, std::string_view text) {
  if (path.empty()) Fail(ENOENT);
  std::error_code ec;
  fs::path target(path);
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    fs::path resolved = fs::weakly_canonical(target, ec);
    if (!ec) target = resolved;
  }
  const fs::file_status status = fs::status(target, ec);
  const bool exists = fs::exists(status);
  if (exists) {
    if (fs::is_directory(status)) Fail(EISDIR);
    // Refuse a file that could not be overwritten in place (read-only):
    // opening it for appending changes nothing in it.
    errno = 0;
    std::FILE* probe = std::fopen(target.c_str(), "ab");
    if (!probe) Fail(errno ? errno : EACCES);
    std::fclose(probe);
    if (!fs::is_regular_file(status)) {
      errno = 0;
      std::FILE* f = std::fopen(target.c_str(), "wb");
      if (!f) Fail(errno ? errno : EACCES);
      if (int code = WriteAndClose(f, text)) Fail(code);
      return;
    }
  }

  // A new temporary file in the same folder, never one that already exists.
  const fs::path folder = target.parent_path();
  // Named after the file, unless that would pass the length a file name may
  // have (255 bytes on common file systems) while the file's own name does not.
  const std::string name = target.filename().string();
  const std::string base = name.size() <= kLongestTempStem ? "." + name + "." : std::string(".zorvan-save.");
  fs::path temp;
  std::FILE* f = nullptr;
  for (int n = 0; n < 1000 && !f; ++n) {
    temp = folder / (base + std::to_string(n) + ".tmp");
    errno = 0;
    f = std::fopen(temp.c_str(), "wbx");
    if (!f && errno != EEXIST) Fail(errno ? errno : EACCES);
  }
  if (!f) Fail(EEXIST);
  if (int code = WriteAndClose(f, text)) {
    fs::remove(temp, ec);
    Fail(code);
  }
  if (exists) fs::permissions(temp, status.permissions(), ec);  // keep the old file's permissions
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw RuntimeError(ec.message());
  }
}

}  // namespace zorvan
