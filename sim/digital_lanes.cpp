// The digital engine's runs side by side. A pass holds the lanes' node
// concentrations interleaved, two lanes to a register, and takes each
// implicit step of all of them together with the box coefficients they
// share; the electrode kinetics and the surface operator of every lane are
// its own, formed by the engine's own routines once for every potential the
// program visits (a cycle's way back repeats the potentials of its way out).
#include "sim/digital_lanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "sim/digital_engine_run.h"
#include "sim/disc_engine.h"
#include "sim/potential_program.h"

namespace zorvan {

namespace {

using namespace digital;

// Two lanes in one register; every operation on it is the scalar operation
// on each lane.
using Pair = double __attribute__((vector_size(16)));

inline Pair Both(double x) { return Pair{x, x}; }

struct LaneRun {
  DigitalLane* lane = nullptr;
  Run g;
  bool failed = false;
  int passLanes = 0;
};

template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameSystem(const BlockSystem& a, const BlockSystem& b) {
  return a.boxes == b.boxes && a.last == b.last && SameBits(a.lower, b.lower) && SameBits(a.upper, b.upper) &&
         SameBits(a.inverse, b.inverse) && std::memcmp(&a.surface, &b.surface, sizeof a.surface) == 0;
}

// What the runs of one pass share: the program, the grid and the box
// systems of every step length.
bool SamePass(const LaneRun& a, const LaneRun& b) {
  const Run &x = a.g, &y = b.g;
  if (x.technique != y.technique || x.last != y.last || x.nHet != y.nHet || x.nData != y.nData ||
      x.sweepPoints != y.sweepPoints || x.twoCycles != y.twoCycles || x.subSteps != y.subSteps ||
      x.stepParts != y.stepParts || x.pulseParts != y.pulseParts || x.boxes != y.boxes ||
      !SameBits(x.eStart, y.eStart) || !SameBits(x.ePulse, y.ePulse) || x.part.used != y.part.used ||
      !SameSystem(x.full.sys, y.full.sys) || (x.part.used && !SameSystem(x.part.sys, y.part.sys)))
    return false;
  const auto& e = *a.lane->eData;
  const auto& f = *b.lane->eData;
  return std::memcmp(&e.d[1], &f.d[1], static_cast<size_t>(x.nData) * sizeof(double)) == 0;
}

// The run's grid as the engine describes it at its end.
void Describe(const Run& g, DigitalRunInfo& info) {
  info.boxes = g.boxes;
  info.subSteps = g.subSteps;
  info.solves = g.solves;
  info.retaken = g.retaken;
  info.reductions = g.reductions;
  info.dx = g.dx;
  info.dt = g.dt;
  info.cmax = g.cmax;
  info.dm = g.dm;
  info.volume = g.volume;
  info.conc = g.conc;
}

// S species, P registers of two lanes each (the runs' count is 2P - 1 or
// 2P).
template <int S, int P>
class Pass {
 public:
  explicit Pass(std::vector<LaneRun*>& runs)
      : runs_(runs),
        L_(static_cast<int>(runs.size())),
        g0_(runs[0]->g),
        n_(g0_.boxes),
        c_(Size()),
        f_(Size()),
        kinetics_(static_cast<size_t>(L_)),
        current_(static_cast<size_t>(L_)),
        before_(static_cast<size_t>(L_)) {
    for (int l = 0; l < L_; ++l)
      kinetics_[static_cast<size_t>(l)] = runs_[static_cast<size_t>(l)]->g.kinetics;
    Broadcast(g0_.full.sys, coefficients_[0]);
    if (g0_.part.used) Broadcast(g0_.part.sys, coefficients_[1]);
    const size_t expected = static_cast<size_t>(g0_.nData) + 2;
    ops_.resize(expected * S * S * static_cast<size_t>(P));
    kf_.resize(expected * static_cast<size_t>(L_));
    kb_.resize(expected * static_cast<size_t>(L_));
    LoadConcentrations();
  }

  // The data-point loop of the engine; false when cancelled.
  bool Run(const RunControl& control) {
    const Table<double, 0, kMaxPoints>& eData = *runs_[0]->lane->eData;
    const int K = g0_.subSteps;
    const TechniqueInfo& technique = *g0_.technique;
    for (int p = 1; p <= g0_.nData; ++p) {
      const double e0 = eData(p);
      if (technique.newDropEachPoint) LoadInitial();
      const double pulseHeight = IsReverseSweep(p, g0_.sweepPoints, g0_.twoCycles) ? -g0_.ePulse : g0_.ePulse;
      for (auto& c : current_) c = SpeciesVector{};
      for (auto& c : before_) c = SpeciesVector{};
      for (int k = 1; k <= K; ++k) {
        const auto [e, pulse] =
            PulseSubStep(technique.sampling, k, K, e0, g0_.eStart, g0_.ePulse, pulseHeight);
        SubStep(e, pulse, k == K);
        if (k == K - 1) before_ = current_;
      }
      Store(p);
      if (control.Cancelled()) return false;
    }
    SaveConcentrations();
    return true;
  }

 private:
  size_t Size() const { return static_cast<size_t>(n_ + 2) * S * static_cast<size_t>(P); }
  size_t At(int j, int s) const { return (static_cast<size_t>(j) * S + static_cast<size_t>(s)) * P; }
  // The lane of pair p, half h: an odd count's last register repeats the
  // last lane.
  int LaneOf(int p, int h) const { return std::min(2 * p + h, L_ - 1); }
  LaneRun& Lane(int l) { return *runs_[static_cast<size_t>(l)]; }

  void LoadConcentrations() {
    for (int j = 0; j <= n_ + 1; ++j)
      for (int s = 0; s < S; ++s)
        for (int p = 0; p < P; ++p)
          for (int h = 0; h < 2; ++h) c_[At(j, s) + p][h] = Lane(LaneOf(p, h)).g.conc[j][s];
  }
  void LoadInitial() {
    for (int j = 0; j <= n_ + 1; ++j)
      for (int s = 0; s < S; ++s)
        for (int p = 0; p < P; ++p)
          for (int h = 0; h < 2; ++h) c_[At(j, s) + p][h] = Lane(LaneOf(p, h)).g.c0[s];
  }
  void SaveConcentrations() {
    for (int l = 0; l < L_; ++l)
      for (int j = 0; j <= n_ + 1; ++j)
        for (int s = 0; s < S; ++s) Lane(l).g.conc[j][s] = c_[At(j, s) + l / 2][l % 2];
  }
  double Value(int j, int s, int l) const { return c_[At(j, s) + l / 2][l % 2]; }

  // The surface relations and the surface operator of every lane at
  // potential e for the step set: formed by the engine's routines the first
  // time, kept for every later visit. Slot k holds op(s, t) lane by lane at
  // Op(k) and the rate constants of lane l at k * L + l.
  const Pair* Op(size_t slot) const { return &ops_[slot * S * S * static_cast<size_t>(P)]; }
  size_t SlotAt(double e, bool pulse) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &e, sizeof bits);
    Index& index = index_[pulse ? 1 : 0];
    if (2 * (index.used + 1) > index.keys.size()) Grow(index);
    const size_t mask = index.keys.size() - 1;
    size_t at = static_cast<size_t>((bits ^ (bits >> 29)) * 0x9E3779B97F4A7C15ULL >> 20) & mask;
    for (; index.slots[at] >= 0; at = (at + 1) & mask)
      if (index.keys[at] == bits) return static_cast<size_t>(index.slots[at]);
    const size_t slot = slotCount_++;
    index.keys[at] = bits;
    index.slots[at] = static_cast<long>(slot);
    ++index.used;
    if (slotCount_ * static_cast<size_t>(L_) > kf_.size()) {
      const size_t slots = 2 * slotCount_ + 16;
      ops_.resize(slots * S * S * static_cast<size_t>(P));
      kf_.resize(slots * static_cast<size_t>(L_));
      kb_.resize(slots * static_cast<size_t>(L_));
    }
    Pair* ops = &ops_[slot * S * S * static_cast<size_t>(P)];
    for (int l = 0; l < L_; ++l) {
      LaneRun& r = Lane(l);
      Kinetics& k = kinetics_[static_cast<size_t>(l)];
      SmallMatrix op{};
      if (!r.failed) {
        try {
          SetKinetics(r.g, e, k);
          const BlockSystem& sys = pulse ? r.g.part.sys : r.g.full.sys;
          if (SurfaceOperator(sys, k.matrix, op) != MatrixStatus::kRegular) r.failed = true;
        } catch (const RuntimeError&) {
          r.failed = true;
        }
      }
      kf_[slot * L_ + static_cast<size_t>(l)] = k.kf;
      kb_[slot * L_ + static_cast<size_t>(l)] = k.kb;
      for (int s = 0; s < S; ++s)
        for (int t = 0; t < S; ++t) {
          Pair& to = ops[(s * S + t) * P + l / 2];
          to[l % 2] = op[s][t];
          if (l == L_ - 1 && l % 2 == 0) to[1] = op[s][t];
        }
    }
    return slot;
  }

  struct Index {
    std::vector<std::uint64_t> keys;
    std::vector<long> slots;  // -1: free
    size_t used = 0;
  };
  static void Grow(Index& index) {
    const size_t size = index.keys.empty() ? 1024 : 2 * index.keys.size();
    std::vector<std::uint64_t> keys = std::move(index.keys);
    std::vector<long> slots = std::move(index.slots);
    index.keys.assign(size, 0);
    index.slots.assign(size, -1);
    const size_t mask = size - 1;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (slots[i] < 0) continue;
      const std::uint64_t bits = keys[i];
      size_t at = static_cast<size_t>((bits ^ (bits >> 29)) * 0x9E3779B97F4A7C15ULL >> 20) & mask;
      while (index.slots[at] >= 0) at = (at + 1) & mask;
      index.keys[at] = bits;
      index.slots[at] = slots[i];
    }
  }

  // One sub-step of every lane (SubStep of the engine for the classic
  // setting without ohmic drop and second-order chemistry).
  // last: the point's last sub-step, whose last part checks the nodes.
  void SubStep(double e, bool pulse, bool last) {
    const std::vector<Pair>& set = coefficients_[pulse ? 1 : 0];
    const int parts = pulse ? g0_.pulseParts : g0_.stepParts;
    const size_t slot = SlotAt(e, pulse);
    for (int i = 0; i < parts; ++i) {
      Reduce(set);
      Surface(Op(slot));
      if (last && i == parts - 1)
        Back<true>(set);
      else
        Back<false>(set);
      ++solves_;
    }
    for (int l = 0; l < L_; ++l) {
      LaneRun& r = Lane(l);
      if (r.failed) continue;
      SpeciesVector c0{};
      for (int s = 0; s < S; ++s) c0[s] = Value(0, s, l);
      bool finite = true;
      for (int s = 0; s < S; ++s) finite = finite && std::isfinite(c0[s]);
      if (!finite) {
        r.failed = true;
        continue;
      }
      Kinetics& k = kinetics_[static_cast<size_t>(l)];
      k.kf = kf_[slot * L_ + static_cast<size_t>(l)];
      k.kb = kb_[slot * L_ + static_cast<size_t>(l)];
      try {
        Currents(r.g, k, c0, current_[static_cast<size_t>(l)]);
      } catch (const RuntimeError&) {
        r.failed = true;
      }
    }
  }

  // The box coefficients of a system, each in both halves of a register:
  // per box j, at j * kBox, G_j(s, t) at s * S + t, b(j, s) at S * S + s and
  // a(j, s) at S * S + S + s.
  static constexpr int kBox = S * S + 2 * S;
  static void Broadcast(const BlockSystem& sys, std::vector<Pair>& to) {
    const int n = sys.boxes;
    to.assign(static_cast<size_t>(n + 2) * kBox, Pair{});
    for (int j = 1; j <= n; ++j) {
      Pair* box = &to[static_cast<size_t>(j) * kBox];
      for (int s = 0; s < S; ++s) {
        for (int t = 0; t < S; ++t) box[s * S + t] = Both(sys.inverse[j][s][t]);
        box[S * S + s] = Both(sys.upper[j][s]);
        box[S * S + S + s] = Both(sys.lower[j][s]);
      }
    }
  }

  // Node j's concentrations (rhs) start at row j * S * P: species s of
  // pair p at s * P + p.
  //   F_N = C_N + b_N o C_(N+1),  F_j = C_j + b_j o (G_(j+1) F_(j+1)).
  void Reduce(const std::vector<Pair>& coefficients) {
    const int n = n_;
    if (n < 1) return;
    const size_t row = static_cast<size_t>(S) * static_cast<size_t>(P);
    const Pair* __restrict c = c_.data();
    Pair* __restrict f = f_.data();
    const Pair* __restrict k = coefficients.data();
    {
      const Pair* box = k + static_cast<size_t>(n) * kBox;
#pragma GCC unroll 4
      for (int s = 0; s < S; ++s)
#pragma GCC unroll 4
        for (int p = 0; p < P; ++p)
          f[n * row + s * P + p] = c[n * row + s * P + p] + box[S * S + s] * c[(n + 1) * row + s * P + p];
    }
    for (int j = n - 1; j >= 1; --j) {
      const Pair* g = k + static_cast<size_t>(j + 1) * kBox;  // G_(j+1)
      const Pair* b = k + static_cast<size_t>(j) * kBox + S * S;
      const Pair* next = f + (j + 1) * row;
      Pair* here = f + j * row;
      const Pair* old = c + j * row;
#pragma GCC unroll 4
      for (int p = 0; p < P; ++p) {
        Pair v[S];
#pragma GCC unroll 4
        for (int t = 0; t < S; ++t) v[t] = next[t * P + p];
#pragma GCC unroll 4
        for (int s = 0; s < S; ++s) {
          Pair sum = Both(0.0);
#pragma GCC unroll 4
          for (int t = 0; t < S; ++t) sum += g[s * S + t] * v[t];
          here[s * P + p] = old[s * P + p] + b[s] * sum;
        }
      }
    }
  }

  // C_0 = op F_1, each lane with its own operator.
  void Surface(const Pair* __restrict op) {
    const Pair* __restrict f = f_.data() + static_cast<size_t>(S) * static_cast<size_t>(P);
    Pair* __restrict c = c_.data();
#pragma GCC unroll 4
    for (int p = 0; p < P; ++p) {
      Pair v[S];
#pragma GCC unroll 4
      for (int t = 0; t < S; ++t) v[t] = f[t * P + p];
#pragma GCC unroll 4
      for (int s = 0; s < S; ++s) {
        Pair sum = Both(0.0);
#pragma GCC unroll 4
        for (int t = 0; t < S; ++t) sum += op[(s * S + t) * P + p] * v[t];
        c[s * P + p] = sum;
      }
    }
  }

  // C_j = G_j (F_j + a_j o C_(j-1)).
  // With Check, none_ tells for each lane whether a node 1 .. N is no
  // number (x - x is 0 for every number and not a number for the rest).
  template <bool Check>
  void Back(const std::vector<Pair>& coefficients) {
    Pair none[P];
#pragma GCC unroll 4
    for (int q = 0; q < P; ++q) none[q] = Both(0.0);
    const size_t row = static_cast<size_t>(S) * static_cast<size_t>(P);
    const Pair* __restrict f = f_.data();
    Pair* __restrict c = c_.data();
    const Pair* __restrict k = coefficients.data();
    for (int j = 1; j <= n_; ++j) {
      const Pair* g = k + static_cast<size_t>(j) * kBox;
      const Pair* a = g + S * S + S;
      const Pair* rhs = f + j * row;
      const Pair* before = c + (j - 1) * row;
      Pair* here = c + j * row;
#pragma GCC unroll 4
      for (int p = 0; p < P; ++p) {
        Pair v[S];
#pragma GCC unroll 4
        for (int s = 0; s < S; ++s) v[s] = rhs[s * P + p] + a[s] * before[s * P + p];
#pragma GCC unroll 4
        for (int s = 0; s < S; ++s) {
          Pair sum = Both(0.0);
#pragma GCC unroll 4
          for (int t = 0; t < S; ++t) sum += g[s * S + t] * v[t];
          here[s * P + p] = sum;
          if constexpr (Check) none[p] += sum - sum;
        }
      }
    }
    if constexpr (Check)
      for (int q = 0; q < P; ++q) none_[q] = none[q];
  }

  // The point is complete: its currents and surface concentrations.
  void Store(int p) {
    const bool difference = g0_.technique->difference;
    // The surface node was checked after every sub-step, the bulk never
    // changes, and the last sub-step's back-substitution checked the boxes.
    for (int l = 0; l < L_; ++l) {
      LaneRun& r = Lane(l);
      if (r.failed) continue;
      bool finite = none_[l / 2][l % 2] == 0.0;
      WorkTables& work = *r.lane->work;
      const SpeciesVector &current = current_[static_cast<size_t>(l)],
                          &before = before_[static_cast<size_t>(l)];
      for (int k = 1; k <= r.g.nHet; ++k) {
        const double i = difference ? current[k] - before[k] : current[k];
        finite = finite && std::isfinite(i);
        work.CurveWork.at(p, k) = i;
      }
      for (int s = 0; s < S; ++s) {
        const double surface = Value(0, s, l) * r.g.cmax;
        finite = finite && std::isfinite(surface);
        work.SurfConc.at(p, s + 1) = surface;
      }
      if (!finite) r.failed = true;
    }
  }

  std::vector<LaneRun*>& runs_;
  const int L_;
  const digital::Run& g0_;
  const int n_;
  std::vector<Pair> c_, f_;
  Pair none_[P] = {};
  std::vector<Pair> coefficients_[2];  // the full step's and a pulse part's
  std::vector<Kinetics> kinetics_;
  std::vector<SpeciesVector> current_, before_;
  Index index_[2];
  size_t slotCount_ = 0;
  std::vector<Pair> ops_;
  std::vector<SpeciesVector> kf_, kb_;
  long solves_ = 0;

 public:
  long Solves() const { return solves_; }
};

template <int S, int P>
bool RunPass(std::vector<LaneRun*>& runs, const RunControl& control) {
  Pass<S, P> pass(runs);
  if (!pass.Run(control)) return false;
  for (LaneRun* r : runs) r->g.solves = pass.Solves();
  return true;
}

constexpr size_t kMaxLanes = 8;

template <int S>
bool ByRegisters(std::vector<LaneRun*>& runs, const RunControl& control) {
  switch ((runs.size() + 1) / 2) {
    case 1:
      return RunPass<S, 1>(runs, control);
    case 2:
      return RunPass<S, 2>(runs, control);
    case 3:
      return RunPass<S, 3>(runs, control);
    default:
      return RunPass<S, 4>(runs, control);
  }
}

// A pass of at most kMaxLanes runs.
bool BySize(std::vector<LaneRun*>& runs, const RunControl& control) {
  switch (runs[0]->g.last) {
    case 1:
      return ByRegisters<2>(runs, control);
    case 2:
      return ByRegisters<3>(runs, control);
    case 3:
      return ByRegisters<4>(runs, control);
    default:
      return false;
  }
}

}  // namespace

bool LanesTake(const ParameterSet& ps, double ru) {
  if (!(ru <= 0.0) || AsInt(ps.Accuracy) != 0) return false;
  const int mechanism = AsInt(ps.Mechanism);
  if (!IsMechanism(mechanism) || Mechanism(mechanism).SecondOrder()) return false;
  return !UsesDiscModel(ps);
}

void DigitalSimulateLanes(std::vector<DigitalLane>& lanes, const RunControl& control) {
  std::vector<std::unique_ptr<LaneRun>> runs;
  for (DigitalLane& lane : lanes) {
    lane.done = false;
    lane.passLanes = 0;
    if (lane.ps == nullptr || lane.eData == nullptr || lane.work == nullptr || !LanesTake(*lane.ps, lane.ru))
      continue;
    auto r = std::make_unique<LaneRun>();
    r->lane = &lane;
    try {
      ReadSelections(r->g, *lane.ps, lane.ru);
      Prepare(r->g, *lane.ps);
    } catch (const RuntimeError&) {
      continue;
    }
    const Run& g = r->g;
    if (g.accuracy != 0 || g.secondOrder || g.cross || g.bdf2 || g.bdf3 || g.ramp || g.keepReduction ||
        !(g.ru <= 0.0) || g.boxes < 1 || g.last < 1 || g.last >= kMaxSpecies || g.nData < 0 ||
        g.nData > kMaxPoints)
      continue;
    runs.push_back(std::move(r));
  }
  // Passes of the runs that share everything but their kinetics and
  // concentrations.
  std::vector<std::vector<LaneRun*>> passes;
  for (const auto& r : runs) {
    bool joined = false;
    for (auto& pass : passes)
      if (SamePass(*pass[0], *r)) {
        pass.push_back(r.get());
        joined = true;
        break;
      }
    if (!joined) passes.push_back({r.get()});
  }
  for (auto& pass : passes) {
    bool finished = true;
    // At most kMaxLanes runs in a pass.
    for (size_t first = 0; finished && first < pass.size(); first += kMaxLanes) {
      std::vector<LaneRun*> part(
          pass.begin() + static_cast<std::ptrdiff_t>(first),
          pass.begin() + static_cast<std::ptrdiff_t>(std::min(pass.size(), first + kMaxLanes)));
      finished = BySize(part, control);
      for (LaneRun* r : part) r->passLanes = static_cast<int>(part.size());
    }
    if (!finished) return;
    for (LaneRun* r : pass) {
      if (r->failed) continue;
      Describe(r->g, r->lane->info);
      r->lane->done = true;
      r->lane->passLanes = r->passLanes;
    }
  }
}

}  // namespace zorvan
