// The electrode kinetics: the surface relations of every mechanism and the
// Butler-Volmer rate constants and currents of its electrode steps.
#include "sim/digital_engine_run.h"

namespace zorvan::digital {

// The surface concentrations C(., 0) are tied to the first box by
// M_link C(., 1) = M_kin C(., 0). Each electrode step r owns one kinetic row,
// the row of one of its two species X: with rho_X = delta / D_X it states
//   D_X (X_1 - X_0) / delta = (kf_r ox_0 - kb_r red_0)   for X the oxidised form,
//   D_X (X_1 - X_0) / delta = (kb_r red_0 - kf_r ox_0)   for X the reduced form,
// the flux of X at the surface balancing what step r consumes or produces.
// The remaining rows are link rows: a link entry (row, column) holds
// D_column / D_row, so that the row states
//   sum over its species of D_s (s_1 - s_0) = 0,
// the diffusion fluxes of the linked species balancing at the surface. The
// mechanism catalogue names each step's kinetic row and the link entries.
//
// Mechanism 3 (A + ne = B, B + ne = C, C + ne = D): the kinetic rows are A
// (step 1), C (step 2, C its reduced form) and D (step 3, D its reduced form).
// The row of B links all four species, the total flux of A + B + C + D at
// the surface being zero (no species leaves through the electrode). The row
// of C is both: it carries step 2's kinetics and a link entry (C, D), so it
// states D_C (C_1 - C_0) + D_D (D_1 - D_0) = delta (kb_2 C_0 - kf_2 B_0):
// step 3 only turns C into D, so C and D together leave the surface as fast
// as step 2 forms C. With the rows of A and D these are the four flux
// balances of three consecutive electron transfers.
void SetKinetics(const Run& g, double e, Kinetics& k) {
  for (int r = 1; r <= g.nHet; ++r) {
    const double eta = g.nElec[r] * g.frt * (e - g.eFormal[r]);
    k.kf[r] = Finite(g.ks[r] * Exp(-g.alpha[r] * eta));
    k.kb[r] = Finite(g.ks[r] * Exp((1.0 - g.alpha[r]) * eta));
    const int x = g.kineticRow[r];
    const int ox = g.pair[r][0], red = g.pair[r][1];
    const double rho = g.rho[x];
    if (x == ox) {
      k.matrix[x][ox] = 1.0 + k.kf[r] * rho;
      k.matrix[x][red] = -k.kb[r] * rho;
    } else {
      k.matrix[x][ox] = -k.kf[r] * rho;
      k.matrix[x][red] = 1.0 + k.kb[r] * rho;
    }
  }
}

double Currents(const Run& g, const Kinetics& k, const SpeciesVector& c0, SpeciesVector& current) {
  double total = 0.0;
  for (int r = 1; r <= g.nHet; ++r) {
    const int ox = g.pair[r][0], red = g.pair[r][1];
    current[r] = Finite(g.nElec[r] * g.q * (k.kf[r] * c0[ox] - k.kb[r] * c0[red]));
    total += current[r];
  }
  return Finite(total);
}

}  // namespace zorvan::digital
