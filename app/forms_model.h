// The dialogs' controls as plain data: the primary copy of the user's input.
// The Qt dialogs are views of this model; the batch front end and the tests
// drive it directly. Every write through the procedures below notifies the
// installed event handler, exactly as a user's edit, click or pick would.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zorvan {

enum class ControlKind { TextBox, Label, Frame, CheckBox, Option, ComboBox, Button, MenuItem };

enum class ControlEvent {
  TextChanged,     // a text box's text changed
  CaptionChanged,  // a label's caption changed
  Click,           // a check box, option button, button or menu item was clicked
  ListPicked,      // an entry of a drop-down list was picked
};

struct Control {
  std::string form;  // owning window, e.g. "FormExpr"
  std::string name;  // name with its index, e.g. "Cinit(1)"
  ControlKind kind = ControlKind::Label;
  std::string text;                // text of a text box; caption of anything else
  int value = 0;                   // check box: 0/1; option button: 0/1 (selected)
  std::vector<std::string> items;  // entries of a drop-down list
  int listIndex = -1;              // selected entry, -1 for none
  bool visible = true;
  bool enabled = true;
  bool locked = false;  // a text box that cannot be edited
  bool words = false;   // a text box that holds words, not one number
  std::string group;    // option buttons of one group are mutually exclusive
  std::string parent;   // enclosing frame, or submenu for menu items

  const std::string& SelectedItem() const;
};

struct Form {
  std::string name;
  std::string caption;
  bool visible = false;
};

struct FormsModel {
  std::vector<Form> forms;
  std::vector<Control> controls;
  std::unordered_map<std::string, size_t> byQualified;  // "Form.name"
  std::unordered_multimap<std::string, size_t> byName;  // "name"
  // Runs the control's handler; installed by the user-interface layer.
  std::function<void(Control&, ControlEvent)> onEvent;
  // Runs a window's activation handler; installed by the user-interface layer.
  std::function<void(Form&)> onActivate;

  Form& AddForm(std::string name, std::string caption);
  Control& Add(Control c);

  Form* FindForm(std::string_view name);
  // Looks a control up by "Form.name" or by a unique bare name; nullptr when
  // unknown; sets *ambiguous when a bare name belongs to several windows.
  Control* Find(std::string_view name, bool* ambiguous = nullptr);
  Control* Find(std::string_view form, std::string_view name);
  // As Find, for names the program itself uses: an unknown name is a
  // programming error (std::logic_error).
  Control& At(std::string_view form, std::string_view name);
};

// "Cinit", 1 -> "Cinit(1)"
std::string Indexed(std::string_view name, int index);

// Program- and user-side writes. Each notifies onEvent when the state really
// changes (a text or caption that differs, a box whose value changes, an
// option that becomes selected, a list whose selection changes).
void SetText(FormsModel& f, Control& c, const std::string& text);
void SetValue(FormsModel& f, Control& c, int value);  // check box
void SelectOption(FormsModel& f, Control& c);         // option button
void SetListIndex(FormsModel& f, Control& c, int index);
// A click as a user makes it: toggles a check box, selects an option button,
// presses a button or chooses a menu item; the handler always runs.
void UserClick(FormsModel& f, Control& c);

}  // namespace zorvan
