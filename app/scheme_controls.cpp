// The mechanism dialog's custom scheme.
#include "app/scheme_controls.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/forms_model.h"
#include "params/number_text.h"

namespace zorvan {

namespace {

// "0, 0.2" or "0 0.2": the numbers of a sequence field.
std::vector<double> ReadSequence(const std::string& text, const char* control) {
  // An empty or blank text gives an empty vector, which the callers take as "keep the values
  // already there". Separators in a row add nothing: in "0, 0.2" the comma stores 0, the blank
  // finds no item, and the flush after the loop stores 0.2.
  std::vector<double> out;
  std::string item;
  auto flush = [&] {
    if (item.empty()) return;
    double x = 0.0;
    if (!ReadNumberStrict(item, x) || !std::isfinite(x))
      throw SchemeInputError(std::string(control) + ": \"" + item + "\" is not a number");
    out.push_back(x);
    item.clear();
  };
  for (char ch : text) {
    if (ch == ',' || ch == ';' || ch == ' ' || ch == '\t')
      flush();
    else
      item += ch;
  }
  flush();
  return out;
}

// A keyword without a line of its own falls through to C, so a new entry in kSchemeFields needs
// its own test here. The pointer leads into v and lives no longer than v does.
std::vector<double>* Sequence(SchemeValues& v, const std::string& keyword) {
  if (keyword == "n") return &v.n;
  if (keyword == "e0") return &v.e0;
  if (keyword == "ks") return &v.ks;
  if (keyword == "alpha") return &v.alpha;
  if (keyword == "kf") return &v.kf;
  if (keyword == "kb") return &v.kb;
  if (keyword == "D") return &v.D;
  return &v.C;
}

// Six significant digits, for the preview only: 0.000012345678 becomes "1.23457e-05".
std::string Number(double x) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", x);
  return buffer;
}

// The numbers the experimental dialog holds for the first three electrode
// steps and homogeneous steps and the first four species (as loaded into
// the parameter set, where a fit writes its trial values); the defaults for
// the others. The electrons are the text's ("B + 2e = C").
SchemeValues DialogValues(const ParameterSet& ps, const Scheme& scheme) {
  // The defaults give the vectors their lengths. The loops below test only e0, kf and D, so ks and
  // alpha must be as long as e0, kb as long as kf, and C as long as D.
  SchemeValues v = DefaultSchemeValues(scheme);
  auto has = [](const Num& x) { return !x.Empty(); };
  for (size_t r = 0; r < v.e0.size() && r < 3; ++r) {
    // The parameter set's tables count from 1, the scheme's vectors from 0.
    const int i = static_cast<int>(r) + 1;
    if (has(ps.EFormal[i])) v.e0[r] = ps.EFormal[i];
    if (has(ps.StdRate[i])) v.ks[r] = ps.StdRate[i];
    if (has(ps.Alpha[i])) v.alpha[r] = ps.Alpha[i];
  }
  for (size_t h = 0; h < v.kf.size() && h < 3; ++h) {
    const int i = static_cast<int>(h) + 1;
    if (has(ps.ForwardRate[i])) v.kf[h] = ps.ForwardRate[i];
    if (has(ps.BackwardRate[i])) v.kb[h] = ps.BackwardRate[i];
  }
  for (size_t s = 0; s < v.D.size() && s < 4; ++s) {
    const int i = static_cast<int>(s) + 1;
    if (has(ps.DCoef[i])) v.D[s] = ps.DCoef[i];
    if (has(ps.CInit[i])) v.C[s] = ps.CInit[i];
  }
  return v;
}

}  // namespace

std::optional<SchemeDialog> ReadSchemeDialog(State& st) {
  const std::string& text = st.forms.At("FormMech", "TextScheme").text;
  if (st.forms.At("FormMech", "CheckScheme").value == 0) return std::nullopt;
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
  SchemeDialog d;
  try {
    // The parser's error is turned into a SchemeInputError, so a caller has one type to catch for
    // the notation and for the sequences.
    d.scheme = ParseScheme(text);
  } catch (const SchemeError& e) {
    throw SchemeInputError("TextScheme " + e.Detail());
  }
  // The sequences are stored in the order of kSchemeFields; SchemeWith walks the same table to
  // match them up again.
  size_t i = 0;
  for (const SchemeField& field : kSchemeFields)
    d.fields[i++] = ReadSequence(st.forms.At("FormMech", field.control).text, field.control);
  return d;
}

// Values are laid in three layers: the scheme's defaults, the loaded parameter set over them, and
// the typed sequences on top. A typed sequence replaces the whole vector and is not merged by
// index, so the check has to come after the last layer.
CustomScheme SchemeWith(const SchemeDialog& d, const ParameterSet& ps) {
  CustomScheme custom;
  custom.scheme = d.scheme;
  custom.values = DialogValues(ps, d.scheme);
  size_t i = 0;
  for (const SchemeField& field : kSchemeFields) {
    const std::vector<double>& values = d.fields[i++];
    if (!values.empty()) *Sequence(custom.values, field.keyword) = values;
  }
  if (auto refused = CheckScheme(custom.scheme, custom.values, ps.FRT))
    throw SchemeInputError("Custom scheme: " + *refused);
  return custom;
}

std::optional<CustomScheme> ReadCustomScheme(State& st) {
  const std::optional<SchemeDialog> d = ReadSchemeDialog(st);
  if (!d) return std::nullopt;
  return SchemeWith(*d, st.ps);
}

// Unlike SchemeWith, this refuses nothing: a sequence that does not read is skipped and the values
// under it are shown, so the preview keeps working while a field is half typed. It does not ask
// whether CheckScheme is ticked.
void UpdateSchemePreview(State& st) {
  FormsModel& f = st.forms;
  std::string steps, species;
  const std::string& text = f.At("FormMech", "TextScheme").text;
  if (text.find_first_not_of(" \t\r\n") != std::string::npos) {
    try {
      const Scheme scheme = ParseScheme(text);
      SchemeValues v = DialogValues(st.ps, scheme);
      for (const SchemeField& field : kSchemeFields) {
        try {
          const std::vector<double> values =
              ReadSequence(f.At("FormMech", field.control).text, field.control);
          if (!values.empty()) *Sequence(v, field.keyword) = values;
        } catch (const SchemeInputError&) {
        }
      }
      // A typed sequence may be shorter than the list of steps. With two electrode steps and only
      // "0.1" in TextSchemeE0, the second step shows "?" for its E0'.
      auto at = [](const std::vector<double>& seq, size_t i) {
        return i < seq.size() ? Number(seq[i]) : "?";
      };
      for (size_t r = 0; r < scheme.electrode.size(); ++r)
        steps += "E" + std::to_string(r + 1) + ": " + scheme.electrode[r].text + "   n " + at(v.n, r) +
                 ", E0' " + at(v.e0, r) + " V, ks " + at(v.ks, r) + " cm/s, alpha " + at(v.alpha, r) + "\n";
      for (size_t h = 0; h < scheme.homogeneous.size(); ++h)
        steps += "H" + std::to_string(h + 1) + ": " + scheme.homogeneous[h].text + "   kf " + at(v.kf, h) +
                 ", kb " + at(v.kb, h) + "\n";
      for (size_t s = 0; s < scheme.species.size(); ++s)
        species +=
            (s == 0 ? "" : "; ") + scheme.species[s] + ": D " + at(v.D, s) + " cm2/s, C " + at(v.C, s) + " M";
    } catch (const SchemeError& e) {
      steps = e.Detail();
    }
  }
  if (!steps.empty() && steps.back() == '\n') steps.pop_back();
  // Both labels are written on every path, so a blank scheme clears what an earlier text left in
  // them.
  SetText(f, f.At("FormMech", "LabelSchemeSteps"), steps);
  SetText(f, f.At("FormMech", "LabelSchemeSpecies"), species);
}

}  // namespace zorvan
