// Writing a text file so that a failure never destroys the file that was
// there before: the text goes into a new temporary file in the same folder,
// which replaces the old file only once it is completely written and closed.
#pragma once

#include <string>
#include <string_view>

namespace zorvan {

// Writes text (as bytes, no conversion) to the file named path. A failure
// raises RuntimeError with the cause as its description (the operating
// system's own text, such as "Permission denied"), leaves the old file
// unchanged and no temporary file behind. An existing file that cannot be written
// (read-only, a folder) is refused before anything is written, and so is an
// existing name that is not a regular file (a pipe, a device, a socket:
// "not a regular file"), without ever waiting on it. A path that names a
// symbolic link writes the file it points to and keeps the link. A replaced
// file keeps its permissions, and its owner and group as far as the user may
// set them.
void WriteFileSafely(const std::string& path, std::string_view text);

}  // namespace zorvan
