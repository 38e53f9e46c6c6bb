// zorvan._core: the compiled half of the zorvan package. It exposes the
// Session (one program state with its own platform) to the Python half,
// which builds the batch lines of a call; every long-running step releases
// the interpreter's lock, so calls on different sessions run in parallel.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/state.h"
#include "fit/fit_model.h"
#include "fit/fit_names.h"
#include "params/number_text.h"
#include "python/session.h"
#include "sim/experiment.h"
#include "sim/mechanisms.h"
#include "sim/simulation.h"

namespace py = pybind11;

namespace {

using zorvan::Curve;
using zorvan::Session;

using InArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Copies a NumPy argument into a vector of its own, so that the caller may give up the
// interpreter's lock afterwards and no longer depend on the array. InArray demands C order, so the
// elements of a one-dimensional array lie next to each other and the plain pointer range covers
// them. Any other shape, a single number included, raises ValueError with the argument's name.
std::vector<double> ToVector(const InArray& a, const char* name) {
  if (a.ndim() != 1) throw py::value_error(std::string(name) + " must be one-dimensional");
  const double* p = a.data();
  return std::vector<double>(p, p + a.size());
}

// The result owns a copy of the values, so Python may keep or change it without touching the
// session. An empty vector gives an array of length 0 and skips the copy. It creates a Python
// object, so the interpreter's lock must be held.
py::array_t<double> ToArray(const std::vector<double>& v) {
  py::array_t<double> a(static_cast<py::ssize_t>(v.size()));
  if (!v.empty()) std::copy(v.begin(), v.end(), a.mutable_data());
  return a;
}

py::tuple CurveTuple(const Curve& c) { return py::make_tuple(ToArray(c.e), ToArray(c.i)); }

// Text the program wrote: UTF-8, but a line may carry bytes of another
// encoding from a file it read (a column name, say); those become U+FFFD.
py::str Text(const std::string& s) {
  // With "replace" a bad byte does not make the decoding fail: a lone 0xE9 in a column name comes
  // out as U+FFFD. A null result therefore means another failure, such as lack of memory, with the
  // Python error already set for the throw below.
  PyObject* o = PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "replace");
  if (!o) throw py::error_already_set();
  // The decoder returned a new reference, which the py::str takes over; borrowing it instead would
  // leak one string per call.
  return py::reinterpret_steal<py::str>(o);
}

py::list Lines(const std::vector<std::string>& lines) {
  py::list out;
  for (const std::string& line : lines) out.append(Text(line));
  return out;
}

// Builds a list by applying field to each element in array order. The length is fixed by the
// array's type, so the list has N entries whatever mechanism the experiment uses.
template <class T, size_t N, class F>
py::list Each(const std::array<T, N>& values, F field) {
  py::list out;
  for (const T& v : values) out.append(field(v));
  return out;
}

// The experiment the state's parameter set describes (after a run: the one
// it ran), with the values in the units the Python names give them.
py::dict ExperimentDict(zorvan::Session& s) {
  zorvan::State& st = s.St();
  double ru = 0.0;
  // The resistance is read from the form's control and not from the parameter set.
  // ReadNumberStrict leaves ru alone when it fails, so a missing control or a text such as "12
  // ohm" gives 0, while " 12 " gives 12.
  if (const zorvan::Control* c = st.forms.Find("Ru")) zorvan::ReadNumberStrict(c->text, ru);
  const zorvan::Experiment x = zorvan::ExperimentOf(st.ps, ru);
  py::dict d;
  // No enumeration is registered with pybind11 in this module, so storing one directly would
  // raise; technique and electrode kind go out as their integer values.
  d["technique"] = static_cast<int>(x.technique);
  d["digital"] = x.simulator == zorvan::Simulator::Digital;
  d["mechanism"] = x.mechanism;
  d["electrode"] = static_cast<int>(x.electrode.kind);
  d["area"] = zorvan::ElectrodeArea(x.electrode);
  d["radius"] = x.electrode.radius;
  d["length"] = x.electrode.length;
  d["viscosity"] = x.electrode.viscosity;
  d["rotation"] = zorvan::RotationRpm(x.electrode);
  d["D"] = Each(x.species, [](const auto& v) { return v.diffusion; });
  d["C"] = Each(x.species, [](const auto& v) { return v.concentration; });
  d["n"] = Each(x.reactions, [](const auto& v) { return v.electrons; });
  d["ks"] = Each(x.reactions, [](const auto& v) { return v.ks; });
  d["alpha"] = Each(x.reactions, [](const auto& v) { return v.alpha; });
  d["e0"] = Each(x.reactions, [](const auto& v) { return v.eFormal; });
  d["kf"] = Each(x.homogeneous, [](const auto& v) { return v.kf; });
  d["kb"] = Each(x.homogeneous, [](const auto& v) { return v.kb; });
  d["p"] = Each(x.homogeneous, [](const auto& v) { return v.p; });
  d["temperature_k"] = x.conditions.temperature;
  d["cdl"] = x.conditions.cdl;
  d["ru"] = x.conditions.ru;
  d["noise"] = x.conditions.noisePct;
  d["accuracy"] = x.conditions.accuracy;
  d["e_start"] = x.settings.eStart;
  d["e_end"] = x.settings.eEnd;
  d["e_step"] = x.settings.eStep;
  d["scan_rate"] = x.settings.scanRate;
  // The pulse time depends on the technique as well as on the settings, so it is computed by a
  // function, as the drop time, the area and the rotation are, and not copied from a member.
  d["t_pulse"] = zorvan::PulseTime(x.technique, x.settings);
  d["frequency"] = x.settings.frequency;
  d["e_pulse"] = x.settings.pulseHeight;
  d["cycles"] = x.settings.cycles;
  d["drop_time"] = zorvan::DropTime(x.settings);
  return d;
}

// The texts are string literals, so the returned pointer stays valid. The switch has no default,
// which lets a compiler warn when a new status is added without a text; a value outside the
// enumeration gives "".
const char* StatusName(zorvan::ParameterStatus status) {
  switch (status) {
    case zorvan::ParameterStatus::Estimated:
      return "estimated";
    case zorvan::ParameterStatus::HeldAtBound:
      return "held at a bound";
    case zorvan::ParameterStatus::NoEffect:
      return "no effect on the curve";
    case zorvan::ParameterStatus::Indistinct:
      return "not distinguished from another parameter";
    case zorvan::ParameterStatus::NoFreedom:
      return "no more points than parameters";
  }
  return "";
}

// The last Auto Fit as data, in the fit's parameter order (the fit table's
// slots); None before a fit that produced its report. The covariance of two
// estimated parameters is their correlation times both standard errors
// (that is, s^2 (J^T J)^-1 as the statistics computed it); a parameter
// without a standard error has NaN in its row and column.
py::object FitSummary(zorvan::Session& s) {
  const zorvan::State& st = s.St();
  const zorvan::FitReport& report = st.lastFit.report;
  const size_t n = report.rows.size();
  if (n == 0) return py::none();
  const zorvan::FitStatistics& stats = report.stats;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  py::list slots, symbols, names, status, marks;
  // NumPy does not clear these arrays when they are made from a size alone. The two loops below
  // must therefore write every element, with NaN where there is no estimate.
  py::array_t<double> start(static_cast<py::ssize_t>(n)), fitted(static_cast<py::ssize_t>(n)),
      stderr_(static_cast<py::ssize_t>(n));
  py::array_t<double> cov({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(n)}),
      corr({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(n)});
  // These accessors check the number of dimensions once, here, and no index after that, so the
  // loops must stay within 0 .. n - 1.
  auto st0 = start.mutable_unchecked<1>();
  auto fv = fitted.mutable_unchecked<1>();
  auto se = stderr_.mutable_unchecked<1>();
  auto cv = cov.mutable_unchecked<2>();
  auto cr = corr.mutable_unchecked<2>();
  // Rows are counted from 0 here and from 1 in the statistics, hence the + 1. Both loops use this
  // one test, so a NaN standard error and a NaN row and column in the matrices go together.
  auto estimated = [&](size_t k) {
    return stats.status(static_cast<int>(k) + 1) == zorvan::ParameterStatus::Estimated;
  };
  for (size_t k = 0; k < n; ++k) {
    const zorvan::FitReportRow& row = report.rows[k];
    const auto i = static_cast<py::ssize_t>(k);
    slots.append(row.slot);
    symbols.append(Text(zorvan::FitParameterSymbol(row.slot)));
    names.append(Text(row.name));
    status.append(StatusName(stats.status(static_cast<int>(k) + 1)));
    marks.append(zorvan::BoundMarkText(row.mark));
    st0(i) = row.start;
    fv(i) = row.fitted;
    // The standard error is asked for only when the parameter was estimated. The covariance loop
    // reads these values back, so this loop has to finish first.
    se(i) = estimated(k) ? stats.stdError(static_cast<int>(k) + 1) : nan;
  }
  for (size_t a = 0; a < n; ++a)
    for (size_t b = 0; b < n; ++b) {
      const auto i = static_cast<py::ssize_t>(a), j = static_cast<py::ssize_t>(b);
      if (estimated(a) && estimated(b)) {
        // The diagonal is set to exactly 1 without asking the statistics, so no rounding shows
        // there.
        const double r = a == b ? 1.0 : stats.correlation(static_cast<int>(a) + 1, static_cast<int>(b) + 1);
        cr(i, j) = r;
        // With standard errors 0.1 and 0.2 and a correlation of 0.5, the two variances are 0.01
        // and 0.04 and the covariance is 0.5 * 0.1 * 0.2 = 0.01.
        cv(i, j) = a == b ? se(i) * se(i) : r * se(i) * se(j);
      } else {
        // One parameter that was not estimated blanks only its own row and column: of three
        // parameters with the second held at a bound, the four entries between the first and the
        // third keep their numbers.
        cr(i, j) = cv(i, j) = nan;
      }
    }
  // A negative count would turn into an enormous size_t in the vector sizes below, so it is raised
  // to 0, which gives three empty arrays.
  const int m = std::clamp(st.lastFit.points, 0, zorvan::kMaxPoints);
  std::vector<double> e(static_cast<size_t>(m)), residual(static_cast<size_t>(m)),
      best(static_cast<size_t>(m));
  // The fit's accessors count points from 1, the vectors from 0: point 1 goes to element 0 and
  // point m to element m - 1.
  for (int k = 1; k <= m; ++k) {
    e[static_cast<size_t>(k - 1)] = st.lastFit.e(k);
    residual[static_cast<size_t>(k - 1)] = st.lastFit.residual(k);
    best[static_cast<size_t>(k - 1)] = st.cs.IData(k, 2);
  }
  py::list groups;
  // Members are shifted from the statistics' count from 1 to Python's from 0, so that they index
  // the lists and arrays returned beside them: a group of parameters 1 and 3 becomes [0, 2].
  for (const std::vector<int>& g : stats.groups) {
    py::list members;
    for (int k : g) members.append(k - 1);
    groups.append(members);
  }
  py::dict d;
  d["slots"] = slots;
  d["symbols"] = symbols;
  d["names"] = names;
  d["status"] = status;
  d["bound_marks"] = marks;
  d["start"] = start;
  d["values"] = fitted;
  d["stderr"] = stderr_;
  d["covariance"] = cov;
  d["correlation"] = corr;
  d["groups"] = groups;
  d["points"] = stats.points;
  d["s2"] = stats.s2;
  d["E"] = ToArray(e);
  d["residuals"] = ToArray(residual);
  d["best_fit"] = ToArray(best);
  d["iterations"] = report.summary.iterations;
  d["flag"] = report.summary.flag;
  d["marquardt"] = report.summary.marq;
  d["evaluations"] = static_cast<long long>(report.summary.objectiveCount);
  d["stop_reason"] = zorvan::FitStopText(report.summary.reason);
  // The measured curve's variance (the report's "Standard deviation^2").
  d["data_variance"] = st.fitWork.DataStdDev.v * st.fitWork.DataStdDev.v;
  return d;
}

}  // namespace

// The name _core must match the extension module's file name, or the import finds no entry
// function. The body runs at import and only registers functions and classes. The bindings share
// one rule: C++ work may run without the interpreter's lock, but Python objects are made and read
// only while it is held.
PYBIND11_MODULE(_core, m) {
  m.doc() = "The program state behind the zorvan functions (use those, not this).";
  m.attr("__version__") = ZORVAN_VERSION;

  m.def(
      "run_scripts",
      [](const std::vector<std::string>& scripts, int threads) {
        // Declared outside the inner block so that the outcomes outlive it. The lock is taken back
        // at the block's end, before the list is built. The scripts were already converted to C++
        // strings when the call came in, so the workers need no Python object.
        std::vector<zorvan::ScriptOutcome> outcomes;
        {
          py::gil_scoped_release release;
          outcomes = zorvan::RunScripts(scripts, threads);
        }
        py::list out;
        for (const zorvan::ScriptOutcome& o : outcomes)
          out.append(py::make_tuple(
              o.status, Text(o.scriptError), o.errorLine, Lines(o.messages), CurveTuple(o.curve),
              o.estimatedError ? py::object(py::float_(*o.estimatedError)) : py::none()));
        return out;
      },
      py::arg("scripts"), py::arg("threads") = 0,
      "Runs each script on a fresh session, spread over threads (0: one per hardware thread), without the "
      "interpreter's lock; [(status, script error, error line, messages, (E, I), estimated error)].");

  m.def(
      "mechanisms",
      [] {
        py::list out;
        // Mechanisms are numbered from 1, so the caption of mechanism k stands at index k - 1 of
        // the list.
        for (int k = 1; k <= zorvan::kMechanismCount; ++k) out.append(Text(zorvan::Mechanism(k).caption));
        return out;
      },
      "The mechanism dialog's captions of mechanisms 1 .. 17.");

  m.def(
      "fit_slots",
      [] {
        py::list out;
        for (int slot = 1; slot <= zorvan::kFitSlots; ++slot)
          out.append(py::make_tuple(slot, Text(zorvan::FitParameterSymbol(slot)),
                                    Text(zorvan::FitParameterName(slot, 1))));
        return out;
      },
      "The fit table's slots: [(slot, symbol, symbol with the unit of mechanism 1)].");

  // The concentration profiles of a session's last digital run, kept apart
  // from the session so that a result keeps them after the session's next
  // call.
  py::class_<zorvan::ProfileSource>(m, "ProfileSource")
      .def_property_readonly("points", &zorvan::ProfileSource::Points)
      .def(
          "at",
          [](zorvan::ProfileSource& source, int point) {
            // A reference would have to be bound where it is declared, so a pointer carries the
            // snapshot out of the block that releases the lock. The snapshot is not copied; its
            // values are read below, after the lock is back.
            const zorvan::ProfileSnapshot* snap = nullptr;
            {
              py::gil_scoped_release release;
              snap = &source.At(point);
            }
            py::list lines;
            for (const zorvan::ProfileLine& line : snap->lines) {
              py::list species;
              for (int s = 0; s < snap->species; ++s) {
                std::vector<double> c(line.conc.size());
                // Concentrations are stored by distance and then by species; this picks one
                // species out of each position. A line with 50 positions and 2 species gives two
                // arrays of 50 values.
                for (size_t j = 0; j < c.size(); ++j) c[j] = line.conc[j][s];
                species.append(ToArray(c));
              }
              lines.append(py::make_tuple(Text(line.name), ToArray(line.distance), species));
            }
            return py::make_tuple(snap->potential, lines);
          },
          py::arg("point"),
          "(potential, [(line name, distances in cm, [concentration in M of each species])]) of point "
          "1 .. points.");

  // Methods with the call guard run without the interpreter's lock from start to end. That works
  // because pybind11 converts the arguments before the guard takes effect and the result after it
  // ends. Members that build Python objects in their own body have no such guard: they hold the
  // lock or release it just around the C++ step.
  py::class_<Session>(m, "Session")
      .def(py::init<bool>(), py::arg("drawing") = false)
      .def("reset", &Session::Reset, py::call_guard<py::gil_scoped_release>(),
           "Makes the session a fresh one, reusing its memory.")
      .def("run", &Session::Run, py::arg("script"), py::call_guard<py::gil_scoped_release>(),
           "Runs script text as zorvan-batch runs a file; returns the exit status.")
      .def_property_readonly("script_error", [](Session& s) { return Text(s.ScriptError()); })
      .def_property_readonly("error_line", &Session::ErrorLine)
      .def("menu", &Session::Menu, py::arg("item"), py::arg("file") = std::nullopt,
           py::call_guard<py::gil_scoped_release>())
      .def(
          "load_curve",
          [](Session& s, const InArray& e, const InArray& i) {
            // Both arrays are copied before the release, since reading them needs the lock. From
            // the next line to the end of the lambda only the C++ copies are used.
            std::vector<double> ev = ToVector(e, "E"), iv = ToVector(i, "I");
            py::gil_scoped_release release;
            s.LoadCurve(ev, iv);
          },
          py::arg("E"), py::arg("I"))
      .def(
          "curve",
          [](Session& s, std::optional<int> slot) {
            // The test is whether a slot was given, not whether it is non-zero: slot 0 is passed
            // on to Slot, and only None selects the current curve.
            return CurveTuple(slot ? s.Slot(*slot) : s.CurrentCurve());
          },
          py::arg("slot") = std::nullopt)
      .def(
          "peaks",
          [](Session& s, int c) {
            const std::vector<zorvan::Peak> peaks = s.Peaks(c);
            // One row per peak, with the potential in column 0 and the current in column 1.
            // Without peaks the shape is (0, 2), so code that picks a column still works.
            py::array_t<double> a({static_cast<py::ssize_t>(peaks.size()), py::ssize_t{2}});
            auto r = a.mutable_unchecked<2>();
            for (size_t k = 0; k < peaks.size(); ++k) {
              r(static_cast<py::ssize_t>(k), 0) = peaks[k].e;
              r(static_cast<py::ssize_t>(k), 1) = peaks[k].i;
            }
            return a;
          },
          py::arg("curve") = 1)
      .def(
          "control",
          [](Session& s, const std::string& name) -> py::object {
            Session::ControlState c;
            // A false return means there is no state to show, and the caller gets None instead of
            // a dictionary of default values.
            if (!s.Inspect(name, c)) return py::none();
            py::dict d;
            d["text"] = Text(c.text);
            d["value"] = c.value;
            d["visible"] = c.visible;
            d["enabled"] = c.enabled;
            d["locked"] = c.locked;
            return d;
          },
          py::arg("name"))
      .def("times",
           [](Session& s) -> py::object {
             std::vector<double> t = s.CurrentTimes();
             // No times is reported as None, which a caller can tell apart from an array.
             if (t.empty()) return py::none();
             return ToArray(t);
           })
      .def("facts",
           [](Session& s) {
             py::dict d;
             // The dictionary keeps the order in which the facts arrive; if a key came twice, the
             // later value would replace the earlier one.
             for (const auto& [key, value] : s.CurrentFacts()) d[Text(key)] = Text(value);
             return d;
           })
      .def(
          "check_import",
          [](Session& s, const std::string& path) {
            // Kept outside the block for the same reason as the outcomes of run_scripts: the check
            // runs without the lock, the dictionary is filled with it.
            Session::ImportCheck c;
            {
              py::gil_scoped_release release;
              c = s.CheckImport(path);
            }
            py::dict d;
            d["read_points"] = c.readPoints;
            d["kept_points"] = c.keptPoints;
            d["keep_every"] = c.keepEvery;
            // The check's error text is handed back as an entry beside the counts, so the caller
            // has to look at it.
            d["error"] = Text(c.error);
            return d;
          },
          py::arg("path"))
      .def("curve_records",
           [](Session& s) {
             py::list out;
             // Name and values are copied for each record, so the list does not follow later
             // changes in the session.
             for (const zorvan::CurveRecord& r : s.St().curves.curves)
               out.append(py::make_tuple(Text(r.name), ToArray(r.e), ToArray(r.i)));
             return out;
           })
      .def("experiment", &ExperimentDict)
      .def("fit_summary", &FitSummary)
      .def_property(
          "sweep_points", [](Session& s) { return zorvan::AsInt(s.St().ps.SweepPoints); },
          [](Session& s, int n) { s.St().ps.SweepPoints = n; })
      .def_property_readonly("estimated_error",
                             [](Session& s) -> py::object {
                               const zorvan::Num& e = s.St().ps.EstimatedError;
                               // The set flag decides, not the value, so an estimate of exactly 0
                               // is returned as 0.0 and only the empty state gives None.
                               return e.set ? py::object(py::float_(e.v)) : py::none();
                             })
      .def("profile_source", [](Session& s) { return s.St().profiles; })
      .def_property_readonly("messages", [](Session& s) { return Lines(s.Platform().messages); })
      .def_property_readonly("window", [](Session& s) { return Lines(s.Platform().window); })
      .def_property_readonly("stdout", [](Session& s) { return Text(s.Platform().Out()); })
      .def_property_readonly("stderr", [](Session& s) { return Text(s.Platform().Err()); });
}
