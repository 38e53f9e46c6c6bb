// The zorvan-batch script language over the forms model and the menu
// commands: set, click, show, get and menu-item lines, run as a user would
// type, click and choose them.
#pragma once

#include <istream>
#include <string>

namespace zorvan {

struct State;
class BatchPlatform;

// Runs the script line by line on st, whose platform is bp. get answers go
// to bp.out; a line that cannot be run writes "NAME:N: " (without a name,
// "line N: ") and the reason to bp.err and ends the script; with a name,
// each message box is prefixed "NAME:N: " too. Returns the exit status: 0
// the script ran to its end without a message box, 1 it ran to its end and
// at least one message box was shown, 2 a line could not be run (or the
// script could not be read), 3 bp.out could no longer be written.
int RunBatchScript(State& st, BatchPlatform& bp, std::istream& script, const std::string& name = "");

// The language in short, as zorvan-batch --help prints it.
extern const char* const kBatchHelp;

}  // namespace zorvan
