// Sessions: everything the user set (every control of every window, the
// parameter set, the stored curves and the last simulation's work tables) in
// one versioned, human-readable JSON file, and the commands that save and
// open it. Opening also accepts a parameter file written by Save.
#pragma once

#include <string>

namespace zorvan {

struct State;

// Version 2 adds the curve list (curves of their own); version 1 files open
// with the list built from their slots.
inline constexpr int kSessionVersion = 2;

// The session file's text for the state as it stands.
std::string SessionText(const State& st);

// Restores a session file's text. All or nothing: on a malformed file,
// another program's file or a newer version, throws std::runtime_error with
// the reason and leaves the state exactly as it was. The controls are
// restored as they were saved (no handler runs); the last fit's residuals
// are forgotten.
void RestoreSession(State& st, const std::string& text);

// Restores what a parameter file written by Save holds: the technique,
// mechanism and electrode are selected as a click and OK would select them,
// the fields are typed in (their handlers run). A file that is not what Save
// writes throws std::runtime_error naming the line, and the controls and the
// parameter set are put back as they were.
void RestoreParameterFile(State& st, const std::string& text);

// File › Save Session... and File › Open Session...: the file dialog, the
// file, and any failure shown as "Cannot write file NAME: reason" or "Cannot
// open session NAME: reason". A cancelled dialog ends quietly.
void SaveSessionCommand(State& st);
void OpenSessionCommand(State& st);

}  // namespace zorvan
