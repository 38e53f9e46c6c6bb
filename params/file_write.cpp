// Safe file writing: a temporary file beside the target, renamed over it only
// when complete.
#include "params/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "params/core.h"

namespace zorvan {

namespace {

namespace fs = std::filesystem;

// The longest file name that still leaves room for the temporary file's
// ".", ".NNN.tmp" around it.
constexpr size_t kLongestTempStem = 200;

// As many links in a row as the operating system follows before it gives up.
constexpr int kMostLinks = 40;

std::string ErrnoText(int code) { return std::generic_category().message(code); }

[[noreturn]] void Fail(int code) { throw RuntimeError(ErrnoText(code)); }

[[noreturn]] void NotRegular() { throw RuntimeError("not a regular file"); }

// The name a path stands for once every symbolic link on it is followed
// (each link's text taken relative to the link's own folder), so that the
// new file replaces the file a link names, never the link; a link to a name
// that does not exist yet creates that name. Returns 0 or the error number.
int FollowLinks(fs::path& path) {
  for (int n = 0; n < kMostLinks; ++n) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    std::error_code ec;
    const fs::path to = fs::read_symlink(path, ec);
    if (ec) return ec.value();
    path = to.is_absolute() ? to : path.parent_path() / to;
  }
  return ELOOP;
}

// Writes all of text, whatever the number of calls it takes. Returns 0 or
// the error number.
int WriteAll(int fd, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno ? errno : EIO;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Gives the new file the old one's owner and group, or at least its group,
// as far as the user may; a user who may do neither keeps the file as his
// own, as any editor would.
void KeepOwner(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) == 0) return;
  if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0) return;
}

}  // namespace

void WriteFileSafely(const std::string& path, std::string_view text) {
  if (path.empty()) Fail(ENOENT);
  fs::path target(path);
  if (int code = FollowLinks(target)) Fail(code);

  // Only a regular file is replaced. A pipe, a device or a socket is refused
  // without opening it (opening a pipe for writing waits for a reader).
  struct stat old {};
  bool exists = false;
  if (::stat(target.c_str(), &old) == 0) {
    exists = true;
    if (S_ISDIR(old.st_mode)) Fail(EISDIR);
    if (!S_ISREG(old.st_mode)) NotRegular();
    // Refuse a file that could not be overwritten in place (read-only):
    // opening it for appending changes nothing in it. The open does not
    // wait, should the name have become a pipe meanwhile.
    const int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENXIO) NotRegular();
      Fail(errno ? errno : EACCES);
    }
    struct stat now {};
    const bool regular = ::fstat(fd, &now) == 0 && S_ISREG(now.st_mode);
    ::close(fd);
    if (!regular) NotRegular();
    old = now;
  } else if (errno != ENOENT) {
    Fail(errno ? errno : EACCES);
  }

  // A new temporary file in the same folder, never one that already exists.
  const fs::path folder = target.parent_path();
  // Named after the file, unless that would pass the length a file name may
  // have (255 bytes on common file systems) while the file's own name does not.
  const std::string name = target.filename().string();
  const std::string base = name.size() <= kLongestTempStem ? "." + name + "." : std::string(".zorvan-save.");
  fs::path temp;
  int fd = -1;
  for (int n = 0; n < 1000 && fd < 0; ++n) {
    temp = folder / (base + std::to_string(n) + ".tmp");
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) Fail(errno ? errno : EACCES);
  }
  if (fd < 0) Fail(EEXIST);

  int code = WriteAll(fd, text);
  if (!code && exists) {
    KeepOwner(fd, old);
    // After the owner: changing the owner clears the set-user-id bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0) code = errno;
  }
  // A file system that cannot sync a file still stores it.
  if (!code && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) code = errno;
  if (::close(fd) != 0 && !code) code = errno ? errno : EIO;
  std::error_code ec;
  if (code) {
    fs::remove(temp, ec);
    Fail(code);
  }
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw RuntimeError(ec.message());
  }
}

}  // namespace zorvan
