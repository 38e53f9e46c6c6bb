#include "batch/batch_script.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/forms_model.h"
#include "app/state.h"
#include "batch/batch_platform.h"
#include "params/core.h"

namespace zorvan {

const char* const kBatchHelp =
    "usage: zorvan-batch SCRIPT     run the script in the file SCRIPT\n"
    "       zorvan-batch -          read the script from standard input\n"
    "       zorvan-batch --help     print this text\n"
    "       zorvan-batch --version  print the program's version\n"
    "       (-- before SCRIPT ends the options, for a file whose name starts with -)\n"
    "\n"
    "One command a line (at most 1048576 characters; a line ends at LF, CR LF or CR);\n"
    "blank lines and lines starting with # are ignored.\n"
    "  set CONTROL VALUE    type VALUE into a text box (the rest of the line after one\n"
    "                       blank, may be empty), pick the list entry whose text is VALUE,\n"
    "                       tick (1) or untick (0) a check box, select (1) an option\n"
    "  click CONTROL        click a button, toggle a check box, select an option\n"
    "  show FORM            show a window and make it active (FormTech, FormMech,\n"
    "                       FormExpr, formOption, FormPlot, FormResult, FormAbout)\n"
    "  get CONTROL [PROP]   print \"CONTROL PROP = value\"; PROP is Text, Caption, Value,\n"
    "                       Visible, Enabled or ListIndex. Default: Text for a text box or\n"
    "                       a list (its selected entry), Value for a check box or option,\n"
    "                       Caption for anything else. Value prints 0 or 1, Visible and\n"
    "                       Enabled print True or False, ListIndex counts from 0 (-1:\n"
    "                       none). Menu items answer Caption and Enabled only.\n"
    "  MENUITEM [FILE]      run a menu command (mnuSimulate, mnuExport, ...). FILE is the\n"
    "                       name chosen in the command's file dialog (mnuSave, mnuImport,\n"
    "                       mnuExport, mnuOpenSession, mnuSaveSession), the rest of the\n"
    "                       line; without it the dialog is cancelled. mnuCopyto FILE\n"
    "                       writes the plot as a PNG file, mnuPrint FILE prints it\n"
    "                       into a PDF file, mnuExportPlot FILE writes it as PNG, SVG\n"
    "                       or PDF by FILE's extension, at txtExportWidth x\n"
    "                       txtExportHeight pixels (blank: the plot window's 800 x\n"
    "                       550) and txtExportDpi dots per inch (96).\n"
    "                       mnuExportProfiles FILE writes the concentration profiles of\n"
    "                       the last digital run at point ProfilePoint (set\n"
    "                       ProfilePoint N; blank: the last) as CSV, or their picture\n"
    "                       as PNG, SVG or PDF, by FILE's extension. mnuExit ends\n"
    "                       the script.\n"
    "\n"
    "CONTROL is the control's name with its index for a control array (Estart,\n"
    "optTech(4), Cond(0)); a name that several windows share is qualified by its\n"
    "window (formOption.Frame1(0)). A control whose own Visible or Enabled flag is\n"
    "off, or that is not editable, cannot be set or clicked (its window need not be\n"
    "shown); a menu item cannot be chosen while it or a menu above it is disabled.\n"
    "get reads any control.\n"
    "\n"
    "Results-window lines and get answers go to standard output, message boxes to\n"
    "standard error, one line each.\n"
    "Each line standard error carries names its place in the script as FILE:N: (the\n"
    "script from standard input is <stdin>).\n"
    "Exit status: 0 the script ran to its end; 1 it did, and a message box was shown;\n"
    "2 a line could not be run (the lines after it are not run), or the command line\n"
    "or the script could not be read; 3 the output could not be written (a full\n"
    "device, a closed standard output).\n";

namespace {

// A line that cannot be run.
struct ScriptError {
  // Holds the reason alone and may quote script text raw; RunBatchScript puts the line number
  // before it and passes it through Printable.
  std::string why;
};

// The form in which menu items are looked up, so a menu line gives the bare item name.
constexpr std::string_view kMainWindow = "MDIForm1";

// Line ends need no test here, since ReadScriptLine stops at a carriage return or line feed and
// keeps neither.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the same characters, valid as long as the line is; a line of blanks
// gives an empty view.
std::string_view SkipBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

// Used for file names but not for the value of set, whose trailing blanks are part of the value.
std::string_view TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return s.substr(0, n);
}

// Takes the next word off rest (blanks before it skipped); rest keeps what
// follows the word, starting with the blank after it.
std::string_view NextWord(std::string_view& rest) {
  // For "set Ru 100" the word is "set" and rest becomes " Ru 100". An empty word means nothing was
  // left, which callers treat as a missing argument.
  rest = SkipBlanks(rest);
  size_t n = 0;
  while (n < rest.size() && !IsBlank(rest[n])) ++n;
  std::string_view word = rest.substr(0, n);
  rest = rest.substr(n);
  return word;
}

// Blanks after the last argument are accepted; a further word is an error that quotes the expected
// form.
void ExpectEnd(std::string_view rest, std::string_view usage) {
  if (!SkipBlanks(rest).empty()) throw ScriptError{"malformed line, expected: " + std::string(usage)};
}

// A string_view does not convert to std::string implicitly, so messages and calls that need a
// string go through this.
std::string S(std::string_view s) { return std::string(s); }

// The names go into error messages after "a" or "is a". The return after the switch covers a value
// that matches no case.
const char* KindName(ControlKind k) {
  switch (k) {
    case ControlKind::TextBox:
      return "text box";
    case ControlKind::Label:
      return "label";
    case ControlKind::Frame:
      return "frame";
    case ControlKind::CheckBox:
      return "check box";
    case ControlKind::Option:
      return "option button";
    case ControlKind::ComboBox:
      return "list";
    case ControlKind::Button:
      return "button";
    case ControlKind::MenuItem:
      return "menu item";
  }
  return "control";
}

// Finds a control by plain or window-qualified name and throws instead of returning null, so
// callers can use the reference at once.
Control& FindControl(State& st, std::string_view name) {
  bool ambiguous = false;
  if (Control* c = st.forms.Find(name, &ambiguous)) return *c;
  // byName maps a name to indices into controls, one for each window that has it. Sorting makes
  // the message independent of the index's order: Frame1(0) in FormExpr and formOption would be
  // listed as "FormExpr.Frame1(0) or formOption.Frame1(0)".
  if (ambiguous) {
    std::vector<std::string> owners;
    auto [lo, hi] = st.forms.byName.equal_range(S(name));
    for (auto i = lo; i != hi; ++i) owners.push_back(st.forms.controls[i->second].form + "." + S(name));
    std::sort(owners.begin(), owners.end());
    std::string names;
    for (const std::string& o : owners) names += (names.empty() ? "" : " or ") + o;
    throw ScriptError{"ambiguous control name " + S(name) + ": qualify it by its window (" + names + ")"};
  }
  // Decides which half of a qualified name to blame: if the part before the first dot is no
  // window, the window is reported, otherwise the whole name is reported as an unknown control.
  size_t dot = name.find('.');
  if (dot != std::string_view::npos && !st.forms.FindForm(name.substr(0, dot)))
    throw ScriptError{"unknown window " + S(name.substr(0, dot))};
  throw ScriptError{"unknown control " + S(name)};
}

// What a user can type into, pick or click: the control's own flags decide,
// whether or not its window is on screen.
void CheckUsable(const Control& c, std::string_view name) {
  // Tested before the flags, so that even a disabled menu item gets the hint on how to choose it;
  // RunMenuLine applies its own checks to menu items.
  if (c.kind == ControlKind::MenuItem)
    throw ScriptError{S(name) + " is a menu item: choose it by a line of its own name"};
  if (!c.visible) throw ScriptError{S(name) + " is hidden"};
  if (!c.enabled) throw ScriptError{S(name) + " is disabled"};
  if (c.locked) throw ScriptError{S(name) + " is not editable"};
}

// Checks that the control can be used before touching it, then interprets the value by the
// control's kind. A refused value throws before any change is made.
void RunSet(State& st, std::string_view name, std::string_view value) {
  Control& c = FindControl(st, name);
  CheckUsable(c, name);
  switch (c.kind) {
    case ControlKind::TextBox:
      SetText(st.forms, c, S(value));
      return;
    case ControlKind::ComboBox:
      // The match is exact, including case and blanks, and the first of several equal entries is
      // picked.
      for (size_t i = 0; i < c.items.size(); ++i) {
        if (c.items[i] == value) {
          SetListIndex(st.forms, c, static_cast<int>(i));
          return;
        }
      }
      throw ScriptError{"unknown list entry \"" + S(value) + "\" for " + S(name)};
    case ControlKind::CheckBox:
      // The text itself is compared, so "01", "true" and an empty value are refused.
      if (value != "0" && value != "1")
        throw ScriptError{"a check box is set to 0 or 1, not \"" + S(value) + "\""};
      SetValue(st.forms, c, value == "1" ? 1 : 0);
      return;
    case ControlKind::Option:
      if (value != "1")
        throw ScriptError{"an option button is set to 1 (selected), not \"" + S(value) +
                          "\"; select another option of its group instead"};
      SelectOption(st.forms, c);
      return;
    default:
      throw ScriptError{S(name) + " is a " + KindName(c.kind) + " and cannot be set"};
  }
}

void RunClick(State& st, std::string_view name) {
  Control& c = FindControl(st, name);
  CheckUsable(c, name);
  // Text boxes and lists pass CheckUsable but have no click here; they are changed with set.
  if (c.kind != ControlKind::Button && c.kind != ControlKind::CheckBox && c.kind != ControlKind::Option)
    throw ScriptError{S(name) + " is a " + KindName(c.kind) + " and cannot be clicked"};
  UserClick(st.forms, c);
}

void RunShow(State& st, std::string_view form) {
  if (!st.forms.FindForm(form)) throw ScriptError{"unknown window " + S(form)};
  // ShowForm takes a C string and a view need not end in a null, hence the copy, which lives until
  // the call returns.
  ShowForm(st, S(form).c_str());
}

std::string Bool(bool b) { return b ? "True" : "False"; }

void RunGet(State& st, BatchPlatform& bp, std::string_view name, std::string_view prop) {
  Control& c = FindControl(st, name);
  const ControlKind k = c.kind;
  if (prop.empty()) {
    switch (k) {
      case ControlKind::TextBox:
      case ControlKind::ComboBox:
        prop = "Text";
        break;
      case ControlKind::CheckBox:
      case ControlKind::Option:
        prop = "Value";
        break;
      default:
        prop = "Caption";
        break;
    }
  }
  std::optional<std::string> value;
  const bool menu = k == ControlKind::MenuItem;
  if (prop == "Text") {
    if (k == ControlKind::TextBox)
      value = c.text;
    else if (k == ControlKind::ComboBox)
      value = c.SelectedItem();
  } else if (prop == "Caption") {
    if (k != ControlKind::TextBox && k != ControlKind::ComboBox) value = c.text;
  } else if (prop == "Value") {
    if (k == ControlKind::CheckBox || k == ControlKind::Option) value = std::to_string(c.value);
  } else if (prop == "Visible") {
    if (!menu) value = Bool(c.visible);
  } else if (prop == "Enabled") {
    value = Bool(c.enabled);
  } else if (prop == "ListIndex") {
    if (k == ControlKind::ComboBox) value = std::to_string(c.listIndex);
  } else {
    throw ScriptError{"unknown property " + S(prop) +
                      " (Text, Caption, Value, Visible, Enabled or ListIndex)"};
  }
  if (!value) throw ScriptError{"a " + S(KindName(k)) + " has no property " + S(prop)};
  bp.OutLine(S(name) + ' ' + S(prop) + " = " + *value);
}

// The menu items whose command opens a file dialog, answered by FILE.
bool TakesFile(std::string_view item) {
  return item == "mnuSave" || item == "mnuOpenSession" || item == "mnuSaveSession" || item == "mnuImport" ||
         item == "mnuExport" || item == "mnuCopyto" || item == "mnuPrint" || item == "mnuExportPlot" ||
         item == "mnuExportProfiles";
}

// Runs a menu-item line; false when the command ends the program.
bool RunMenuLine(State& st, BatchPlatform& bp, std::string_view item, std::string_view rest) {
  Control* m = st.forms.Find(kMainWindow, item);
  // Any first word that is not set, click, show or get ends up here, so a misspelt command is
  // reported as unknown.
  if (!m || m->kind != ControlKind::MenuItem) throw ScriptError{"unknown command " + S(item)};
  if (m->text == "-") throw ScriptError{S(item) + " is a separator, not a command"};
  // An item that is the parent of another only opens a submenu and has no command to run.
  for (const Control& c : st.forms.controls)
    if (c.kind == ControlKind::MenuItem && c.form == kMainWindow && c.parent == item)
      throw ScriptError{S(item) + " is a menu, not a command: choose one of its items"};
  // An item can be chosen only while it and every menu above it are enabled.
  for (Control* p = m; p;) {
    // Climbs from the item to the top menu and stops at the first one that is off. When both flags
    // are off, "disabled" is the reason given.
    if (!p->enabled || !p->visible) {
      if (p == m) throw ScriptError{S(item) + " is " + (p->enabled ? "hidden" : "disabled")};
      throw ScriptError{S(item) + " cannot be chosen: its menu " + p->name + " is " +
                        (p->enabled ? "hidden" : "disabled")};
    }
    p = p->parent.empty() ? nullptr : st.forms.Find(kMainWindow, p->parent);
  }
  // Blanks inside the name are kept and quotes have no special meaning: " my data.txt " names the
  // file my data.txt.
  std::string_view file = TrimRight(SkipBlanks(rest));
  if (!file.empty() && !TakesFile(item)) throw ScriptError{"malformed line: " + S(item) + " takes no file"};

  // Clears any answer left over, for instance by a command that threw before the reset below, so a
  // line without FILE cancels its dialog.
  bp.fileAnswer.reset();
  if (!file.empty()) bp.fileAnswer = S(file);
  CommandResult r = RunMenuCommand(st, item);
  // A command that opened no dialog leaves its answer unused; it must not reach a later line.
  bp.fileAnswer.reset();
  if (r == CommandResult::Unknown) throw ScriptError{"unknown command " + S(item)};
  return item != "mnuExit";
}

// Runs one line; false when the script ends here.
bool RunLine(State& st, BatchPlatform& bp, std::string_view line) {
  // Leading blanks are skipped before the first word is taken, so commands and # comments may be
  // indented.
  std::string_view rest = line;
  std::string_view cmd = NextWord(rest);
  if (cmd.empty() || cmd.front() == '#') return true;
  if (cmd == "set") {
    // NextWord leaves the separating blank in rest. "set Ru" and "set Ru " both give an empty
    // value, and with two blanks before 5 the value is " 5".
    std::string_view name = NextWord(rest);
    if (name.empty()) throw ScriptError{"malformed line, expected: set CONTROL VALUE"};
    // The value is the whole rest of the line after one blank.
    std::string_view value = rest.empty() ? rest : rest.substr(1);
    RunSet(st, name, value);
  } else if (cmd == "click") {
    std::string_view name = NextWord(rest);
    if (name.empty()) throw ScriptError{"malformed line, expected: click CONTROL"};
    ExpectEnd(rest, "click CONTROL");
    RunClick(st, name);
  } else if (cmd == "show") {
    std::string_view form = NextWord(rest);
    if (form.empty()) throw ScriptError{"malformed line, expected: show FORM"};
    ExpectEnd(rest, "show FORM");
    RunShow(st, form);
  } else if (cmd == "get") {
    std::string_view name = NextWord(rest);
    if (name.empty()) throw ScriptError{"malformed line, expected: get CONTROL [PROPERTY]"};
    // May be empty, which RunGet takes as a request for the default property.
    std::string_view prop = NextWord(rest);
    ExpectEnd(rest, "get CONTROL [PROPERTY]");
    RunGet(st, bp, name, prop);
  } else {
    return RunMenuLine(st, bp, cmd, rest);
  }
  return true;
}

// No script line is longer than this: a file without line breaks (a binary
// file given by mistake, or an endless device) ends the script at its first
// line instead of filling the memory.
constexpr size_t kMaxLineLength = size_t{1} << 20;

// End stands for a read error as well as the end of the input; the caller tells them apart with
// bad().
enum class ReadResult { Line, End, TooLong };

// Reads one line of the script; a line ends at a line feed, a carriage
// return and line feed, or a carriage return alone (a file from an old Mac
// editor), so that a carriage return never becomes part of a value.
ReadResult ReadScriptLine(std::istream& in, std::string& line) {
  line.clear();
  // Tells an unterminated last line from the end of input: "a" without a line end is still
  // returned as a line, while after "a" with one the next call returns End.
  bool any = false;
  char c;
  while (in.get(c)) {
    any = true;
    if (c == '\n') return ReadResult::Line;
    if (c == '\r') {
      // Takes both characters of a CR LF pair as one line end, otherwise an empty line would
      // follow each line and the reported line numbers would be wrong.
      if (in.peek() == '\n') in.get(c);
      return ReadResult::Line;
    }
    // Tested before appending, so a line of exactly kMaxLineLength characters is accepted and one
    // more character is too many.
    if (line.size() == kMaxLineLength) return ReadResult::TooLong;
    line += c;
  }
  // A read error ends the script before its broken last line runs.
  return any && !in.bad() ? ReadResult::Line : ReadResult::End;
}

// A reason that names what the script said, with bytes that are not
// printable shown as \xNN so that nothing of the script can act on a terminal.
std::string Printable(const std::string& why) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(why.size());
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and index
  // outside kHex. They are copied unchanged, which keeps UTF-8 names readable.
  for (unsigned char c : why) {
    if (c < 0x20 || c == 0x7F) {
      // The high four bits give the first digit and the low four the second: a tab, 0x09, becomes
      // \x09 and 0x1B becomes \x1B.
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

int RunBatchScript(State& st, BatchPlatform& bp, std::istream& script, const std::string& name) {
  // Where a line's errors and message boxes say they come from: "FILE:N: "
  // for a named script, "line N: " for script text of no file.
  auto where = [&name](long number) {
    return name.empty() ? "line " + std::to_string(number) + ": "
                        : name + ":" + std::to_string(number) + ": ";
  };
  struct PrefixReset {
    BatchPlatform& bp;
    ~PrefixReset() { bp.messagePrefix.clear(); }
  } prefixReset{bp};
  std::string line;
  for (long number = 1;; ++number) {
    const ReadResult read = ReadScriptLine(script, line);
    if (read == ReadResult::End) break;
    if (read == ReadResult::TooLong) {
      bp.err << where(number) << "longer than " << kMaxLineLength << " characters" << std::endl;
      return 2;
    }
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // a UTF-8 byte order mark
    if (!name.empty()) bp.messagePrefix = where(number);
    try {
      try {
        if (!RunLine(st, bp, line)) break;
      } catch (const RuntimeError& e) {
        // A handler that lets a run-time error escape (a field holding a
        // number beyond the double range, say) ends the edit with a message
        // box, as the menu commands do.
        bp.Message(std::string("Error: ") + e.Description());
      }
    } catch (const ScriptError& e) {
      bp.err << where(number) << Printable(e.why) << std::endl;
      return 2;
    } catch (const std::exception& e) {
      bp.err << where(number) << "internal error: " << Printable(e.what()) << std::endl;
      return 2;
    }
    // Output that cannot be written (a full device, a closed stream) ends
    // the script: nothing it prints after this line would arrive.
    if (bp.outFailed) {
      const int e = bp.outError;
      bp.err << where(number) << "cannot write the output" << (e ? std::string(": ") + std::strerror(e) : "")
             << std::endl;
      return 3;
    }
  }
  if (script.bad()) {
    const int e = errno;
    bp.err << (name.empty() ? std::string() : name + ": ") << "error reading the script"
           << (e ? std::string(": ") + std::strerror(e) : std::string()) << std::endl;
    return 2;
  }
  return bp.messageCount > 0 ? 1 : 0;
}

}  // namespace zorvan
