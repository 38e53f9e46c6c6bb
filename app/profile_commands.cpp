/*
 * Shows and exports the concentration profiles kept from the last digital simulation. A run fills
 * or empties the store through RememberProfileRun. After that, the window, the CSV export and the
 * picture export all get their snapshot from CurrentProfile, which checks the store, reads the
 * chosen point and writes the potential label. DrawProfilesOn prints that label as its caption, so
 * it has to call CurrentProfile before drawing. The exported picture comes from the same drawing
 * routine, run on another canvas.
 */
#include "app/profile_commands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/app_state.h"
#include "app/file_report.h"
#include "app/state.h"
#include "params/number_text.h"
#include "sim/profiles.h"

namespace zorvan {

namespace {

constexpr const char* kForm = "FormProfiles";

// The result is cut to 47 characters, so the formats passed here must stay short.
std::string Format(const char* format, double x) {
  char text[48];
  std::snprintf(text, sizeof text, format, x);
  return text;
}

// The point of the window's "ProfilePoint": blank is the last point.
bool ReadPoint(State& st, int& point, bool quiet) {
  const int n = st.profiles.Points();
  const std::string& text = st.forms.At(kForm, "ProfilePoint").text;
  if (text.find_first_not_of(' ') == std::string::npos) {
    point = n;
    return true;
  }
  double value = 0;
  try {
    value = ReadNumber(text);
  } catch (const RuntimeError&) {
    // NaN fails every comparison below, so unreadable text is refused with the same message as a
    // number out of range.
    value = NAN;
  }
  // Written as a negated "all hold" so that NaN is refused too; 0, 2.5 and n + 1 also fail.
  // Whatever passes can be cast to int without loss.
  if (!(value >= 1 && value <= n && value == std::floor(value))) {
    if (!quiet)
      st.platform.Message("Profiles: the point \"" + text + "\" must be a whole number from 1 to " +
                          std::to_string(n) + ".");
    return false;
  }
  point = static_cast<int>(value);
  return true;
}

// The line of the snapshot the window shows: the disc's choice, else the
// only one.
const ProfileLine& ShownLine(State& st, const ProfileSnapshot& snap) {
  // The choice counts only when the snapshot has a second line; at least one line must exist. The
  // reference points into the snapshot.
  const int pick = st.forms.At(kForm, "ComboProfileLine").listIndex;
  return snap.lines.size() > 1 && pick == 1 ? snap.lines[1] : snap.lines[0];
}

// Colour-blind-safe colours of species A .. D, as the colour plot draws its
// first four curves.
constexpr Colour kSpeciesColours[] = {{0, 114, 178}, {213, 94, 0}, {0, 158, 115}, {204, 121, 167}};

// The smallest of 1, 2 or 5 times a power of ten that is not below span / ticks. For a span of
// 1.05 and 6 ticks, raw is 0.175 and decade 0.1, so 0.1 is too small and 0.2 is returned. The span
// must be positive for the logarithm.
double NiceStep(double span, int ticks) {
  const double raw = span / ticks;
  const double decade = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (m * decade >= raw) return m * decade;
  return 10.0 * decade;
}

}  // namespace

// A run by another method drops the stored profiles, so the window cannot show those of an earlier
// simulation as if they were current.
void RememberProfileRun(State& st, bool digital, double ru) {
  if (digital)
    st.profiles.Remember(st.ps, ru, st.cs.EData);
  else
    st.profiles.Forget();
}

// Returns null when there is nothing to show; quiet suppresses only the messages, while the label
// is still updated. The caller does not own the snapshot.
const ProfileSnapshot* CurrentProfile(State& st, bool quiet) {
  if (!st.profiles.valid) {
    if (!quiet)
      st.platform.Message(
          "Profiles: no digital simulation to show (simulate with the digital simulator first).");
    return nullptr;
  }
  int point = 0;
  if (!ReadPoint(st, point, quiet)) return nullptr;
  try {
    const ProfileSnapshot& snap = st.profiles.At(point);
    SetText(st.forms, st.forms.At(kForm, "LabelProfilePotential"),
            "E = " + Format("%.4f", snap.potential) + " V, point " + std::to_string(point) + " of " +
                std::to_string(st.profiles.Points()));
    return &snap;
  } catch (const RuntimeError& e) {
    if (!quiet) st.platform.Message(std::string("Profiles: ") + e.Description() + kSimulationErrorTail);
    return nullptr;
  }
}

void ProfilesCommand(State& st) {
  ShowForm(st, kForm);
  Canvas* canvas = st.platform.ProfilesCanvas();
  // Without a canvas the call still refreshes the label and reports a missing run or a bad point.
  if (canvas != nullptr)
    DrawProfilesOn(st, *canvas);
  else
    CurrentProfile(st);
}

void ExportProfilesCommand(State& st) {
  // Fetched before the file dialog, so no name is asked for when there is nothing to export.
  const ProfileSnapshot* snap = CurrentProfile(st);
  if (snap == nullptr) return;
  const auto file =
      st.platform.SaveFileName("CSV file|*.csv|PNG image|*.png|SVG drawing|*.svg|PDF document|*.pdf");
  if (!file) return;
  std::string format;
  // Searching for separators as well keeps a dot in a folder name from passing as an extension:
  // "run.1/out" stops at the slash and leaves the format empty, while "out.CSV" gives "csv".
  const size_t dot = file->find_last_of("./\\");
  if (dot != std::string::npos && (*file)[dot] == '.')
    for (char c : file->substr(dot + 1))
      format += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (format == "csv") {
    WriteFileOrReport(st.platform, *file, ProfilesCsv(*snap));
    return;
  }
  if (format != "png" && format != "svg" && format != "pdf") {
    st.platform.Message("Export Profiles: the file name " + *file + " must end in .csv, .png, .svg or .pdf.");
    return;
  }
  // The figure as the window shows it, at the window's size.
  int width = 640, height = 440;
  if (Canvas* canvas = st.platform.ProfilesCanvas()) {
    width = static_cast<int>(canvas->PixelWidth());
    height = static_cast<int>(canvas->PixelHeight());
  }
  std::string bytes;
  if (!st.platform.RenderPlotFile(
          format, width, height, 96, [&st](Canvas& canvas) { return DrawProfilesOn(st, canvas); }, &bytes))
    return;
  WriteFileOrReport(st.platform, *file, bytes);
}

bool DrawProfilesOn(State& st, Canvas& cv, bool quiet) {
  const ProfileSnapshot* snap = CurrentProfile(st, quiet);
  // Erased before the null check, so a failed request leaves no outdated picture behind.
  cv.Erase();
  if (snap == nullptr) return false;
  const ProfileLine& line = ShownLine(st, *snap);
  const int species = snap->species;
  const double width = cv.PixelWidth(), height = cv.PixelHeight();
  // One window unit is one pixel and y grows downward, so text sizes can be used directly as
  // distances.
  cv.SetWindow(0, 0, width, height);
  cv.FillRect(0, 0, width, height, {255, 255, 255});
  cv.SetAntialiasing(true);

  // The distances shown: over the surface the whole radius; away from the
  // electrode out to half as far again as the last node that differs from
  // the bulk by a thousandth of the largest concentration.
  double top = 0;
  for (const auto& c : line.conc)
    for (int s = 0; s < species; ++s) top = std::max(top, c[s]);
  // With no positive concentration the scale still needs a height, because py divides by top.
  if (!(top > 0)) top = 1e-3;
  double reach = line.distance.empty() ? 1.0 : line.distance.back();
  if (line.name != "over the surface" && line.conc.size() > 1) {
    const auto& bulk = line.conc.back();
    // Starts at node 1 so that a flat profile still gets a range. If the last differing node lies
    // at 0.02, reach becomes 0.03, or the outermost distance if that is smaller.
    size_t last = 1;
    for (size_t j = 0; j < line.conc.size(); ++j)
      for (int s = 0; s < species; ++s)
        if (std::fabs(line.conc[j][s] - bulk[s]) > 1e-3 * top) last = std::max(last, j);
    reach = std::min(line.distance.back(), 1.5 * line.distance[last]);
  }
  if (!(reach > 0)) reach = 1.0;

  const double th = cv.TextHeight();
  const double left = 8 + cv.TextWidth("0.0000000"), right = width - 16;
  const double upper = 2 * th + 10, lower = height - 2.5 * th - 10;
  if (right - left < 40 || lower - upper < 40) return false;
  auto px = [&](double x) { return left + (right - left) * x / reach; };
  // The factor 1.05 leaves headroom: the largest concentration is drawn at about 95 % of the
  // frame's height.
  auto py = [&](double y) { return lower - (lower - upper) * y / (1.05 * top); };

  // Grid, ticks and labels.
  const Colour grid{225, 225, 225}, axis{60, 60, 60};
  const double xs = NiceStep(reach, 6), ys = NiceStep(1.05 * top, 6);
  // The small tolerance keeps the last tick when repeated addition lands just above reach.
  for (double x = 0; x <= reach * (1 + 1e-9); x += xs) {
    cv.SetPen(grid, 1);
    cv.Line(px(x), upper, px(x), lower);
    cv.SetPen(axis, 1);
    cv.AlignedText(px(x), lower + 4, Format("%g", x), 0, -1);
  }
  for (double y = 0; y <= 1.05 * top * (1 + 1e-9); y += ys) {
    cv.SetPen(grid, 1);
    cv.Line(left, py(y), right, py(y));
    cv.SetPen(axis, 1);
    cv.AlignedText(left - 4, py(y), Format("%g", y), 1, 0);
  }
  cv.SetPen(axis, 1);
  cv.Rect(left, upper, right, lower);
  const std::string xLabel =
      line.name == "over the surface" ? "radial distance over the disc (cm)" : line.name + " (cm)";
  cv.AlignedText((left + right) / 2, height - 4, xLabel, 0, 1);
  cv.AlignedText(left, upper - 6, "C (M)", 0, 1);
  cv.AlignedText(right, 4, st.forms.At(kForm, "LabelProfilePotential").text, 1, -1);

  // The species, and their legend.
  cv.SetClip(left, upper, right, lower);
  for (int s = 0; s < species; ++s) {
    cv.SetPen(kSpeciesColours[s], 1.6);
    for (size_t j = 1; j < line.distance.size(); ++j) {
      // Tests the segment's start, so the one crossing the right edge is still drawn and the clip
      // cuts it at the frame.
      if (line.distance[j - 1] > reach) break;
      cv.Line(px(line.distance[j - 1]), py(line.conc[j - 1][s]), px(line.distance[j]), py(line.conc[j][s]));
    }
  }
  // The legend lies above the frame and would be cut away if the clip were still set.
  cv.ClearClip();
  double x = left + 8;
  for (int s = 0; s < species; ++s) {
    const std::string name(1, static_cast<char>('A' + s));
    cv.SetPen(kSpeciesColours[s], 2.5);
    cv.Line(x, 4 + th / 2, x + 18, 4 + th / 2);
    cv.SetPen(axis, 1);
    cv.AlignedText(x + 22, 4, name, -1, -1);
    x += 30 + cv.TextWidth(name);
  }
  return true;
}

}  // namespace zorvan
