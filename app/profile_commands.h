// Concentration profiles of the last digital run: the Profiles window (its
// point in "ProfilePoint", the potential in its label, the line of the disc
// in "ComboProfileLine"), its picture, and the export of a point's profiles
// as CSV.
#pragma once

#include <string>

namespace zorvan {

struct State;
class Canvas;
struct ProfileSnapshot;

// Keeps what the profiles of a run are computed from after every Simulate:
// a digital run of a mechanism, or none (an analytical run, a custom scheme,
// a failure).
void RememberProfileRun(State& st, bool digital, double ru);

// Profiles... (mnuProfiles): shows the Profiles window at its point (the
// last point after a new run) and draws it.
void ProfilesCommand(State& st);
// Export Profiles... (mnuExportProfiles FILE): the profiles of the window's
// point as CSV.
void ExportProfilesCommand(State& st);

// The snapshot of the window's point; nullptr, after a message saying why
// unless `quiet`, when there is none (no digital run, a point out of range,
// an engine failure). Writes the point's potential into the window's label.
const ProfileSnapshot* CurrentProfile(State& st, bool quiet = false);
// The picture of the window's point: the concentration of every species
// against distance, in the plot's colours. False (after the message unless
// `quiet`) when there is nothing to draw.
bool DrawProfilesOn(State& st, Canvas& canvas, bool quiet = false);

}  // namespace zorvan
