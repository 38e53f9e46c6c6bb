// Writing a file for a command: the safe write of params/file_write.h, with
// any failure shown as the message "Cannot write file <path>: <cause>".
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zorvan {

class Platform;

// Returns true when the file was written.
bool WriteFileOrReport(Platform& platform, const std::string& path, std::string_view text);
// The same for a text that is built first: a failure to build it (a value
// that cannot be written) is reported the same way and writes nothing.
bool WriteFileOrReport(Platform& platform, const std::string& path, const std::function<std::string()>& text);

}  // namespace zorvan
