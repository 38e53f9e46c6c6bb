/*
 * Builds the parameter file as one string of alternating label and value lines, with a block for
 * each species after the general values. Both Line overloads append to that string, and numbers
 * pass through NumberText, so 0.005 is written as " .005 " and an empty member leaves a line with
 * nothing on it.
 */
#include "params/parameter_file.h"

#include <string_view>

#include "params/number_text.h"

namespace zorvan {

namespace {

void Line(std::string& text, std::string_view line) {
  text.append(line);
  text.append("\r\n");
}
// A NaN or infinity makes NumberText raise here; the exception leaves ParameterFileText too, so no
// partial text is returned.
void Line(std::string& text, const Num& value) { Line(text, NumberText(value)); }

}  // namespace

std::string ParameterFileText(const ParameterSet& ps) {
  std::string t;
  Line(t, "Technique :");
  Line(t, ps.Technique);
  Line(t, "Mechisim :");
  Line(t, ps.Mechanism);
  Line(t, "Electorde");
  Line(t, ps.Electrode);
  Line(t, "E start :");
  Line(t, ps.EStart);
  Line(t, "E end :");
  Line(t, ps.EEnd);
  Line(t, "E Step :");
  Line(t, ps.EStep);
  Line(t, "t pulse :");
  Line(t, ps.TPulse);
  Line(t, "t drop :");
  Line(t, ps.TDrop);
  Line(t, "Area Of Electrode :");
  Line(t, ps.Area);
  Line(t, "E pulse :");
  Line(t, ps.EPulse);
  Line(t, "Noise (%) :");
  Line(t, ps.NoisePct);
  Line(t, "No. OF DATA :");
  Line(t, ps.NData);
  Line(t, "NUMBER OF SPECIES :");
  Line(t, ps.NSpecies);
  // The reaction tables are indexed by the species number here, so species
  // D's ks, Alpha, n and E' lines are empty.
  const int species = AsInt(ps.NSpecies);
  // An empty NSpecies counts as 0 and writes no block. The tables end at index 5, so the count
  // must not exceed that.
  for (int k = 1; k <= species; ++k) {
    Line(t, "Species ");
    Line(t, Num(k));
    Line(t, "D :");
    Line(t, ps.DCoef(k));
    Line(t, "C :");
    Line(t, ps.CInit(k));
    Line(t, "ks :");
    Line(t, ps.StdRate(k));
    Line(t, "Alpha :");
    Line(t, ps.Alpha(k));
    Line(t, "n :");
    Line(t, ps.NElec(k));
    Line(t, "E' :");
    Line(t, ps.EFormal(k));
    Line(t, "Conductivity :");
    Line(t, ps.SpeciesCond(k));
  }
  return t;
}

}  // namespace zorvan
