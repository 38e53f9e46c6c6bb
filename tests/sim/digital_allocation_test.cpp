// The digital engine allocates only while it sets up a run: a run of 800
// points makes exactly as many heap allocations as a run of 50, in every
// accuracy setting. Counted by
// replacing the global operator new of this test executable (a plain counter
// in front of malloc); builds with a sanitizer keep their own allocator and
// skip the test.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "digital_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZORVAN_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define ZORVAN_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef ZORVAN_COUNT_ALLOCATIONS
#define ZORVAN_COUNT_ALLOCATIONS 1
#endif

#if ZORVAN_COUNT_ALLOCATIONS
namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace zorvan {
namespace {

using digital_test::DefaultParameters;
using digital_test::DigitalRun;
using digital_test::SetProgram;

#if ZORVAN_COUNT_ALLOCATIONS
long AllocationsOfRun(ParameterSet ps, int points, double ru) {
  auto run = std::make_unique<DigitalRun>();
  ps.EStep = 0.6 / (points - 1);
  run->ps = ps;
  SetProgram(run->ps, run->eData, 0.5);
  EXPECT_EQ(run->NData(), points);
  const long before = allocations.load();
  DigitalSimulate(run->ps, ru, run->eData, *run->work);  // a run-time error fails the test
  return allocations.load() - before;
}
#endif

TEST(DigitalAllocation, NothingAllocatesPerPointOrSubStep) {
#if ZORVAN_COUNT_ALLOCATIONS
  struct Case {
    int mech, tech, electrode;
    double ru;
    double kf =
        10;  // first homogeneous rate constant; 1e6 sends the cross reaction through its iterative solve
  };
  for (const Case& c : {Case{1, 1, 1, 0}, Case{1, 1, 4, 0}, Case{1, 1, 4, 100}, Case{13, 4, 1, 0},
                        Case{16, 5, 2, 100}, Case{16, 2, 1, 0, 1e6}, Case{17, 3, 5, 0}, Case{8, 2, 1, 10}}) {
    for (int accuracy : {0, 1, 2}) {  // classic, fine, very fine
      ParameterSet ps = DefaultParameters(c.mech, c.tech, c.electrode);
      ps.ForwardRate[1] = c.kf;
      if (c.mech == 16) ps.CInit[3] = 1e-3;
      if (c.electrode == 4) {  // a small disc: the two-dimensional grid of the finer settings
        ps.Radius = 1e-3;
        ps.Area = kPi * 1e-6;
      }
      ps.Accuracy = accuracy;
      const long few = AllocationsOfRun(ps, 50, c.ru);
      const long many = AllocationsOfRun(ps, 800, c.ru);
      EXPECT_GT(few, 0);
      EXPECT_EQ(many, few) << "mechanism " << c.mech << ", technique " << c.tech << ", accuracy " << accuracy;
    }
  }
#else
  GTEST_SKIP() << "the sanitizer's allocator is in use";
#endif
}

}  // namespace
}  // namespace zorvan
