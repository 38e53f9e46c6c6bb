// The mechanism dialog's custom scheme: the notation field, the step
// parameters as one field per quantity (values in the order of the steps or
// species, separated by commas or blanks), the derived table of steps and
// the species preview.
#pragma once

#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/state.h"
#include "sim/scheme.h"

namespace zorvan {

// The controls of FormMech that hold the custom scheme: TextScheme and the
// sequences, each with the name the Python keyword uses.
struct SchemeField {
  const char* control;  // "TextSchemeE0"
  const char* keyword;  // "e0"
};
inline constexpr SchemeField kSchemeFields[] = {
    {"TextSchemeN", "n"},   {"TextSchemeE0", "e0"}, {"TextSchemeKs", "ks"}, {"TextSchemeAlpha", "alpha"},
    {"TextSchemeKf", "kf"}, {"TextSchemeKb", "kb"}, {"TextSchemeD", "D"},   {"TextSchemeC", "C"},
};

// The custom scheme the dialog holds, nullopt while CheckScheme is not
// ticked or TextScheme is empty (the catalogue mechanism runs). Typing a
// scheme into TextScheme ticks CheckScheme. A quantity whose field is empty takes the
// experimental dialog's values as loaded into the parameter set, by index,
// for the first three electrode steps (Eze, ks, alph; n is the text's) and homogeneous
// steps (kf, kb) and the first four species (D, Cinit): a fit of those
// members fits the scheme. A scheme that does not read, a sequence
// that does not, or a scheme CheckScheme refuses raises
// SchemeInputError with the message to show.
class SchemeInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
std::optional<CustomScheme> ReadCustomScheme(State& st);

// The same in two parts, for a model that runs the scheme on parameter
// sets of its own (a series fit): the dialog's scheme and fields as read
// (an empty field: the parameter set's values), and the scheme with the
// numbers of one parameter set.
struct SchemeDialog {
  Scheme scheme;
  std::array<std::vector<double>, std::size(kSchemeFields)> fields;
};
std::optional<SchemeDialog> ReadSchemeDialog(State& st);
CustomScheme SchemeWith(const SchemeDialog& dialog, const ParameterSet& ps);

// Writes the derived table of steps with their numbers and the species
// preview into the dialog's labels (LabelSchemeSteps, LabelSchemeSpecies),
// or what is wrong with the text.
void UpdateSchemePreview(State& st);

}  // namespace zorvan
