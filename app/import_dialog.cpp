// The import dialog's controls and their reading into the importer's options.
#include "app/import_dialog.h"

#include <string>
#include <vector>

#include "app/forms_model.h"

namespace zorvan {

namespace {
constexpr const char* kForm = "FormImport";
}  // namespace

void BuildImportDialog(FormsModel& f) {
  f.AddForm(kForm, "Import Data");
  auto add = [&](ControlKind kind, const char* name, const char* text) -> Control& {
    Control c;
    c.form = kForm;
    c.name = name;
    c.kind = kind;
    c.text = text;
    return f.Add(std::move(c));
  };
  add(ControlKind::CheckBox, "CheckImportSign", "Reduction current positive (reverse the instrument's sign)")
      .value = 1;
  add(ControlKind::Label, "LabelImportCycle", "Cycle");
  // This reference is used only before the next add, which may move the controls in memory.
  Control& cycle = add(ControlKind::ComboBox, "ComboImportCycle", "");
  cycle.items = {kCycleFirstComplete, kCycleAll};
  // Two worded entries come first, so cycle n lands at position n + 1: "7" is at 8.
  for (int n = 1; n <= kCycleEntries; ++n) cycle.items.push_back(std::to_string(n));
  // Set directly, so no event runs during building; the text must then be set by hand to match.
  cycle.listIndex = 0;
  cycle.text = cycle.items[0];
  add(ControlKind::Label, "LabelImportE", "E column (number or name, empty: automatic)");
  add(ControlKind::TextBox, "txtImportE", "");
  add(ControlKind::Label, "LabelImportI", "I column (number or name, empty: automatic)");
  add(ControlKind::TextBox, "txtImportI", "");
}

ImportOptions ImportOptionsFromForms(FormsModel& f) {
  ImportOptions o;
  // A ticked box means reversing the sign, the opposite of keeping the file's.
  o.keepFileSign = f.At(kForm, "CheckImportSign").value == 0;
  const int index = f.At(kForm, "ComboImportCycle").listIndex;
  // No selection (-1) counts as the first entry. From position 2 on, the cycle is the position
  // less one: 8 gives 7.
  if (index <= 0)
    o.cycle = kImportFirstCompleteCycle;
  else if (index == 1)
    o.cycle = kImportAllCycles;
  else
    o.cycle = index - 1;
  o.eColumn = f.At(kForm, "txtImportE").text;
  o.iColumn = f.At(kForm, "txtImportI").text;
  return o;
}

// The reverse mapping of ImportOptionsFromForms for sign and cycle; the column texts are left
// alone. A cycle outside the list, such as 1000, falls back to position 0.
void StoreImportChoice(FormsModel& f, const ImportOptions& o) {
  SetValue(f, f.At(kForm, "CheckImportSign"), o.keepFileSign ? 0 : 1);
  int index = 0;
  if (o.cycle == kImportAllCycles)
    index = 1;
  else if (o.cycle >= 1 && o.cycle <= kCycleEntries)
    index = o.cycle + 1;
  SetListIndex(f, f.At(kForm, "ComboImportCycle"), index);
}

}  // namespace zorvan
