// The catalogue's mechanisms written as schemes, so that the general engine
// can run any of them.
#pragma once

#include <string>

#include "params/parameter_set.h"
#include "sim/scheme.h"

namespace zorvan {

// The scheme text of catalogue mechanism m with the electron counts of ps
// (NElec, written as "2e" when whole) and the dissociation's p (PCoef(1)).
// Species appear in the order A, B, C, D. std::logic_error for a mechanism
// outside the catalogue.
std::string CatalogueSchemeText(int m, const ParameterSet& ps);

// The numbers of that scheme from the parameter set: its electrode steps,
// reactions and species in the catalogue's order, the second-order rate
// constants turned into L/mol units (the catalogue's engine applies them to
// concentrations divided by the largest initial one), and no
// pre-equilibration (the parameter set's concentrations are those the
// experimental dialog equilibrated).
SchemeValues CatalogueSchemeValues(int m, const ParameterSet& ps, const Scheme& scheme);

}  // namespace zorvan
