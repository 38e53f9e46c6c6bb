// zorvan._core: the compiled half of the zorvan package. It exposes the
// Session (one program state with its own platform) to the Python half,
// which builds the batch lines of a call; every long-running step releases
// the interpreter's lock, so calls on different sessions run in parallel.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "app/state.h"
#include "python/session.h"

namespace py = pybind11;

namespace {

using zorvan::Curve;
using zorvan::Session;

using InArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

std::vector<double> ToVector(const InArray& a, const char* name) {
  if (a.ndim() != 1) throw py::value_error(std::string(name) + " must be one-dimensional");
  const double* p = a.data();
  return std::vector<double>(p, p + a.size());
}

py::array_t<double> ToArray(const std::vector<double>& v) {
  py::array_t<double> a(static_cast<py::ssize_t>(v.size()));
  if (!v.empty()) std::copy(v.begin(), v.end(), a.mutable_data());
  return a;
}

py::tuple CurveTuple(const Curve& c) { return py::make_tuple(ToArray(c.e), ToArray(c.i)); }

// Text the program wrote: UTF-8, but a line may carry bytes of another
// encoding from a file it read (a column name, say); those become U+FFFD.
py::str Text(const std::string& s) {
  PyObject* o = PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "replace");
  if (!o) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(o);
}

py::list Lines(const std::vector<std::string>& lines) {
  py::list out;
  for (const std::string& line : lines) out.append(Text(line));
  return out;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The program state behind the zorvan functions (use those, not this).";
  m.attr("__version__") = ZORVAN_VERSION;

  m.def(
      "run_scripts",
      [](const std::vector<std::string>& scripts, int threads) {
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

  // The concentration profiles of a session's last digital run, kept apart
  // from the session so that a result keeps them after the session's next
  // call.
  py::class_<zorvan::ProfileSource>(m, "ProfileSource")
      .def_property_readonly("points", &zorvan::ProfileSource::Points)
      .def(
          "at",
          [](zorvan::ProfileSource& source, int point) {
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
            std::vector<double> ev = ToVector(e, "E"), iv = ToVector(i, "I");
            py::gil_scoped_release release;
            s.LoadCurve(ev, iv);
          },
          py::arg("E"), py::arg("I"))
      .def(
          "curve",
          [](Session& s, std::optional<int> slot) {
            return CurveTuple(slot ? s.Slot(*slot) : s.CurrentCurve());
          },
          py::arg("slot") = std::nullopt)
      .def(
          "peaks",
          [](Session& s, int c) {
            const std::vector<zorvan::Peak> peaks = s.Peaks(c);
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
      .def_property(
          "sweep_points", [](Session& s) { return zorvan::AsInt(s.St().ps.SweepPoints); },
          [](Session& s, int n) { s.St().ps.SweepPoints = n; })
      .def_property_readonly("estimated_error",
                             [](Session& s) -> py::object {
                               const zorvan::Num& e = s.St().ps.EstimatedError;
                               return e.set ? py::object(py::float_(e.v)) : py::none();
                             })
      .def("profile_source", [](Session& s) { return s.St().profiles; })
      .def_property_readonly("messages", [](Session& s) { return Lines(s.Platform().messages); })
      .def_property_readonly("window", [](Session& s) { return Lines(s.Platform().window); })
      .def_property_readonly("stdout", [](Session& s) { return Text(s.Platform().Out()); })
      .def_property_readonly("stderr", [](Session& s) { return Text(s.Platform().Err()); });
}
