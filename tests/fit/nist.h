// The NIST StRD nonlinear regression problems (datasets in
// tests/data/nist/): reading a problem, its model function, and fitting it
// with the Marquardt core the way the Auto Fit driver does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fit/marquardt.h"

namespace zorvan::testing {

// Parses NIST reference datasets, pairs each with a model function, and runs them through the
// Marquardt fit so that tests can compare estimates with certified values. A NistCase, looked up
// by name in the table, tells NistFit which dataset to read and which function to evaluate. The
// NistFit constructor loads the data, wires the function into the model callbacks and fills the
// run with start values, bounds and variance, so Run needs nothing more. CorrectDigits then scores
// an estimate against its certified value. Vectors read from the dataset count from 0, while
// parameters and points on the fit side count from 1.
struct NistProblem {
  std::vector<double> x, y;
  std::vector<double> start1, start2, certified, certifiedSd;
  double certifiedRss = 0.0;
};

// Reads a NIST StRD nonlinear regression file: the "bK = start1 start2
// certified sd" lines, the residual sum of squares and the "y x" data pairs.
inline NistProblem ReadNist(const std::string& name) {
  NistProblem p;
  std::ifstream in(std::string(ZORVAN_TEST_DATA) + "/nist/" + name + ".dat");
  // This check does not stop the function: if the file cannot be opened, the test is marked failed
  // and an empty problem is returned.
  EXPECT_TRUE(in) << name;
  std::string line;
  bool data = false;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string first;
    s >> first;
    // Once the data section has begun, every line is tried as a pair of numbers, and blank or
    // unparsable lines are skipped. The response y comes first in the file, so it is read before
    // x.
    if (data) {
      double y = 0, x = 0;
      std::istringstream d(line);
      if (d >> y >> x) {
        p.y.push_back(y);
        p.x.push_back(x);
      }
      continue;
    }
    if (first == "Data:") {
      std::string a, b;
      s >> a >> b;
      // The marker counts only when the words after it are y and x. Any other line starting with
      // "Data:" leaves the flag false, so header text is not taken for data.
      data = a == "y" && b == "x";
    } else if (first.size() >= 2 && first[0] == 'b' && std::isdigit(static_cast<unsigned char>(first[1]))) {
      std::string eq;
      double s1 = 0, s2 = 0, c = 0, sd = 0;
      // Values are stored only if all four numbers parse, so the four vectors stay the same
      // length. The number after b is not used: the order of the lines decides the index, so b1
      // must come first to land at position 0.
      if (s >> eq >> s1 >> s2 >> c >> sd) {
        p.start1.push_back(s1);
        p.start2.push_back(s2);
        p.certified.push_back(c);
        p.certifiedSd.push_back(sd);
      }
    } else if (line.find("Residual Sum of Squares:") != std::string::npos) {
      p.certifiedRss = std::stod(line.substr(line.find(':') + 1));
    }
  }
  return p;
}

using NistFunction = std::function<double(const FitVector& b, double x)>;

// The name serves twice, as the lookup key and as the stem of the dataset's file name, so it must
// match the file exactly.
struct NistCase {
  const char* name;
  NistFunction f;
};

// Parameters are indexed from 1, as in the NIST formulas, so element 0 of the vector is not used
// here.
inline double ThreeExponentials(const FitVector& b, double x) {
  return b[1] * Exp(-b[2] * x) + b[3] * Exp(-b[4] * x) + b[5] * Exp(-b[6] * x);
}
inline double TwoGaussians(const FitVector& b, double x) {
  // At its own centre each Gaussian's u or v is 0, so it contributes its full height, b[3] or
  // b[6], on top of the decaying exponential.
  const double u = Div(x - b[4], b[5]), v = Div(x - b[7], b[8]);
  return b[1] * Exp(-b[2] * x) + b[3] * Exp(-u * u) + b[6] * Exp(-v * v);
}
inline double CubicOverCubic(const FitVector& b, double x) {
  return Div(b[1] + b[2] * x + b[3] * x * x + b[4] * x * x * x,
             1 + b[5] * x + b[6] * x * x + b[7] * x * x * x);
}

// The problems with one x, by level of difficulty as NIST rates them.
inline const std::vector<NistCase>& NistCases() {
  // Built on the first call and kept until the program ends, so references to its entries stay
  // valid.
  static const std::vector<NistCase> cases = {
      // lower
      {"Misra1a", [](const FitVector& b, double x) { return b[1] * (1 - Exp(-b[2] * x)); }},
      {"Chwirut2", [](const FitVector& b, double x) { return Div(Exp(-b[1] * x), b[2] + b[3] * x); }},
      {"Chwirut1", [](const FitVector& b, double x) { return Div(Exp(-b[1] * x), b[2] + b[3] * x); }},
      {"Lanczos3", ThreeExponentials},
      {"Gauss1", TwoGaussians},
      {"Gauss2", TwoGaussians},
      {"DanWood", [](const FitVector& b, double x) { return b[1] * std::pow(x, b[2]); }},
      {"Misra1b",
       [](const FitVector& b, double x) {
         const double u = 1 + b[2] * x / 2;
         return b[1] * (1 - Div(1.0, u * u));
       }},
      // average
      {"Kirby2", [](const FitVector& b,
                    double x) { return Div(b[1] + b[2] * x + b[3] * x * x, 1 + b[4] * x + b[5] * x * x); }},
      {"Hahn1", CubicOverCubic},
      {"MGH17",
       [](const FitVector& b, double x) { return b[1] + b[2] * Exp(-x * b[4]) + b[3] * Exp(-x * b[5]); }},
      {"Lanczos1", ThreeExponentials},
      {"Lanczos2", ThreeExponentials},
      {"Gauss3", TwoGaussians},
      {"Misra1c", [](const FitVector& b, double x) { return b[1] * (1 - Div(1.0, Sqrt(1 + 2 * b[2] * x))); }},
      {"Misra1d", [](const FitVector& b, double x) { return Div(b[1] * b[2] * x, 1 + b[2] * x); }},
      {"Roszman1",
       [](const FitVector& b, double x) {
         return b[1] - b[2] * x - std::atan(Div(b[3], x - b[4])) / std::numbers::pi;
       }},
      {"ENSO",
       [](const FitVector& b, double x) {
         // The first cosine and sine pair has a fixed period of 12 in x, while b[4] and b[7] are
         // themselves fitted periods. Each period comes before its two amplitudes in the parameter
         // order.
         const double w = 2 * std::numbers::pi * x;
         return b[1] + b[2] * std::cos(w / 12) + b[3] * std::sin(w / 12) + b[5] * std::cos(Div(w, b[4])) +
                b[6] * std::sin(Div(w, b[4])) + b[8] * std::cos(Div(w, b[7])) + b[9] * std::sin(Div(w, b[7]));
       }},
      // higher
      {"MGH09",
       [](const FitVector& b, double x) { return Div(b[1] * (x * x + x * b[2]), x * x + x * b[3] + b[4]); }},
      {"Thurber", CubicOverCubic},
      {"BoxBOD", [](const FitVector& b, double x) { return b[1] * (1 - Exp(-b[2] * x)); }},
      {"Rat42", [](const FitVector& b, double x) { return Div(b[1], 1 + Exp(b[2] - b[3] * x)); }},
      {"MGH10", [](const FitVector& b, double x) { return b[1] * Exp(Div(b[2], x + b[3])); }},
      {"Eckerle4",
       [](const FitVector& b, double x) {
         const double z = Div(x - b[3], b[2]);
         return Div(b[1], b[2]) * Exp(-0.5 * z * z);
       }},
      {"Rat43", [](const FitVector& b,
                   double x) { return Div(b[1], std::pow(1 + Exp(b[2] - b[3] * x), Div(1.0, b[4]))); }},
      {"Bennett5", [](const FitVector& b, double x) { return b[1] * std::pow(b[2] + x, Div(-1.0, b[3])); }},
  };
  return cases;
}

inline const NistCase& NistCaseNamed(const std::string& name) {
  for (const NistCase& c : NistCases())
    if (name == c.name) return c;
  // An unknown name throws, so a misspelt one cannot quietly select another problem.
  throw std::logic_error("no NIST case " + name);
}

// The number of correct significant digits of an estimate: the log
// relative error, 0 when not even the first digit is right.
inline double CorrectDigits(double estimate, double certified) {
  // The certified value must not be zero, since the error is taken relative to it.
  const double rel = std::fabs(estimate - certified) / std::fabs(certified);
  if (rel == 0.0) return 15.0;
  // An estimate of 2.001 against 2 has a relative error of 5e-4 and scores about 3.3. An error as
  // large as the value itself, or larger, is clamped to 0.
  return std::clamp(-std::log10(rel), 0.0, 15.0);
}

// A NIST problem set up the way the Auto Fit driver sets up a fit: wide
// bounds, every parameter on, the variance of y.
struct NistFit {
  NistProblem prob;
  int m = 0, n = 0;
  std::unique_ptr<FitRun> run = std::make_unique<FitRun>();
  std::unique_ptr<MarquardtWork> work = std::make_unique<MarquardtWork>();
  ModelCurve model;

  NistFit(const NistCase& c, int start) : prob(ReadNist(c.name)) {
    m = static_cast<int>(prob.x.size());
    n = static_cast<int>(prob.certified.size());
    // The callbacks capture this, so the object must stay where it was constructed while the model
    // is in use. The function is captured by copy and does not depend on the case.
    model.evaluate = [this, f = c.f](const FitVector& q, FitCurve& yc) {
      for (int k = 1; k <= m; ++k) yc(k) = f(q, prob.x[static_cast<size_t>(k - 1)]);
    };
    model.points = [this] { return m; };
    run->n = n;
    for (int k = 1; k <= n; ++k) {
      // A start of 1 picks the first column of start values; any other number picks the second.
      run->p(k) = (start == 1 ? prob.start1 : prob.start2)[static_cast<size_t>(k - 1)];
      run->lower(k) = -1e300;
      run->upper(k) = 1e300;
      run->fitted(k) = 1;
    }
    double mean = 0.0;
    for (int k = 1; k <= m; ++k) {
      run->y(k) = prob.y[static_cast<size_t>(k - 1)];
      mean += run->y(k) / m;
    }
    // A second pass, because the mean must be complete first. The sum is divided by m, not m - 1:
    // for y = 1, 2, 3 the mean is 2 and the variance 2/3.
    for (int k = 1; k <= m; ++k) run->var += (run->y(k) - mean) * (run->y(k) - mean) / m;
    work->dataStdDev = std::sqrt(run->var);
  }
  // Iterations until the flag says stop or 51 have run.
  MarquardtSummary Run() { return RunMarquardt(model, *work, *run, MarquardtOptions{}); }
};

}  // namespace zorvan::testing
