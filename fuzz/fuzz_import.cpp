// Arbitrary bytes through the importer of measured curves: it must never
// crash or hang, never keep more points than the store holds, never give a
// value that is not finite, and every failure names its line, but for the
// two that concern the whole file: the chosen cycle, and text in a wide
// encoding that does not decode. The first byte picks the options, so that cycle
// choices, the sign rule and column overrides are driven too.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "params/curve_import.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorvan;
  if (size > (size_t{1} << 20)) return 0;
  ImportOptions o;
  if (size > 0) {
    const uint8_t b = data[0];
    o.cycle = (b & 3) == 0 ? kImportFirstCompleteCycle : (b & 3) == 1 ? kImportAllCycles : (b >> 2) % 4 + 1;
    o.keepFileSign = (b & 16) != 0;
    if (b & 32) o.eColumn = std::to_string((b >> 6) + 1);
    if (b & 64) o.iColumn = "current";
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ImportResult r = ReadCurveImport(bytes, o);
  Check(r.points.size() <= static_cast<size_t>(kMaxPoints), "more points than the store holds");
  for (const CsvPoint& p : r.points)
    Check(std::isfinite(p.e) && std::isfinite(p.i), "a value that is not finite");
  if (r.error.empty()) {
    Check(!r.points.empty(), "success without any point");
    Check(r.eColumn >= 0 && r.iColumn >= 0 && r.eColumn != r.iColumn, "success without two columns");
    Check(r.keepEvery >= 1 && r.readPoints >= static_cast<int>(r.points.size()), "thinning out miscounted");
    ImportReportLines(r);  // the report is always printable
  } else {
    const bool wholeFile = r.error.rfind("cycle ", 0) == 0 || r.error.rfind("the file is ", 0) == 0;
    if (r.errorLine > 0)
      Check(r.error.rfind("line " + std::to_string(r.errorLine) + ": ", 0) == 0,
            "a failure naming another line");
    else
      Check(wholeFile, "a failure without its line");
  }
  return 0;
}
