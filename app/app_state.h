// Building the state a front end works on: the forms with their initial
// controls, their handlers installed, and the main window's start-up run.
#pragma once

namespace zorvan {

struct State;

// Creates every window and control in its initial state and installs the
// handlers. Does not run the start-up.
void BuildForms(State& st);
// BuildForms, then the main window's start-up.
void InitState(State& st);
// Routes the forms model's events to the dialogs' handlers of st: after
// the forms were copied from another state, whose handlers they still call.
void InstallFormHandlers(State& st);

// Shows a window and makes it the active one; its activation handler runs.
void ShowForm(State& st, const char* form);
void HideForm(State& st, const char* form);

}  // namespace zorvan
