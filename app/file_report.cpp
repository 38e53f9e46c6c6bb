/*
 * Turns a RuntimeError raised while a command's text is built or written into one message and a
 * false result; other exception types pass through to the caller.
 */
#include "app/file_report.h"

#include "app/platform.h"
#include "params/core.h"
#include "params/file_write.h"

namespace zorvan {

namespace {

void Report(Platform& platform, const std::string& path, const RuntimeError& e) {
  platform.Message("Cannot write file " + path + ": " + e.Description());
}

}  // namespace

bool WriteFileOrReport(Platform& platform, const std::string& path, std::string_view text) {
  try {
    WriteFileSafely(path, text);
    return true;
  } catch (const RuntimeError& e) {
    Report(platform, path, e);
    return false;
  }
}

bool WriteFileOrReport(Platform& platform, const std::string& path,
                       const std::function<std::string()>& text) {
  std::string built;
  try {
    built = text();
  } catch (const RuntimeError& e) {
    Report(platform, path, e);
    return false;
  }
  // Stands outside the try block because the other overload reports its own failures.
  return WriteFileOrReport(platform, path, built);
}

}  // namespace zorvan
