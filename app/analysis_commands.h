// The Analysis menu commands: peak search, half-wave potential, theoretical
// peaks and the curve transforms, on the state's store with their results in
// the results window and their failures in message boxes.
#pragma once

namespace zorvan {

struct State;

// Prints through the platform's results window.
void FindPeaks(State& st, int s, int e);
void FindHalfWave(State& st);

// mnuFindPeak: shows the results window, then FindPeaks(FirstIndex + 2, LastIndex - 2).
void FindPeakCommand(State& st);
// mnuFindHalfwaveE: shows the results window, then FindHalfWave.
void FindHalfwaveCommand(State& st);

// The Theoretical Peak command's whole work: ReadParameters, show the results
// window, then PrintTheoreticalPeaks into it.
void TheoreticalPeak(State& st);
// mnuCompId.
void TheoreticalPeakCommand(State& st);

// The transform commands. Each runs its transform; on failure it shows
// "Error: " + description + "!" and returns false with the store unchanged.
// On true the caller redraws the plot once.
bool SemiDifferentiateCommand(State& st);      // mnuSemi
bool SemiIntegrateCommand(State& st);          // mnuSemiInte
bool DifferentiateCommand(State& st);          // mnuDerivative
bool IntegrateCommand(State& st);              // mnuIntegral
bool ScaleXCommand(State& st, double factor);  // mnu1000X .. mnu0001X, mnuMinusX (-1)
bool ScaleYCommand(State& st, double factor);  // mnu1000Y .. mnu0001Y, mnuMinusY (-1)

}  // namespace zorvan
