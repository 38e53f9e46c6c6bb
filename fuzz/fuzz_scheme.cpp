// Arbitrary text read as a reaction scheme: the parser never crashes or
// hangs; a text that does not read fails with a SchemeError inside the text;
// a scheme that reads keeps to the limits, and its canonical text reads back
// to the same scheme. The bytes after a NUL give the numbers checked before a
// run, so that the checks of cycles and missing species are driven too.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "sim/scheme.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// A value from one byte: zero, a round number or a spread of magnitudes.
double Value(uint8_t b) {
  if (b == 0) return 0.0;
  if (b == 255) return -1.0;
  return std::pow(10.0, (static_cast<int>(b) - 128) / 16.0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorvan;
  if (size > 4096) return 0;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t nul = all.find('\0');
  const std::string_view text = all.substr(0, nul);
  const std::string_view numbers = nul == std::string_view::npos ? std::string_view() : all.substr(nul + 1);
  Scheme s;
  try {
    s = ParseScheme(text);
  } catch (const SchemeError& e) {
    Check(e.Position() <= text.size(), "a failure outside the text");
    Check(e.Detail().rfind("at character ", 0) == 0, "a failure without its place");
    return 0;
  }
  Check(!s.electrode.empty(), "a scheme without an electrode step");
  Check(s.Species() >= 2 && s.Species() <= kMaxSchemeSpecies, "species beyond the limit");
  Check(s.electrode.size() + s.homogeneous.size() <= static_cast<size_t>(kMaxSchemeSteps),
        "steps beyond the limit");
  for (const SchemeElectrodeStep& e : s.electrode)
    Check(e.ox != e.red && e.ox >= 0 && e.red >= 0 && e.ox < s.Species() && e.red < s.Species() &&
              e.electrons >= 1,
          "an electrode step out of the scheme");
  for (const SchemeReaction& r : s.homogeneous)
    for (const auto* side : {&r.reactants, &r.products})
      for (const SchemeTerm& t : *side)
        Check(t.species >= 0 && t.species < s.Species() && t.coefficient >= 1.0 && t.coefficient <= 16.0,
              "a term out of the scheme");
  const std::string canonical = s.Text();
  try {
    Check(ParseScheme(canonical).Text() == canonical, "the canonical text reads as another scheme");
  } catch (const SchemeError&) {
    Check(false, "the canonical text does not read");
  }

  SchemeValues v = DefaultSchemeValues(s);
  size_t k = 0;
  auto next = [&](double& x) {
    if (k < numbers.size()) x = Value(static_cast<uint8_t>(numbers[k++]));
  };
  for (double& x : v.e0)
    if (k < numbers.size()) x = (static_cast<uint8_t>(numbers[k++]) - 128) / 256.0;
  for (double& x : v.kf) next(x);
  for (double& x : v.kb) next(x);
  for (double& x : v.C) next(x);
  for (double& x : v.ks) next(x);
  const auto why = CheckScheme(s, v, 38.92);
  Check(!why || !why->empty(), "a refusal without its reason");
  return 0;
}
