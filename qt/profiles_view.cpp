/*
 * Builds the FormProfiles view and keeps its slider, picture and potential label in step with the
 * model. The afterRefresh hook does the drawing, and ShowWatcher calls it when the view is shown,
 * because the hook does nothing while the view is hidden. Moving the slider writes the
 * ProfilePoint text through runEdit, so the model stays the one holder of the chosen point.
 */
#include "qt/profiles_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "app/forms_model.h"
#include "app/profile_commands.h"
#include "app/state.h"
#include "figures/image_canvas.h"

namespace zorvan {

namespace {

// Runs the view's drawing whenever its window comes on screen.
class ShowWatcher : public QObject {
 public:
  ShowWatcher(QObject* parent, std::function<void()> shown) : QObject(parent), shown_(std::move(shown)) {}

 protected:
  // Only looks on: the base class returns false, so the event still reaches the widget. Qt marks a
  // widget visible before sending Show, so the isVisible test in afterRefresh passes.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) shown_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> shown_;
};

}  // namespace

FormView* BuildProfilesView(State& st, FormView::EditRunner runEdit, QWidget* parent) {
  // runEdit is copied, not moved, because the slider's handler below needs it too.
  auto* view = new FormView(st, "FormProfiles", runEdit, parent);
  auto* top = new QVBoxLayout(view);
  auto* row = new QHBoxLayout;
  auto* slider = new QSlider(Qt::Horizontal, view);
  slider->setObjectName(QStringLiteral("sliderProfilePoint"));
  slider->setMinimumWidth(260);
  row->addWidget(view->Bind("LabelProfilePoint"));
  row->addWidget(view->Bind("ProfilePoint"));
  row->addWidget(slider, 1);
  row->addWidget(view->Bind("ComboProfileLine"));
  top->addLayout(row);
  auto* potential = static_cast<QLabel*>(view->Bind("LabelProfilePotential"));
  top->addWidget(potential);
  auto* picture = new QLabel(view);
  picture->setObjectName(QStringLiteral("pictureProfiles"));
  picture->setMinimumSize(640, 440);
  picture->setAlignment(Qt::AlignCenter);
  top->addWidget(picture, 1);

  // The hook shares ownership of the canvas, which thus outlives this function and is reused for
  // each drawing.
  auto canvas = std::make_shared<ImageCanvas>(QSize(640, 440));
  // The picture of the window's point, drawn quietly: a point typed out of
  // range shows nothing until it is mended.
  view->afterRefresh = [&st, view, slider, picture, potential, canvas] {
    if (!view->isVisible()) return;
    const int n = st.profiles.Points();
    {
      // Without the block, setRange and setValue could emit valueChanged and write the clamped
      // number over what the user typed.
      const QSignalBlocker block(slider);
      slider->setEnabled(n > 0);
      slider->setRange(1, std::max(n, 1));
      const std::string& text = st.forms.At("FormProfiles", "ProfilePoint").text;
      // Empty or unreadable text puts the slider on the last point.
      int point = n;
      try {
        if (!text.empty()) point = std::stoi(text);
      } catch (const std::exception&) {
      }
      // With 20 points, a typed 99 puts the slider at 20 while the text stays 99. With no points
      // both bounds are 1, so the clamp stays valid.
      slider->setValue(std::clamp(point, 1, std::max(n, 1)));
    }
    canvas->SetSize(picture->size().expandedTo(QSize(320, 220)));
    if (DrawProfilesOn(st, *canvas, true)) {
      picture->setPixmap(QPixmap::fromImage(canvas->Image()));
    } else {
      picture->setPixmap(QPixmap());
      picture->setText(n > 0 ? QStringLiteral("No profile at this point.")
                             : QStringLiteral("No digital simulation to show yet."));
    }
    potential->setText(QString::fromStdString(st.forms.At("FormProfiles", "LabelProfilePotential").text));
  };
  view->installEventFilter(new ShowWatcher(view, [view] { view->afterRefresh(); }));
  // The view is the connection's context, so the handler goes when the view does.
  QObject::connect(slider, &QSlider::valueChanged, view, [&st, runEdit](int value) {
    runEdit([&st, value] {
      SetText(st.forms, st.forms.At("FormProfiles", "ProfilePoint"), std::to_string(value));
    });
  });
  return view;
}

}  // namespace zorvan
