#include "analysis/theoretical.h"

#include <cmath>

#include "sim/electrodes.h"
#include "sim/mechanisms.h"
#include "sim/pulse_superposition.h"
#include "sim/techniques.h"

namespace zorvan {

namespace {

// Evaluates one formula with the checked arithmetic of the core: a logarithm
// or square root outside its domain, a division by zero, an overflow, or a
// result that is not a finite number gives the empty state.
template <class Formula>
Num Calc(Formula formula) {
  try {
    const double x = formula();
    return std::isfinite(x) ? Num(x) : Num();
  } catch (const RuntimeError&) {
    return Num();
  }
}

// The value of an intermediate result inside a formula; an empty one makes
// the formula undefined.
double Need(const Num& x) {
  if (x.Empty()) throw RuntimeError(err::kInvalidCall);
  return x.v;
}

// The quantities of electrode reaction r that the formulas use.
struct Reaction {
  double n, alpha, ks, e0;
  double d, dRed, c, q;
  double f, rtf, v;
  double r0, length, omega, nu;
  double td, tp, dE, eStep;
};

// (1 - s) / (1 + s) with s = exp(x).
double PulseFactor(double x) { return -std::tanh(x / 2.0); }

// Mechanism 1: the table by technique, then electrode.
void SimpleElectronTransfer(const ParameterSet& ps, const Reaction& k, const Num& e12,
                            TheoreticalResult& out) {
  const auto technique = static_cast<Technique>(AsInt(ps.Technique));
  const auto electrode = static_cast<Electrode>(AsInt(ps.Electrode));
  // sqrt(D / pi / t), the planar diffusion-limited flux factor.
  auto cottrell = [&k](double t) { return Sqrt(Div(k.d / kPi, t)); };

  switch (technique) {
    case Technique::LinearSweep:
      switch (electrode) {
        case Electrode::Planar:
          out.Irev = Calc([&] { return k.q * 0.4463 * k.n * Sqrt(k.n * k.f * k.v * k.d); });
          out.Erev = Calc([&] { return Need(e12) - 1.109 * Div(k.rtf, k.n); });
          out.Iirr = Calc([&] { return k.q * 0.4958 * k.n * Sqrt(k.alpha * k.n * k.f * k.v * k.d); });
          out.Eirr = Calc([&] {
            const double an = k.alpha * k.n;
            return Need(e12) - Div(k.rtf, an) * (0.78 + Log(Div(Sqrt(Div(k.d * an * k.v, k.rtf)), k.ks)));
          });
          break;
        case Electrode::Spherical:
        case Electrode::Hemispherical:
        case Electrode::Cylindrical:
        case Electrode::Hemicylindrical:
          out.Irev = Calc([&] { return Div(k.q * k.n * k.d, k.r0); });
          break;
        case Electrode::Microdisc:
          // Steady state of a disc of radius r0: 4 n F D C r0 = Q n D 4 / (pi r0).
          out.Irev = Calc([&] { return Div(4.0 * k.q * k.n * k.d, kPi * k.r0); });
          break;
        case Electrode::ThinFilm:
          out.Irev = Calc([&] { return k.q * k.n * k.n * k.f * k.length * k.v / 4.0; });
          // A couple confined to the layer: its peak sits at E0' whatever
          // the step.
          out.Erev = k.e0;
          break;
        case Electrode::RotatingDisk:
          out.Irev = Calc([&] {
            const double ratio = Div(k.nu, k.d);
            const double w = Div(Div(0.412 * k.n * k.f * k.v, k.omega) / 2.0, kPi) * Pow(ratio, 1.0 / 3.0);
            const double z = Div(k.q * k.n * k.d, w);
            return z * 1.86 * Pow(ratio, 1.0 / 6.0) * Sqrt(Div(k.v, k.omega) / kPi / 2.0);
          });
          break;
        default:
          break;
      }
      break;
    case Technique::DcVoltammetry:
      switch (electrode) {
        case Electrode::Planar:
          out.Irev = Calc([&] { return k.q * k.n * cottrell(k.td); });
          out.Erev = e12;
          out.Eirr = Calc([&] {
            return Need(e12) + Div(k.rtf, k.alpha * k.n) * Log(1.35 * k.ks * Sqrt(Div(k.td, k.d)));
          });
          out.Iirr = out.Irev;
          break;
        case Electrode::Spherical:
        case Electrode::Hemispherical:
        case Electrode::Microdisc:
          out.Irev =
              Calc([&] { return k.q * k.n * k.d * (Div(1.0, Sqrt(kPi * k.d * k.td)) + Div(1.0, k.r0)); });
          break;
        case Electrode::Cylindrical:
        case Electrode::Hemicylindrical:
          out.Irev = Calc([&] {
            const double logTerm = Log(Div(Div(4.0 * k.d * k.td, k.r0), k.r0));
            return k.q * k.n * k.d * (Div(1.0, Sqrt(kPi * k.d * k.td)) + Div(2.0, k.r0 * logTerm));
          });
          break;
        case Electrode::RotatingDisk:
          out.Irev = Calc(
              [&] { return k.q * 0.62 * k.n * Pow(k.d, 2.0 / 3.0) * Sqrt(k.omega) * Pow(k.nu, -1.0 / 6.0); });
          break;
        default:  // thin film: nothing
          break;
      }
      break;
    case Technique::NormalPulse:
      out.Irev = Calc([&] { return k.q * k.n * cottrell(k.tp); });
      out.Erev = Calc([&] { return Need(e12) - k.dE; });
      break;
    case Technique::DifferentialPulse:
      out.Irev = Calc([&] { return k.q * k.n * cottrell(k.tp) * PulseFactor(k.n * k.f * k.dE / 2.0); });
      out.Erev = Calc([&] { return Need(e12) - k.dE / 2.0; });
      break;
    case Technique::SquareWave:
      out.Irev = Calc([&] {
        return k.q * k.n * cottrell(k.tp) * ReversibleSquareWavePeak(k.n * k.f * k.dE, k.n * k.f * k.eStep);
      });
      out.Erev = e12;
      break;
    default:
      break;
  }
}

}  // namespace

TheoreticalResult TheoreticalResults(const ParameterSet& ps, int r) {
  TheoreticalResult out;
  const Theory theory = MechanismOf(ps).theory;
  if (theory == Theory::None) return out;
  // The oxidised and reduced species of reaction r must be among A..D.
  if (r < 1 || 2 * r > 4) return out;

  Reaction k{};
  k.n = ps.NElec(r);
  k.alpha = ps.Alpha(r);
  k.ks = ps.StdRate(r);
  k.e0 = ps.EFormal(r);
  k.d = ps.DCoef(2 * r - 1);
  k.dRed = ps.DCoef(2 * r);
  k.c = ps.CInit(2 * r - 1);
  k.f = ps.FRT;
  k.rtf = ps.RTF;
  k.v = ps.ScanRate;
  k.r0 = ps.Radius;
  k.length = ps.Length;
  k.omega = ps.Omega;
  k.nu = ps.Viscosity;
  k.td = ps.TDrop;
  k.tp = ps.TPulse;
  k.dE = ps.EPulse;
  k.eStep = ps.EStep;
  // Q may pass the double range (a huge area or concentration): the currents
  // built on it then come out empty, while the potentials do not depend on it.
  k.q = 0.001 * kFaraday * ps.Area * k.c;

  // The reversible half-wave potential.
  const Num e12 = Calc([&] { return k.e0 + Div(k.rtf, 2.0 * k.n) * Log(Div(k.dRed, k.d)); });

  if (theory == Theory::SimpleTransfer) {
    SimpleElectronTransfer(ps, k, e12, out);
  } else {
    // Catalytic regeneration of A: from B itself, or by C.
    const double rate =
        theory == Theory::CatalyticByB ? double(ps.ForwardRate(r)) : ps.ForwardRate(r) * ps.CInit(3);
    out.Irev = Calc([&] { return k.q * k.n * Sqrt(k.d * rate); });
    out.Erev = e12;
  }
  return out;
}

void PrintTheoreticalPeaks(const ParameterSet& ps, const LineSink& print) {
  print((PrintLine() << "Theoretical limiting current:").str());

  // The sampled techniques give a wave with a limiting current, the others a peak.
  const int technique = AsInt(ps.Technique);
  const bool wave = IsTechnique(technique) && TechniqueEntry(technique).wave;
  const char* const eLabel = wave ? "E1/2 = " : "Ep = ";
  const char* const iLabel = wave ? "Id = " : "Ip = ";
  const int reactions = AsInt(ps.NHet);
  for (int r = 1; r <= reactions && r <= 3; ++r) {
    const TheoreticalResult res = TheoreticalResults(ps, r);
    print((PrintLine() << "Rev Peak " << ';' << r << ';' << ":" << ',' << eLabel << ';' << res.Erev << ','
                       << iLabel << ';' << res.Irev)
              .str());
    print((PrintLine() << "Irrev Peak " << ';' << r << ';' << ":" << ',' << eLabel << ';' << res.Eirr << ','
                       << iLabel << ';' << res.Iirr)
              .str());
  }
}

}  // namespace zorvan
