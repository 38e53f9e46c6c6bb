/*
 * Keeps curve records in the order they were added and finds them by id, by bound slot or by
 * position. Add hands out ids from a rising counter, so an id stays with its record while
 * positions shift after a removal. Lookups return pointers into the vector, which a later Add or
 * Remove can invalidate.
 */
#include "params/curve_records.h"

#include <algorithm>

namespace zorvan {

namespace {

struct OriginName {
  CurveOriginKind kind;
  const char* name;
};
constexpr OriginName kOriginNames[] = {
    {CurveOriginKind::Simulation, "simulation"}, {CurveOriginKind::File, "file"},
    {CurveOriginKind::Transform, "transform"},   {CurveOriginKind::Fit, "fit"},
    {CurveOriginKind::Residuals, "residuals"},   {CurveOriginKind::Component, "component"},
    {CurveOriginKind::Unknown, "unknown"},
};

}  // namespace

const char* CurveOriginName(CurveOriginKind k) {
  for (const OriginName& o : kOriginNames)
    if (o.kind == k) return o.name;
  return "unknown";
}

CurveOriginKind CurveOriginFromName(const std::string& name) {
  for (const OriginName& o : kOriginNames)
    if (name == o.name) return o.kind;
  return CurveOriginKind::Unknown;
}

CurveRecord* CurveList::Find(int id) {
  for (CurveRecord& r : curves)
    if (r.id == id) return &r;
  return nullptr;
}

const CurveRecord* CurveList::Find(int id) const {
  for (const CurveRecord& r : curves)
    if (r.id == id) return &r;
  return nullptr;
}

CurveRecord* CurveList::BoundTo(int slot) {
  // Slot 0 marks a record on its own, so without this check BoundTo(0) would return the first such
  // record.
  if (slot < 1) return nullptr;
  for (CurveRecord& r : curves)
    if (r.slot == slot) return &r;
  return nullptr;
}

int CurveList::Add(CurveRecord r) {
  r.id = nextId++;
  curves.push_back(std::move(r));
  return curves.back().id;
}

bool CurveList::Remove(int id) {
  const auto it =
      std::find_if(curves.begin(), curves.end(), [id](const CurveRecord& r) { return r.id == id; });
  if (it == curves.end()) return false;
  curves.erase(it);
  if (target == id) target = 0;
  if (current == id) current = 0;
  return true;
}

CurveRecord* CurveList::At(int position) {
  if (position < 1 || position > static_cast<int>(curves.size())) return nullptr;
  return &curves[static_cast<size_t>(position - 1)];
}

int CurveList::PositionOf(int id) const {
  for (size_t k = 0; k < curves.size(); ++k)
    if (curves[k].id == id) return static_cast<int>(k) + 1;
  return 0;
}

void LimitCurveList(CurveList& list, size_t limit) {
  // The first pass removes hidden records only, the second any but the target. After a removal k
  // stays put, since the next record has moved into its place. A target survives even a limit of
  // 0, leaving one record.
  for (bool hiddenFirst : {true, false}) {
    for (size_t k = 0; k < list.curves.size() && list.curves.size() > limit;) {
      const CurveRecord& r = list.curves[k];
      if (r.id != list.target && (!hiddenFirst || !r.visible))
        list.Remove(r.id);
      else
        ++k;
    }
  }
}

}  // namespace zorvan
