// Arbitrary bytes through the data file's value reader: it must never crash
// or hang, never keep more than the store's capacity, and never produce a
// value that is not finite. The same bytes fed in two pieces, split at a
// place the input chooses, must give the same result as fed whole, and a
// field that can no longer be a number fails before the text ends.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "params/csv.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorvan;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const CsvReader whole = ReadCsv(bytes);
  Check(whole.points.size() <= static_cast<size_t>(kMaxPoints), "more points than the store holds");
  for (const CsvPoint& p : whole.points)
    Check(std::isfinite(p.e) && std::isfinite(p.i), "a value that is not finite");
  Check(whole.error != nullptr || !whole.points.empty(), "success without any point");

  const size_t split = size == 0 ? 0 : data[0] % (size + 1);
  CsvReader pieces;
  CsvFeed(pieces, bytes.substr(0, split));
  CsvFeed(pieces, bytes.substr(split));
  // A field that can no longer be a number has failed already, so a text
  // that never ends its field cannot keep the reader going.
  Check(pieces.error != nullptr || !pieces.fieldBad, "a bad field that has not failed");
  CsvFinish(pieces);
  Check(pieces.points.size() == whole.points.size(), "split input: different number of points");
  for (size_t j = 0; j < whole.points.size(); ++j)
    Check(pieces.points[j].e == whole.points[j].e && pieces.points[j].i == whole.points[j].i,
          "split input: different values");
  Check((pieces.error == nullptr) == (whole.error == nullptr) &&
            (whole.error == nullptr || std::string_view(pieces.error) == whole.error),
        "split input: different failure");
  return 0;
}
