/*
 * Keeps windows and controls in vectors and finds controls through two maps of positions, one
 * keyed by form and name, one by name alone. Positions stay right when the vector grows, where
 * pointers would not. The write procedures change the control first and then call onEvent, so a
 * handler sees the new state. The setters return early on an equal value, so a handler that writes
 * the same value back does not loop.
 */
#include "app/forms_model.h"

#include <stdexcept>

namespace zorvan {

namespace {
// SelectedItem returns a reference, so its empty result needs an object that outlives the call.
const std::string kNoItem;
}

const std::string& Control::SelectedItem() const {
  if (listIndex < 0 || listIndex >= static_cast<int>(items.size())) return kNoItem;
  return items[static_cast<size_t>(listIndex)];
}

Form& FormsModel::AddForm(std::string name, std::string caption) {
  forms.push_back(Form{std::move(name), std::move(caption), false});
  return forms.back();
}

// A duplicate throws before anything is stored, so the model stays as it was. The returned
// reference holds only until a later Add makes the vector grow.
Control& FormsModel::Add(Control c) {
  std::string qualified = c.form + "." + c.name;
  if (byQualified.count(qualified)) throw std::logic_error("duplicate control " + qualified);
  controls.push_back(std::move(c));
  size_t i = controls.size() - 1;
  byQualified.emplace(std::move(qualified), i);
  byName.emplace(controls[i].name, i);
  return controls[i];
}

Form* FormsModel::FindForm(std::string_view name) {
  for (auto& f : forms)
    if (f.name == name) return &f;
  return nullptr;
}

Control* FormsModel::Find(std::string_view name, bool* ambiguous) {
  if (ambiguous) *ambiguous = false;
  auto q = byQualified.find(std::string(name));
  if (q != byQualified.end()) return &controls[q->second];
  auto [lo, hi] = byName.equal_range(std::string(name));
  if (lo == hi) return nullptr;
  auto first = lo;
  // A second entry already proves the name ambiguous, so the range is stepped once and not
  // counted.
  if (++lo != hi) {
    if (ambiguous) *ambiguous = true;
    return nullptr;
  }
  return &controls[first->second];
}

Control* FormsModel::Find(std::string_view form, std::string_view name) {
  std::string qualified;
  qualified.reserve(form.size() + name.size() + 1);
  qualified.append(form).append(".").append(name);
  auto q = byQualified.find(qualified);
  return q == byQualified.end() ? nullptr : &controls[q->second];
}

Control& FormsModel::At(std::string_view form, std::string_view name) {
  Control* c = Find(form, name);
  if (!c) throw std::logic_error("unknown control " + std::string(form) + "." + std::string(name));
  return *c;
}

std::string Indexed(std::string_view name, int index) {
  std::string s(name);
  s += '(';
  s += std::to_string(index);
  s += ')';
  return s;
}

static void Notify(FormsModel& f, Control& c, ControlEvent e) {
  if (f.onEvent) f.onEvent(c, e);
}

void SetText(FormsModel& f, Control& c, const std::string& text) {
  if (c.text == text) return;
  c.text = text;
  if (c.kind == ControlKind::TextBox)
    Notify(f, c, ControlEvent::TextChanged);
  else if (c.kind == ControlKind::Label)
    Notify(f, c, ControlEvent::CaptionChanged);
}

void SetValue(FormsModel& f, Control& c, int value) {
  if (c.value == value) return;
  c.value = value;
  Notify(f, c, ControlEvent::Click);
}

// Clears the other options of the group without events, so choosing one gives a single Click, for
// the option chosen.
static void Select(FormsModel& f, Control& c) {
  for (auto& o : f.controls)
    if (&o != &c && o.kind == ControlKind::Option && o.form == c.form && o.group == c.group) o.value = 0;
  c.value = 1;
}

void SelectOption(FormsModel& f, Control& c) {
  if (c.value == 1) return;
  Select(f, c);
  Notify(f, c, ControlEvent::Click);
}

void SetListIndex(FormsModel& f, Control& c, int index) {
  if (c.listIndex == index) return;
  // The index is stored as given; one outside the list, such as -1, empties the text.
  c.listIndex = index;
  c.text = c.SelectedItem();
  Notify(f, c, ControlEvent::ListPicked);
}

void UserClick(FormsModel& f, Control& c) {
  if (c.kind == ControlKind::CheckBox)
    c.value = c.value ? 0 : 1;
  else if (c.kind == ControlKind::Option)
    Select(f, c);
  Notify(f, c, ControlEvent::Click);
}

}  // namespace zorvan
