// Curves of their own: every curve the plot can show, each with its own
// potentials (and times where known), its name, where it came from and the
// quantity it holds. The classic curve slots (curve_store.h) stay what the
// commands compute on; the list keeps what they held after each of them,
// so curves written on other potentials are still there to be drawn.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zorvan {

enum class CurveOriginKind { Simulation, File, Transform, Fit, Residuals, Component, Unknown };

// The name of an origin kind as sessions write it, and back (Unknown for any
// other text).
const char* CurveOriginName(CurveOriginKind k);
CurveOriginKind CurveOriginFromName(const std::string& name);

struct CurveOrigin {
  CurveOriginKind kind = CurveOriginKind::Unknown;
  // The file's path; for a transform, the name of the curve it was made from.
  std::string source;
  // What is known of the experiment: for a simulation its settings (the
  // parameter file's text), for a file the facts its header states
  // ("format", "scan rate /V/s", ...).
  std::string experiment;
  std::vector<std::pair<std::string, std::string>> facts;
  bool operator==(const CurveOrigin&) const = default;
};

struct CurveRecord {
  int id = 0;  // unique within its list, from 1
  std::string name;
  CurveOrigin origin;
  std::string quantity;         // "current I", "surface concentration C", ...
  bool measured = false;        // drawn as markers
  double scale = 1.0;           // product of the Y scalings applied
  double eScale = 1.0;          // product of the X scalings applied
  std::string transform;        // "", "integral", "derivative of semi-integral", ...
  std::vector<double> e, i, t;  // V, quantity, s; t empty where the times are not known
  bool visible = true;
  // The classic slot (1..5) whose points this record holds while they stay
  // on the stored potentials; 0: the record is on its own.
  int slot = 0;
  bool operator==(const CurveRecord&) const = default;
};

struct CurveList {
  std::vector<CurveRecord> curves;  // in the order they were made
  int nextId = 1;
  int target = 0;   // the fit target's id; 0: the data in slot 1
  int current = 0;  // the curve the axis label describes; 0: none
  // Bit s set: the record of slot s was removed, and the slot's points are
  // not listed again until a command writes a new curve there.
  unsigned dismissed = 0;

  CurveRecord* Find(int id);
  const CurveRecord* Find(int id) const;
  CurveRecord* BoundTo(int slot);
  // Appends the record with the next id; returns the id.
  int Add(CurveRecord r);
  // Removes the record; the target and current marks go with it.
  bool Remove(int id);
  // The record at a position of the list, from 1 (nullptr outside).
  CurveRecord* At(int position);
  int PositionOf(int id) const;  // from 1; 0 when absent
  bool operator==(const CurveList&) const = default;
};

// Keeps at most `limit` records: the oldest ones go first, hidden ones
// before shown ones, never the fit target.
void LimitCurveList(CurveList& list, size_t limit);

}  // namespace zorvan
