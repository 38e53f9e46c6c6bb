// The import dialog's data: the current sign rule, the cycle to import and a
// column override for Import Data, kept as controls of the forms model
// (window "FormImport") so that a batch script sets them as a user would.
#pragma once

#include "params/curve_import.h"

namespace zorvan {

struct FormsModel;

// The entries of ComboImportCycle before the cycle numbers 1, 2, ...
inline constexpr const char* kCycleFirstComplete = "first complete cycle";
inline constexpr const char* kCycleAll = "all cycles";
inline constexpr int kCycleEntries = 999;  // cycle numbers in the list

void BuildImportDialog(FormsModel& f);
ImportOptions ImportOptionsFromForms(FormsModel& f);
// Keeps the sign rule and the cycle the user chose in the preview.
void StoreImportChoice(FormsModel& f, const ImportOptions& o);

}  // namespace zorvan
