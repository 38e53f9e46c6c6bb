// A platform that records everything the core asks of it, for tests.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "app/platform.h"

namespace zorvan {

// One recorded call. The arguments go into a to d in the order the method takes them, and those a
// call does not have stay 0: Point(2, 3) is kept as a = 2, b = 3, c = d = 0.
struct CanvasOp {
  std::string op;  // "Erase", "SetWindow", "SetDashed", "Line", "Rect", "Point", "Text"
  double a = 0, b = 0, c = 0, d = 0;
  std::string text{};
};

// The calls stay in the order they were made, and Erase is appended like the rest instead of
// emptying ops, so the current picture is what follows the last Erase entry.
class RecordingCanvas : public Canvas {
 public:
  std::vector<CanvasOp> ops;
  void Erase() override { ops.push_back({"Erase"}); }
  void SetWindow(double l, double t, double r, double b) override {
    ops.push_back({"SetWindow", l, t, r, b});
  }
  void SetDashed(bool on) override { ops.push_back({"SetDashed", on ? 1.0 : 0.0}); }
  void Line(double x1, double y1, double x2, double y2) override { ops.push_back({"Line", x1, y1, x2, y2}); }
  void Rect(double x1, double y1, double x2, double y2) override { ops.push_back({"Rect", x1, y1, x2, y2}); }
  void Point(double x, double y) override { ops.push_back({"Point", x, y}); }
  void Text(double x, double y, const std::string& s) override { ops.push_back({"Text", x, y, 0, 0, s}); }
};

// Calls are noted in the public fields, and answers come from fields a test sets beforehand, so
// nothing here waits for a user.
class RecordingPlatform : public Platform {
 public:
  std::vector<std::string> messages;
  std::vector<std::string> results;  // lines printed into the results window
  std::vector<std::string> cleared;  // the lines the last ClearResults erased
  std::vector<std::string> shown, hidden;
  std::vector<bool> waitCursor;
  // Open and save dialogs draw from this one queue, so answers must be queued in the order the
  // dialogs appear. A nullopt entry is a cancelled dialog.
  std::deque<std::optional<std::string>> fileAnswers;  // next answers of the file dialog
  std::vector<std::string> fileFilters;
  int clears = 0;
  int reviews = 0;            // import previews shown
  bool cancelReview = false;  // the next previews are cancelled
  int copies = 0, prints = 0;
  // Both clocks stand still until a test changes these values.
  double clockMidnight = 0, clockMonotonic = 0;
  RecordingCanvas canvas;

  void ShowMessage(const std::string& t) override { messages.push_back(t); }
  std::optional<std::string> OpenFileName(const std::string& f) override { return NextFile(f); }
  std::optional<std::string> SaveFileName(const std::string& f) override { return NextFile(f); }
  bool ReviewImport(std::string_view, ImportOptions&) override {
    ++reviews;
    return !cancelReview;
  }
  void ResultLine(const std::string& l) override { results.push_back(l); }
  void ClearResults() override {
    ++clears;
    // A moved-from vector has no guaranteed content, hence the clear below. A second ClearResults
    // in a row leaves `cleared` empty too.
    cleared = std::move(results);
    results.clear();
  }
  void RestoreResults() override { results = cleared; }
  void ShowWindow(const std::string& f) override { shown.push_back(f); }
  void HideWindow(const std::string& f) override { hidden.push_back(f); }
  void WaitCursor(bool on) override { waitCursor.push_back(on); }
  double SecondsSinceMidnight() override { return clockMidnight; }
  double MonotonicSeconds() override { return clockMonotonic; }
  Canvas& PlotCanvas() override { return canvas; }
  void CopyPlot() override { ++copies; }
  void PrintPlot() override { ++prints; }

 private:
  // Notes the filter even when no answer is queued; an empty queue counts as a cancelled dialog.
  std::optional<std::string> NextFile(const std::string& filter) {
    fileFilters.push_back(filter);
    if (fileAnswers.empty()) return std::nullopt;
    auto a = fileAnswers.front();
    fileAnswers.pop_front();
    return a;
  }
};

}  // namespace zorvan
