// The technique dialog FormTech and the mechanism dialog FormMech: their
// selections are copied into the parameter set only by the apply steps; the
// simulation mode also decides which mechanisms and electrodes are offered.
#include <charconv>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/scheme_controls.h"
#include "app/state.h"
#include "sim/mechanisms.h"

namespace zorvan {

void ReadTechnique(State& st) {
  for (int i = 1; i <= 5; ++i) {
    if (st.forms.At("FormTech", Indexed("optTech", i)).value) {
      st.ps.Technique = i;
      return;
    }
  }
}

void ApplySimulationMode(State& st) {
  FormsModel& f = st.forms;
  bool digital = f.At("FormTech", "CheckDigital").value != 0;
  st.ps.DigitalSim = digital ? 1 : 0;
  // Hiding an option never changes which option is selected.
  if (digital) {
    for (int m = 2; m <= kMechanismCount; ++m) f.At("FormMech", Indexed("mech", m)).visible = true;
    f.At("FormExpr", "Ru").enabled = true;
    // The digital engine simulates the thin film's closed layer and the
    // rotating disk's convection, so every electrode is offered.
    f.At("FormExpr", "optElectrode(7)").visible = true;
    f.At("FormExpr", "optElectrode(8)").visible = true;
  } else {
    // The analytical simulator offers only the mechanisms it has formulas
    // for; mechanism 1 is always offered.
    for (int m = 2; m <= kMechanismCount; ++m)
      f.At("FormMech", Indexed("mech", m)).visible = Mechanism(m).analytical;
    f.At("FormExpr", "Ru").enabled = false;
    f.At("FormExpr", "optElectrode(7)").visible = true;
    f.At("FormExpr", "optElectrode(8)").visible = true;
  }
}

void ApplyTechniqueSelection(State& st) {
  ReadTechnique(st);
  ApplySimulationMode(st);
}

void SetMechanismCounts(State& st) {
  ApplyTechniqueSelection(st);
  for (int i = 1; i <= kMechanismCount; ++i) {
    if (st.forms.At("FormMech", Indexed("mech", i)).value == 1) {
      st.ps.Mechanism = i;
      break;
    }
  }
  LoadMechanismCounts(st.ps);
}

void ApplyMechanismSelection(State& st) {
  ApplyTechniqueSelection(st);
  SetMechanismCounts(st);
}

bool HandleTechMechEvent(State& st, Control& c, ControlEvent e) {
  if (e == ControlEvent::TextChanged && c.form == "FormMech" && c.name.rfind("TextScheme", 0) == 0) {
    // A scheme typed in is the one to run.
    Control& use = st.forms.At("FormMech", "CheckScheme");
    if (c.name == "TextScheme" && use.value == 0 && c.text.find_first_not_of(" \t\r\n") != std::string::npos)
      SetValue(st.forms, use, 1);
    UpdateSchemePreview(st);
    return true;
  }
  if (e != ControlEvent::Click) return false;
  if (c.form == "FormMech" && c.name == "CheckScheme") {
    st.forms.At("FormMech", "FrameScheme").visible = c.value != 0;
    return true;
  }
  if (c.form == "FormTech") {
    if (c.name == "CheckDigital") {
      ApplySimulationMode(st);
      return true;
    }
    if (c.name == "CmdOK") {
      ApplyTechniqueSelection(st);
      HideForm(st, "FormTech");
      return true;
    }
  } else if (c.form == "FormMech" && c.name == "Command1") {
    ApplyMechanismSelection(st);
    HideForm(st, "FormMech");
    return true;
  }
  return false;
}

ControlName SplitControlName(std::string_view name) {
  ControlName out{name, -1};
  size_t open = name.find('(');
  if (open == std::string_view::npos || name.empty() || name.back() != ')') return out;
  int index = 0;
  const char* first = name.data() + open + 1;
  const char* last = name.data() + name.size() - 1;
  auto [ptr, ec] = std::from_chars(first, last, index);
  if (ec != std::errc() || ptr != last || first == last) return out;
  out.base = name.substr(0, open);
  out.index = index;
  return out;
}

}  // namespace zorvan
