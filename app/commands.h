// The menu commands: each a fixed sequence of operations of other modules,
// run the same way by the desktop application and by zorvan-batch.
#pragma once

#include <string_view>

namespace zorvan {

struct State;

enum class CommandResult { Done, Unknown };

// Runs the menu command of the item named item (for example "mnuSimulate").
// Unknown: no such menu item. A command's own failures are reported through
// the platform (message boxes) and it returns Done.
CommandResult RunMenuCommand(State& st, std::string_view item);

// Enables the Display and Analysis submenus (after the first successful
// Simulate or Import Data).
void EnableDataMenus(State& st);

}  // namespace zorvan
