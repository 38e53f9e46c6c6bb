// Arbitrary bytes through the number readers, and every finite value read
// through the writers: no writer may produce an infinity or a NaN, and the
// general number text form must read back within 1e-14 relative (fifteen
// significant digits).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "params/number_text.h"

namespace {

void Check(bool ok, const char* what, std::string_view text) {
  if (ok) return;
  std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

bool HasNonFinite(const std::string& s) {
  std::string lower;
  for (char c : s) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower.find("inf") != std::string::npos || lower.find("nan") != std::string::npos;
}

void Writers(double x) {
  using namespace zorvan;
  Check(std::isfinite(x), "reader produced a non-finite value", "");
  const std::string text = NumberText(x);
  const std::string plain = PlainNumber(x);
  Check(!HasNonFinite(text) && !HasNonFinite(plain), "non-finite text", text);
  for (const char* pattern : {"0.###e-#", "#.###e-#", "0.##e-0", "0.#E-0"})
    Check(!HasNonFinite(FormatPattern(x, pattern)), "non-finite pattern text", text);
  const double back = ReadNumber(text);
  Check(std::fabs(back - x) <= 1e-14 * std::fabs(x), "number text does not read back", text);
  Check(std::fabs(ReadNumber(plain) - x) <= 1e-14 * std::fabs(x), "plain text does not read back", plain);
  double strict = 0;
  Check(ReadNumberStrict(text, strict) && strict == back, "strict reading of number text", text);
  PrintLine line;
  line << x << ',' << text << ';' << x;
  Check(!HasNonFinite(line.str()), "non-finite print line", line.str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    Writers(zorvan::ReadNumber(text));
  } catch (const zorvan::RuntimeError&) {
    // Overflow of the lenient reader is the expected outcome for huge prefixes.
  }
  double strict = 0;
  if (zorvan::ReadNumberStrict(text, strict)) Writers(strict);
  return 0;
}
