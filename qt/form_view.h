// A window's controls on screen, bound both ways to the forms model: a user's
// edit, click or pick writes the model through SetText, SetValue,
// SelectOption, SetListIndex or UserClick, so the control's handler runs; a
// change the program makes is shown by Refresh.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace zorvan {

struct State;
struct Control;

class FormView : public QWidget {
  Q_OBJECT

 public:
  // Runs one write of a user's edit (the write runs the control's handler).
  // The main window's runner keeps other actions out meanwhile, reports an
  // error that escapes the handler, and then shows the model everywhere.
  using EditRunner = std::function<void(const std::function<void()>& write)>;
  FormView(State& st, std::string form, EditRunner runEdit, QWidget* parent = nullptr);

  const std::string& FormName() const { return form_; }
  // The widget of the named control of this window, created and bound on
  // first use: a line edit, label, group box, check box, radio button, combo
  // box or push button by the control's kind. Its object name is the
  // control's name.
  QWidget* Bind(const std::string& name);
  // Shows the model's state: texts, captions, checks, selections, visible
  // and enabled flags, editability.
  void Refresh();
  // Arranges every control of the window plainly: controls without a frame
  // from top to bottom, each frame as a group box holding its own controls
  // in `columns` columns, in the model's order.
  void BuildGenericLayout(int columns);
  // Run at the end of every Refresh: a view's own widgets (a list built
  // from the state) show the model too.
  std::function<void()> afterRefresh;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Bound {
    size_t index;  // into the forms model's controls
    QWidget* widget;
  };
  Control& ControlAt(size_t index);
  void Edit(const std::function<void()>& write);

  State& st_;
  std::string form_;
  EditRunner runEdit_;
  std::vector<Bound> bound_;
  bool refreshing_ = false;
};

}  // namespace zorvan
