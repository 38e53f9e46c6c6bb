/*
 * Keeps a window's widgets and the controls of the forms model in step. Bind creates a widget for
 * a control and remembers it by the control's index; the widget's signals then write to the model
 * through Edit, and Refresh copies the model back to the bound widgets. The model decides what is
 * shown, so a click that a handler overrules is put right by the next Refresh. Layout is left to
 * the caller or to BuildGenericLayout, and the event filter adds arrow keys for option groups.
 */
#include "qt/form_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <stdexcept>

#include "app/forms_model.h"
#include "app/state.h"
#include "params/core.h"
#include "params/number_text.h"

namespace zorvan {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The fields are read leniently (the longest numeric prefix, 0 without one).
// A text that does not read as written gets the value actually used in its
// tooltip; the reading itself is not changed.
QString LenientNote(const std::string& text) {
  // Only the success of the strict reading matters here; the value itself is not used.
  double strict = 0.0;
  if (ReadNumberStrict(text, strict)) return {};
  try {
    return QStringLiteral("Read as %1: the text is not a number as written.")
        .arg(Q(PlainNumber(ReadNumber(text))));
  } catch (const RuntimeError&) {
    // Catching the error here lets a refresh go on past a field whose text cannot be read.
    return QStringLiteral("Too large: reading this text is an \"Overflow\" error.");
  }
}

}  // namespace

// Creates no child widgets; they come with Bind. The state is held by reference and must outlive
// the view.
FormView::FormView(State& st, std::string form, EditRunner runEdit, QWidget* parent)
    : QWidget(parent), st_(st), form_(std::move(form)), runEdit_(std::move(runEdit)) {
  setObjectName(Q(form_));
}

// The control is looked up by index at each use, so no pointer into the model is kept. The
// controls must keep their order once widgets are bound; an index past the end throws.
Control& FormView::ControlAt(size_t index) { return st_.forms.controls.at(index); }

// Dropped while Refresh is filling the widgets, so showing the model cannot write to it. Without a
// runner the write goes straight to the model and no refresh follows from here.
void FormView::Edit(const std::function<void()>& write) {
  if (refreshing_) return;
  if (runEdit_)
    runEdit_(write);
  else
    write();
}

// A second call with the same name returns the first widget. An unknown name or a menu item throws
// std::logic_error, as both are mistakes in the program and not user input.
QWidget* FormView::Bind(const std::string& name) {
  Control* found = st_.forms.Find(form_, name);
  if (!found) throw std::logic_error("no control " + form_ + "." + name);
  // The controls lie in one contiguous array, so the distance from its start is the index.
  const size_t index = static_cast<size_t>(found - st_.forms.controls.data());
  for (const Bound& b : bound_)
    if (b.index == index) return b.widget;

  const Control& c = *found;
  QWidget* w = nullptr;
  switch (c.kind) {
    case ControlKind::TextBox: {
      auto* edit = new QLineEdit(this);
      // textEdited reports typing but not setText, so a refresh does not come back as an edit. The
      // write refers to the signal's text, so it has to run before this handler returns.
      connect(edit, &QLineEdit::textEdited, this, [this, index](const QString& text) {
        Edit([&] { SetText(st_.forms, ControlAt(index), text.toStdString()); });
      });
      w = edit;
      break;
    }
    case ControlKind::Label:
      w = new QLabel(this);
      break;
    case ControlKind::Frame:
      w = new QGroupBox(this);
      break;
    case ControlKind::CheckBox: {
      auto* box = new QCheckBox(this);
      connect(box, &QCheckBox::clicked, this, [this, index](bool checked) {
        Edit([&] { SetValue(st_.forms, ControlAt(index), checked ? 1 : 0); });
      });
      w = box;
      break;
    }
    case ControlKind::Option: {
      auto* option = new QRadioButton(this);
      // The model keeps the options of a group exclusive; the widget shows it.
      // The arrow keys select within the group (see eventFilter).
      option->setAutoExclusive(false);
      option->installEventFilter(this);
      connect(option, &QRadioButton::clicked, this,
              [this, index] { Edit([&] { SelectOption(st_.forms, ControlAt(index)); }); });
      w = option;
      break;
    }
    case ControlKind::ComboBox: {
      auto* combo = new QComboBox(this);
      for (const std::string& item : c.items) combo->addItem(Q(item));
      // activated comes from a user's pick, even of the item already selected, and not from
      // setCurrentIndex.
      connect(combo, &QComboBox::activated, this,
              [this, index](int i) { Edit([&] { SetListIndex(st_.forms, ControlAt(index), i); }); });
      w = combo;
      break;
    }
    case ControlKind::Button: {
      auto* button = new QPushButton(this);
      connect(button, &QPushButton::clicked, this,
              [this, index] { Edit([&] { UserClick(st_.forms, ControlAt(index)); }); });
      w = button;
      break;
    }
    case ControlKind::MenuItem:
      throw std::logic_error("menu items belong to the menu bar: " + name);
  }
  w->setObjectName(Q(c.name));
  bound_.push_back({index, w});
  return w;
}

void FormView::Refresh() {
  refreshing_ = true;
  for (const Bound& b : bound_) {
    const Control& c = ControlAt(b.index);
    QWidget* w = b.widget;
    // A second guard beside the flag: it also keeps outside listeners from hearing of changes made
    // by the refresh.
    const QSignalBlocker block(w);
    const QString text = Q(c.text);
    switch (c.kind) {
      case ControlKind::TextBox: {
        auto* edit = static_cast<QLineEdit*>(w);
        // setText moves the cursor to the end and clears the undo history, so an unchanged text is
        // left alone. Otherwise typing in the middle of a field would throw the cursor out after
        // each key.
        if (edit->text() != text) edit->setText(text);
        edit->setReadOnly(c.locked);
        // Fields flagged as words are not checked as numbers.
        const QString note = c.words ? QString() : LenientNote(c.text);
        const bool marked = !note.isEmpty();
        // The palette is rebuilt only when the mark or the note changes; the property, false until
        // first set, remembers the mark.
        if (edit->property("readAsOther").toBool() != marked || edit->toolTip() != note) {
          edit->setProperty("readAsOther", marked);
          edit->setToolTip(note);
          // An amber field; the plain palette again once the text reads as written.
          QPalette palette = QApplication::palette(edit);
          if (marked) palette.setColor(QPalette::Base, QColor(255, 226, 160));
          edit->setPalette(palette);
        }
        break;
      }
      case ControlKind::Label: {
        auto* label = static_cast<QLabel*>(w);
        if (label->text() != text) label->setText(text);
        break;
      }
      case ControlKind::Frame: {
        auto* frame = static_cast<QGroupBox*>(w);
        if (frame->title() != text) frame->setTitle(text);
        break;
      }
      case ControlKind::CheckBox:
      case ControlKind::Option: {
        auto* button = static_cast<QAbstractButton*>(w);
        if (button->text() != text) button->setText(text);
        // Clearing a checked option works because Bind turned auto-exclusion off; Qt refuses to
        // uncheck the checked button of an exclusive group.
        button->setChecked(c.value != 0);
        break;
      }
      case ControlKind::ComboBox: {
        auto* combo = static_cast<QComboBox*>(w);
        if (combo->count() != static_cast<int>(c.items.size())) {
          combo->clear();
          for (const std::string& item : c.items) combo->addItem(Q(item));
        }
        // Set after any refilling, because clearing and adding items changes the current index. An
        // index of -1 shows no selection.
        combo->setCurrentIndex(c.listIndex);
        break;
      }
      case ControlKind::Button: {
        auto* button = static_cast<QPushButton*>(w);
        if (button->text() != text) button->setText(text);
        break;
      }
      case ControlKind::MenuItem:
        break;
    }
    w->setEnabled(c.enabled);
    // A flag the model owns, whether or not the window is on screen; set
    // explicitly, so that showing the window does not show a hidden control.
    if (w->isHidden() == c.visible || !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
      w->setVisible(c.visible);
  }
  // Lowered before the hook runs, so the hook must block the signals of its own widgets itself.
  refreshing_ = false;
  if (afterRefresh) afterRefresh();
}

// Returning true swallows the key, which keeps the radio button's own arrow handling from running
// as well.
bool FormView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  const bool back = key == Qt::Key_Up || key == Qt::Key_Left;
  if (!back && key != Qt::Key_Down && key != Qt::Key_Right) return QWidget::eventFilter(watched, event);
  // The arrow keys move to the previous or next option of the same group that
  // is shown and enabled, and select it as a click does.
  const Bound* from = nullptr;
  for (const Bound& b : bound_)
    if (b.widget == watched) from = &b;
  if (!from || ControlAt(from->index).kind != ControlKind::Option)
    return QWidget::eventFilter(watched, event);
  const std::string group = ControlAt(from->index).group;
  std::vector<const Bound*> options;
  for (const Bound& b : bound_) {
    const Control& c = ControlAt(b.index);
    if (c.kind == ControlKind::Option && c.group == group && c.visible && c.enabled) options.push_back(&b);
  }
  // Widgets are stored in the order they were bound, so sorting by index restores the model's
  // order. With usable options at 4, 5 and 7, Right on 5 goes to 7, and Right on 7 stays there.
  std::sort(options.begin(), options.end(),
            [](const Bound* a, const Bound* b) { return a->index < b->index; });
  auto it = std::find(options.begin(), options.end(), from);
  // The focused option is itself hidden or disabled in the model, so there is no place to step
  // from.
  if (it == options.end()) return true;
  if (back ? it == options.begin() : it + 1 == options.end()) return true;  // the group's end
  const Bound* to = back ? *(it - 1) : *(it + 1);
  // Only the focus moves here; the check mark follows from the model at the next Refresh.
  to->widget->setFocus(Qt::TabFocusReason);
  const size_t index = to->index;
  Edit([&] { SelectOption(st_.forms, ControlAt(index)); });
  return true;
}

// Call it once, on a view without a layout, and with columns above zero, since it is a divisor.
void FormView::BuildGenericLayout(int columns) {
  auto* top = new QVBoxLayout(this);
  std::map<std::string, QGridLayout*> frames;
  std::map<std::string, int> placed;
  for (const Control& c : st_.forms.controls) {
    if (c.form != form_) continue;
    QWidget* w = Bind(c.name);
    if (c.kind == ControlKind::Frame) {
      auto* grid = new QGridLayout(w);
      frames[c.name] = grid;
    }
    // A frame must come before its controls in the model; a control whose frame has not been met
    // yet goes into the top column.
    auto frame = frames.find(c.parent);
    if (c.parent.empty() || frame == frames.end()) {
      top->addWidget(w);
    } else {
      // Counts the places used per frame, starting at 0. With two columns, the fourth control has
      // n = 3 and lands in row 1, column 1.
      int n = placed[c.parent]++;
      frame->second->addWidget(w, n / columns, n % columns);
    }
  }
  top->addStretch(1);
  Refresh();
}

}  // namespace zorvan
