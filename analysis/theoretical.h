// Theoretical peak and limiting currents: from the parameter set alone,
// without simulating, the textbook peak potential and peak current (sweep and
// pulse techniques) or half-wave potential and limiting current (DC and
// normal pulse voltammetry) of each electrode reaction, reversible and
// irreversible, as a check on simulated and measured curves.
#pragma once

#include "params/core.h"
#include "params/number_text.h"
#include "params/parameter_set.h"

namespace zorvan {

// The four results of one electrode reaction. A result the case does not
// define stays empty, and so does one whose formula leaves the domain of a
// logarithm or a square root, divides by zero or passes the double range:
// every result is either empty or a finite number.
struct TheoreticalResult {
  Num Erev, Irev, Eirr, Iirr;
};

// The results of electrode reaction r (1..3) for the loaded parameter set,
// chosen by Mechanism, then Technique, then Electrode. Mechanism 1 has the
// full table; mechanisms 9 and 16 (catalytic regeneration) give the
// catalytic current Q n sqrt(D k) whatever the technique and electrode;
// every other mechanism leaves all four empty.
//
// Three of the formulas need a word:
// - microdisc under linear sweep: the steady-state current of a disc,
//   4 n F D C r0, written with Q as Q n D 4 / (pi r0) (Q holds the disc
//   area pi r0^2);
// - square wave: the reversible net peak current is n F A C sqrt(D/(pi tp))
//   times the dimensionless net peak of the program's staircase
//   (ReversibleSquareWavePeak); the thin film peaks at E0';
// - the pulse factor (1 - s) / (1 + s) with s = exp(x) is evaluated as
//   -tanh(x / 2), the same value without an overflow for large amplitudes.
TheoreticalResult TheoreticalResults(const ParameterSet& ps, int r);

// The Theoretical Peak command's lines for the loaded parameter set:
// "Theoretical limiting current:", then two lines per electrode reaction
// r = 1..NHet ("Rev Peak " r ":" and "Irrev Peak " r ":", with "Ep = " /
// "Ip = " for techniques 1, 4 and 5 and "E1/2 = " / "Id = " for techniques 2
// and 3). Reads nothing from the curve store.
void PrintTheoreticalPeaks(const ParameterSet& ps, const LineSink& print);

}  // namespace zorvan
