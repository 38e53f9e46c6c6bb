// Analytical simulation: each electrode step r is an independent
// quasi-reversible couple of species 2r-1 (oxidised) and 2r (reduced); the
// technique and the electrode choose the closed-form current function
// (AnalyticalFormOf, sim/electrodes.h).
#include "sim/analytical.h"

#include <cmath>
#include <vector>

#include "numerics/calculus.h"
#include "sim/current_functions.h"
#include "sim/electrodes.h"
#include "sim/mechanisms.h"
#include "sim/potential_program.h"
#include "sim/pulse_superposition.h"

namespace zorvan {

namespace {

// The closed form of the parameter set's technique at its electrode.
AnalyticalForm FormOf(const ParameterSet& ps) {
  const int tech = AsInt(ps.Technique), electrode = AsInt(ps.Electrode);
  if (!IsTechnique(tech) || !IsElectrode(electrode)) return AnalyticalForm::None;
  return AnalyticalFormOf(TechniqueEntry(tech), ElectrodeEntry(electrode));
}

// The technique's entry; nullptr while the parameter set holds none.
const TechniqueInfo* TechniqueOf(const ParameterSet& ps) {
  const int tech = AsInt(ps.Technique);
  return IsTechnique(tech) ? &TechniqueEntry(tech) : nullptr;
}

// Q = Area * F * 0.001: current functions give currents per F * A * 0.001.
double Scale(const ParameterSet& ps) { return Finite(ps.Area * kFaraday * 0.001); }

struct StepSetup {
  Couple couple;  // as the current function of the case code wants it
  Couple planar;  // with sqrt(D) and E0', for the catalytic column
};

// The forms whose current function works at the effective formal
// potential E0'; the others (rotating disk, pulse techniques) work at the
// step's own EFormal(r).
bool UsesEffectivePotential(AnalyticalForm form) {
  switch (form) {
    case AnalyticalForm::PlanarSweep:
    case AnalyticalForm::SphericalSweep:
    case AnalyticalForm::ThinFilmSweep:
    case AnalyticalForm::PlanarSampled:
    case AnalyticalForm::SphericalSampled:
      return true;
    default:
      return false;
  }
}

// The couple of electrode step r: the oxidised species 2r-1 and the reduced
// species 2r, their diffusion coefficients always those of species 2r-1 and
// 2r.
//
// Mechanism 17 (C = A + pD, A + ne = B) reacts through its preceding
// equilibrium as C + ne = B + pD: the concentration on the oxidised side is
// that of C and on the reduced side that of B, and E0' = EFormal(r) +
// (RT/nF)(ln Keq - p ln C_D) with Keq = [A][D]^p/[C]. Taken the other way
// round (B as the oxidised form, C as the reduced one) the couple would
// reduce the product B and oxidise C, which takes no electrons in this
// mechanism: a wave of the wrong sign at the wrong potential.
//
StepSetup PrepareStep(const ParameterSet& ps, int r, AnalyticalForm form) {
  const bool dissociation = MechanismOf(ps).PrecedingDissociation();
  const int ox = 2 * r - 1;
  const int red = 2 * r;
  StepSetup s;
  Couple& k = s.couple;
  k.ks = ps.StdRate(r);
  k.alpha = ps.Alpha(r);
  k.n = ps.NElec(r);
  k.frt = ps.FRT;
  k.cOx = dissociation ? double(ps.CInit(3)) : double(ps.CInit(ox));
  k.cRed = dissociation ? double(ps.CInit(2)) : double(ps.CInit(red));
  s.planar = k;
  s.planar.gOx = Sqrt(ps.DCoef(ox));
  s.planar.gRed = Sqrt(ps.DCoef(red));

  // The effective formal potential E0'.
  double e0 = ps.EFormal(r);
  if (dissociation) {
    e0 = Finite(e0 + Div(ps.RTF, k.n) * (Log(ps.EquilConst(1)) - ps.PCoef(1) * Log(ps.CInit(4))));
  }
  s.planar.e0 = e0;
  k.e0 = UsesEffectivePotential(form) ? e0 : double(ps.EFormal(r));

  // The rotating disk's function takes the plain diffusion coefficients.
  // The catalytic column is a planar sampled current at every electrode and
  // keeps sqrt(D): with plain D its limit n C D / sqrt(pi t) would not even
  // be a current density.
  if (form == AnalyticalForm::RotatingDisk) {
    k.gOx = ps.DCoef(ox);
    k.gRed = ps.DCoef(red);
  } else {
    k.gOx = s.planar.gOx;
    k.gRed = s.planar.gRed;
  }
  return s;
}

// Catalytic mechanism 9: sampling time t_c and q_c = sqrt(kf * t_c).
double CatalyticTime(const ParameterSet& ps) {
  const TechniqueInfo* tech = TechniqueOf(ps);
  return tech != nullptr && tech->samplingTime == SamplingTime::DropTime ? double(ps.TDrop)
                                                                         : double(ps.TPulse);
}
double CatalyticRoot(const ParameterSet& ps) { return Sqrt(Finite(ps.ForwardRate(1) * CatalyticTime(ps))); }

// The pulse of point p: reversed on the reverse sweeps of a cyclic program.
double PulseOfPoint(const ParameterSet& ps, int p) {
  const int sp = AsInt(ps.SweepPoints);
  return IsReverseSweep(p, sp, ps.NCycles == 2.0) ? -ps.EPulse : double(ps.EPulse);
}

int PointCount(const ParameterSet& ps) {
  const int n = AsInt(ps.NData);
  if (n < 0 || n > kMaxPoints) throw RuntimeError(err::kSubscript);
  return n;
}

double StepOfProgram(const Table<double, 0, kMaxPoints>& e) { return std::fabs(e(2) - e(1)); }

int WorkColumn(int column) {
  if (column < 1 || column > 7) throw RuntimeError(err::kSubscript);
  return column;
}

// Runs kernel(y) on a copy y of work column `column`, points 1..n, and writes
// it back.
template <class Kernel>
void TransformWorkColumn(WorkTables& work, int column, int n, Kernel kernel) {
  const int c = WorkColumn(column);
  if (n < 0 || n > kMaxPoints) throw RuntimeError(err::kSubscript);
  Table<double, 0, kMaxPoints> y;
  for (int i = 1; i <= n; ++i) y[i] = work.CurveWork.at(i, c);
  kernel(y);
  for (int i = 1; i <= n; ++i) work.CurveWork.at(i, c) = y[i];
}

}  // namespace

void DifferentiateWorkColumn(WorkTables& work, int column, int n, double h) {
  TransformWorkColumn(work, column, n,
                      [&](Table<double, 0, kMaxPoints>& y) { DifferentiatePoints(y.d, n, h); });
}

void SemiDifferentiateWorkColumn(WorkTables& work, int column, int n, double g) {
  TransformWorkColumn(work, column, n,
                      [&](Table<double, 0, kMaxPoints>& y) { SemiDifferentiatePoints(y.d, n, g); });
}

void ComputeAnalyticalCurrents(const ParameterSet& ps, const Table<double, 0, kMaxPoints>& e,
                               WorkTables& work) {
  auto& w = work.CurveWork;
  const int n = PointCount(ps);
  const int nHet = AsInt(ps.NHet);
  const AnalyticalForm form = FormOf(ps);
  const TechniqueInfo* tech = TechniqueOf(ps);
  const bool sphere =
      IsElectrode(AsInt(ps.Electrode)) && ElectrodeEntry(AsInt(ps.Electrode)).analyticalSphere;
  const bool catalytic = MechanismOf(ps).CatalyticColumn();
  const double q = Scale(ps);
  const double tDrop = ps.TDrop, tPulse = ps.TPulse, ePulse = ps.EPulse, radius = ps.Radius;
  std::vector<double> potentials, squareWave, scratch;

  for (int r = 1; r <= nHet; ++r) {
    const StepSetup s = PrepareStep(ps, r, form);
    const Couple& k = s.couple;
    // Thin film: sqrt(pi td / D_ox) turns the planar sampled current into n
    // times the reduced fraction of the film; times L v it becomes a charge
    // per volt, which the corrections differentiate with respect to the
    // potential. D_ox is that of this step's own oxidised species 2r-1 (for
    // step 1 that is DCoef(1)): with the D of another species the wave's
    // charge would be n F A L C sqrt(D_ox / D_other) instead of the film's
    // n F A L C.
    double thinFilmScale = 0.0;
    if (form == AnalyticalForm::ThinFilmSweep)
      thinFilmScale = Finite(Div(Sqrt(kPi * tDrop), k.gOx) * ps.Length * ps.ScanRate);

    // The pulse techniques follow the digital engine's program sub-step by
    // sub-step: a fresh drop of subSteps pulse lengths per point for normal
    // and differential pulse, one continuous staircase for the square wave.
    StepResponse response{k, sphere, radius};
    int subSteps = 0;
    if (tech != nullptr && tech->needsPulseTime) subSteps = PulseSubSteps(tDrop, tPulse);
    if (form == AnalyticalForm::SquareWave) {
      potentials.resize(static_cast<size_t>(n));
      squareWave.resize(static_cast<size_t>(n));
      for (int p = 1; p <= n; ++p) potentials[static_cast<size_t>(p - 1)] = e(p);
      SquareWaveCurrents(response, potentials.data(), n, ePulse, tPulse, squareWave.data(), scratch);
    }

    for (int p = 1; p <= n; ++p) {
      const double ep = e(p);
      double value = 0.0;
      switch (form) {
        case AnalyticalForm::PlanarSweep:
        case AnalyticalForm::SphericalSweep:
        case AnalyticalForm::PlanarSampled:
          value = CurrentPlanar(ep, k, tDrop);
          break;
        case AnalyticalForm::ThinFilmSweep:
          value = Finite(CurrentPlanar(ep, k, tDrop) * thinFilmScale);
          break;
        case AnalyticalForm::SphericalSampled:
          value = CurrentSpherical(ep, k, tDrop, radius);
          break;
        case AnalyticalForm::RotatingDisk:
          value = CurrentRotatingDisk(ep, k, ps.Viscosity, ps.Omega);
          break;
        case AnalyticalForm::NormalPulse:
          value = NormalPulseCurrent(response, ps.EStart, ep + ePulse, subSteps, tPulse);
          break;
        case AnalyticalForm::DifferentialPulse:
          value = DifferentialPulseCurrent(response, ep, PulseOfPoint(ps, p), subSteps, tPulse);
          break;
        case AnalyticalForm::SquareWave:
          value = squareWave[static_cast<size_t>(p - 1)];
          break;
        case AnalyticalForm::None:  // thin film and rotating disk with pulse techniques
          value = 0.0;
          break;
      }
      w(p, r) = Finite(value * q);
    }

    // The catalytic regeneration of A from B for the sampled techniques.
    if (catalytic && tech != nullptr && tech->catalyticColumn) {
      const double tc = CatalyticTime(ps);
      const double kc = Finite(CatalyticRoot(ps) * kSqrtPi * q);
      for (int p = 1; p <= n; ++p) w(p, 7) = Finite(CurrentPlanar(e(p), s.planar, tc) * kc);
    }
  }
}

void ApplyAnalyticalCorrections(const ParameterSet& ps, const Table<double, 0, kMaxPoints>& e,
                                WorkTables& work, bool ownProgram) {
  auto& w = work.CurveWork;
  const int n = PointCount(ps);
  const int nHet = AsInt(ps.NHet);
  const int tc = AsInt(ps.TotalColumn);
  if (tc < 1 || tc > 7) throw RuntimeError(err::kSubscript);
  const AnalyticalForm form = FormOf(ps);
  const TechniqueInfo* tech = TechniqueOf(ps);
  const bool catalytic = MechanismOf(ps).CatalyticColumn();
  const double q = Scale(ps);
  auto step = [&] { return ownProgram ? Finite(ps.TDrop * ps.ScanRate) : StepOfProgram(e); };

  // Linear sweep at the electrodes whose sweep is built on the planar
  // sampled current: the sweep current is the semi-derivative in time of
  // the sampled-current curve, sqrt(pi * TDrop) * d^(1/2)/dt^(1/2) with
  // the time step h / ScanRate, hence the scale 2 * sqrt(TDrop *
  // ScanRate / h), which does not depend on the potential step. (The
  // rotating disk's function is already the steady-state sweep current.)
  if ((form == AnalyticalForm::PlanarSweep || form == AnalyticalForm::SphericalSweep) && n >= 2) {
    const double g = 2.0 * Sqrt(Div(Finite(ps.TDrop * ps.ScanRate), step()));
    for (int c = 1; c <= tc; ++c) SemiDifferentiateWorkColumn(work, c, n, g);
  }

  // Non-planar linear sweep: the steady-state term of the geometry, for
  // every step the couple of species 2r-1 and 2r at EFormal(r).
  if (form == AnalyticalForm::SphericalSweep) {
    for (int p = 1; p <= n; ++p) {
      double add = 0.0;
      for (int r = 1; r <= nHet; ++r) {
        const double nr = ps.NElec(r);
        const double limiting = Div(Finite(q * nr * ps.DCoef(2 * r - 1) * ps.CInit(2 * r - 1)), ps.Radius);
        const double fromStart = 1.0 - Exp(Finite(nr * ps.FRT * (e(p) - ps.EStart)));
        const double nernst = 1.0 + Exp(Finite(nr * ps.FRT * (e(p) - ps.EFormal(r))));
        add = Finite(add + Finite(limiting * fromStart) / nernst);
      }
      w(p, tc) = Finite(w(p, tc) + add);
    }
  }

  // Thin film: the current is the potential derivative of the charge.
  if (form == AnalyticalForm::ThinFilmSweep && n >= 2) {
    const double h = step();
    for (int c = 1; c <= tc; ++c) DifferentiateWorkColumn(work, c, n, h);
  }

  // The catalytic regeneration of A from B.
  if (catalytic) {
    if (tech != nullptr && tech->catalyticColumn) {
      for (int p = 1; p <= n; ++p) w(p, tc) = Finite(w(p, tc) + w(p, 7));
    } else if (tech != nullptr) {
      const double factor = CatalyticRoot(ps) / 1.38;
      for (int p = 1; p <= n; ++p) w(p, tc) = Finite(w(p, tc) * factor);
    }
  }
}

}  // namespace zorvan
