// Shared test helpers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zorvan::testing {

// Relative closeness with an absolute floor for values near zero; NaN never
// passes.
inline ::testing::AssertionResult IsClose(double actual, double expected, double relTol,
                                          double absTol = 0.0) {
  if (std::isnan(actual) || std::isnan(expected))
    return ::testing::AssertionFailure() << "NaN: actual " << actual << ", expected " << expected;
  double diff = std::fabs(actual - expected);
  double allowed = std::max(absTol, relTol * std::fabs(expected));
  if (diff <= allowed) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "actual " << actual << ", expected " << expected << ", difference " << diff << " > allowed "
         << allowed << " (relative " << (expected != 0 ? diff / std::fabs(expected) : diff) << ")";
}

}  // namespace zorvan::testing

#define EXPECT_CLOSE(actual, expected, relTol) \
  EXPECT_TRUE(::zorvan::testing::IsClose((actual), (expected), (relTol)))
#define EXPECT_CLOSE_ABS(actual, expected, relTol, absTol) \
  EXPECT_TRUE(::zorvan::testing::IsClose((actual), (expected), (relTol), (absTol)))
