// Closed-form current functions of one quasi-reversible couple with
// Butler–Volmer kinetics. Each returns a current density per unit of
// F · A · 0.001 (the analytical simulation multiplies by that scale later):
// concentrations in mol/L, times in s, lengths in cm. Reduction current is
// positive. Every arithmetic failure raises RuntimeError.
#pragma once

namespace zorvan {

// One electrode step as the current functions see it.
struct Couple {
  double ks = 0;     // standard heterogeneous rate constant, cm/s
  double alpha = 0;  // transfer coefficient
  double n = 0;      // electrons transferred
  double e0 = 0;     // (effective) formal potential, V
  double cOx = 0;    // bulk concentration of the oxidised form, mol/L
  double gOx = 0;    // sqrt(D) of the oxidised form (plain D for the rotating disk)
  double cRed = 0;   // bulk concentration of the reduced form, mol/L
  double gRed = 0;   // sqrt(D) of the reduced form (plain D for the rotating disk)
  double frt = 0;    // F/RT, 1/V
};

// The parts of a sampled current that depend on the potential only: the
// kinetic flux n (kf Cox - kb Cred), the rate sum H and, at a sphere, the
// steady-state share phi. SampledCurrent(rates, sqrt(t)) is then the current
// after time t, the same number CurrentPlanar / CurrentSpherical give, for
// loops that take many times at one potential.
struct SampledRates {
  double flux = 0, h = 0, phi = 0;
  bool spherical = false;
};
SampledRates PlanarRates(double e, const Couple& k);
SampledRates SphericalRates(double e, const Couple& k, double radius);
double SampledCurrent(const SampledRates& r, double rootT);

// Current after time t at constant potential e, planar electrode.
double CurrentPlanar(double e, const Couple& k, double t);
// The same at a spherical electrode of radius radius (cm).
double CurrentSpherical(double e, const Couple& k, double t, double radius);
// Steady-state current at a rotating disk; k.gOx and k.gRed hold the plain
// diffusion coefficients. viscosity in cm^2/s, omega in rad/s.
double CurrentRotatingDisk(double e, const Couple& k, double viscosity, double omega);
// Differential pulse currents with pulse height p.
double CurrentDifferentialPulsePlanar(double e, const Couple& k, double p, double tPulse, double tDrop);
double CurrentDifferentialPulseSpherical(double e, const Couple& k, double p, double tPulse, double tDrop,
                                         double radius);
// Square-wave difference currents I(e + ePulse) - I(e - ePulse) after tPulse.
double CurrentSquareWavePlanar(double e, const Couple& k, double ePulse, double tPulse);
double CurrentSquareWaveSpherical(double e, const Couple& k, double ePulse, double tPulse, double radius);

}  // namespace zorvan
