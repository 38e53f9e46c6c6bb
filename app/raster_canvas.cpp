/*
 * Draws lines, outlines, points and text as black pixels on a white 8-bit grey buffer, and packs
 * that buffer into the bytes of a PNG or PDF file. A drawing call takes window coordinates through
 * Map to pixel positions and ends in Plot, which drops whatever lies outside the buffer. The
 * mapping is applied as each call comes in, so a new SetWindow moves later drawing and leaves
 * existing ink alone. Lines share one dash phase that runs on from segment to segment until
 * SetDashed restarts it. PngFile and PdfFile only read the pixels, and both compress them with
 * ZlibCompress.
 */
#include "app/raster_canvas.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "app/clip_segment.h"

namespace zorvan {

namespace {

// ---- The text font: printable ASCII in 5 x 7 pixels -----------------------
// One byte per column from left to right; bit 0 is the top row.
constexpr std::uint8_t kFont[95][5] = {
    {0x00, 0x00, 0x00, 0x00, 0x00},  // ' '
    {0x00, 0x00, 0x5F, 0x00, 0x00},  // !
    {0x00, 0x07, 0x00, 0x07, 0x00},  // "
    {0x14, 0x7F, 0x14, 0x7F, 0x14},  // #
    {0x24, 0x2A, 0x7F, 0x2A, 0x12},  // $
    {0x23, 0x13, 0x08, 0x64, 0x62},  // %
    {0x36, 0x49, 0x55, 0x22, 0x50},  // &
    {0x00, 0x05, 0x03, 0x00, 0x00},  // '
    {0x00, 0x1C, 0x22, 0x41, 0x00},  // (
    {0x00, 0x41, 0x22, 0x1C, 0x00},  // )
    {0x14, 0x08, 0x3E, 0x08, 0x14},  // *
    {0x08, 0x08, 0x3E, 0x08, 0x08},  // +
    {0x00, 0x50, 0x30, 0x00, 0x00},  // ,
    {0x08, 0x08, 0x08, 0x08, 0x08},  // -
    {0x00, 0x60, 0x60, 0x00, 0x00},  // .
    {0x20, 0x10, 0x08, 0x04, 0x02},  // /
    {0x3E, 0x51, 0x49, 0x45, 0x3E},  // 0
    {0x00, 0x42, 0x7F, 0x40, 0x00},  // 1
    {0x42, 0x61, 0x51, 0x49, 0x46},  // 2
    {0x21, 0x41, 0x45, 0x4B, 0x31},  // 3
    {0x18, 0x14, 0x12, 0x7F, 0x10},  // 4
    {0x27, 0x45, 0x45, 0x45, 0x39},  // 5
    {0x3C, 0x4A, 0x49, 0x49, 0x30},  // 6
    {0x01, 0x71, 0x09, 0x05, 0x03},  // 7
    {0x36, 0x49, 0x49, 0x49, 0x36},  // 8
    {0x06, 0x49, 0x49, 0x29, 0x1E},  // 9
    {0x00, 0x36, 0x36, 0x00, 0x00},  // :
    {0x00, 0x56, 0x36, 0x00, 0x00},  // ;
    {0x08, 0x14, 0x22, 0x41, 0x00},  // <
    {0x14, 0x14, 0x14, 0x14, 0x14},  // =
    {0x00, 0x41, 0x22, 0x14, 0x08},  // >
    {0x02, 0x01, 0x51, 0x09, 0x06},  // ?
    {0x32, 0x49, 0x79, 0x41, 0x3E},  // @
    {0x7E, 0x11, 0x11, 0x11, 0x7E},  // A
    {0x7F, 0x49, 0x49, 0x49, 0x36},  // B
    {0x3E, 0x41, 0x41, 0x41, 0x22},  // C
    {0x7F, 0x41, 0x41, 0x22, 0x1C},  // D
    {0x7F, 0x49, 0x49, 0x49, 0x41},  // E
    {0x7F, 0x09, 0x09, 0x09, 0x01},  // F
    {0x3E, 0x41, 0x49, 0x49, 0x7A},  // G
    {0x7F, 0x08, 0x08, 0x08, 0x7F},  // H
    {0x00, 0x41, 0x7F, 0x41, 0x00},  // I
    {0x20, 0x40, 0x41, 0x3F, 0x01},  // J
    {0x7F, 0x08, 0x14, 0x22, 0x41},  // K
    {0x7F, 0x40, 0x40, 0x40, 0x40},  // L
    {0x7F, 0x02, 0x0C, 0x02, 0x7F},  // M
    {0x7F, 0x04, 0x08, 0x10, 0x7F},  // N
    {0x3E, 0x41, 0x41, 0x41, 0x3E},  // O
    {0x7F, 0x09, 0x09, 0x09, 0x06},  // P
    {0x3E, 0x41, 0x51, 0x21, 0x5E},  // Q
    {0x7F, 0x09, 0x19, 0x29, 0x46},  // R
    {0x46, 0x49, 0x49, 0x49, 0x31},  // S
    {0x01, 0x01, 0x7F, 0x01, 0x01},  // T
    {0x3F, 0x40, 0x40, 0x40, 0x3F},  // U
    {0x1F, 0x20, 0x40, 0x20, 0x1F},  // V
    {0x3F, 0x40, 0x38, 0x40, 0x3F},  // W
    {0x63, 0x14, 0x08, 0x14, 0x63},  // X
    {0x07, 0x08, 0x70, 0x08, 0x07},  // Y
    {0x61, 0x51, 0x49, 0x45, 0x43},  // Z
    {0x00, 0x7F, 0x41, 0x41, 0x00},  // [
    {0x02, 0x04, 0x08, 0x10, 0x20},  // backslash
    {0x00, 0x41, 0x41, 0x7F, 0x00},  // ]
    {0x04, 0x02, 0x01, 0x02, 0x04},  // ^
    {0x40, 0x40, 0x40, 0x40, 0x40},  // _
    {0x00, 0x01, 0x02, 0x04, 0x00},  // `
    {0x20, 0x54, 0x54, 0x54, 0x78},  // a
    {0x7F, 0x48, 0x44, 0x44, 0x38},  // b
    {0x38, 0x44, 0x44, 0x44, 0x20},  // c
    {0x38, 0x44, 0x44, 0x48, 0x7F},  // d
    {0x38, 0x54, 0x54, 0x54, 0x18},  // e
    {0x08, 0x7E, 0x09, 0x01, 0x02},  // f
    {0x0C, 0x52, 0x52, 0x52, 0x3E},  // g
    {0x7F, 0x08, 0x04, 0x04, 0x78},  // h
    {0x00, 0x44, 0x7D, 0x40, 0x00},  // i
    {0x20, 0x40, 0x44, 0x3D, 0x00},  // j
    {0x7F, 0x10, 0x28, 0x44, 0x00},  // k
    {0x00, 0x41, 0x7F, 0x40, 0x00},  // l
    {0x7C, 0x04, 0x18, 0x04, 0x78},  // m
    {0x7C, 0x08, 0x04, 0x04, 0x78},  // n
    {0x38, 0x44, 0x44, 0x44, 0x38},  // o
    {0x7C, 0x14, 0x14, 0x14, 0x08},  // p
    {0x08, 0x14, 0x14, 0x18, 0x7C},  // q
    {0x7C, 0x08, 0x04, 0x04, 0x08},  // r
    {0x48, 0x54, 0x54, 0x54, 0x20},  // s
    {0x04, 0x3F, 0x44, 0x40, 0x20},  // t
    {0x3C, 0x40, 0x40, 0x20, 0x7C},  // u
    {0x1C, 0x20, 0x40, 0x20, 0x1C},  // v
    {0x3C, 0x40, 0x30, 0x40, 0x3C},  // w
    {0x44, 0x28, 0x10, 0x28, 0x44},  // x
    {0x0C, 0x50, 0x50, 0x50, 0x3C},  // y
    {0x44, 0x64, 0x54, 0x4C, 0x44},  // z
    {0x00, 0x08, 0x36, 0x41, 0x00},  // {
    {0x00, 0x00, 0x7F, 0x00, 0x00},  // |
    {0x00, 0x41, 0x36, 0x08, 0x00},  // }
    {0x10, 0x08, 0x08, 0x10, 0x08},  // ~
};
// Each font dot becomes a 2 x 2 block, so a glyph covers 10 x 14 pixels.
constexpr int kGlyphScale = 2;
// A character the font does not have.
constexpr std::uint8_t kMissingGlyph[5] = {0x7F, 0x41, 0x41, 0x41, 0x7F};

// Dashed lines: this many pixels drawn, then this many left out.
constexpr int kDashOn = 4;
constexpr int kDashOff = 3;

// ---- Compression: zlib stream with the fixed Huffman codes ----------------

class BitWriter {
 public:
  // Keeps a reference, so the string must outlive the writer; nothing else may append to it
  // between the first Bits and Flush.
  explicit BitWriter(std::string& out) : out_(out) {}
  // Writes the low n bits of v, least significant first.
  void Bits(std::uint32_t v, int n) {
    // At most 7 bits wait in acc_ here, so the 64-bit store has ample room. n must stay below 32
    // for the mask's shift; n = 0 adds nothing, which codes without extra bits rely on.
    acc_ |= static_cast<std::uint64_t>(v & ((1u << n) - 1u)) << count_;
    count_ += n;
    while (count_ >= 8) {
      out_.push_back(static_cast<char>(acc_ & 0xFF));
      acc_ >>= 8;
      count_ -= 8;
    }
  }
  // Writes a Huffman code of n bits, most significant bit first.
  void Code(std::uint32_t code, int n) {
    // Deflate packs a Huffman code from its top bit, while Bits starts at the lowest, so the code
    // is mirrored first: the 7-bit code 0000001 goes in as 1000000.
    std::uint32_t reversed = 0;
    for (int i = 0; i < n; ++i) reversed |= ((code >> i) & 1u) << (n - 1 - i);
    Bits(reversed, n);
  }
  void Flush() {
    if (count_ > 0) out_.push_back(static_cast<char>(acc_ & 0xFF));
    acc_ = 0;
    count_ = 0;
  }

 private:
  std::string& out_;
  std::uint64_t acc_ = 0;
  int count_ = 0;
};

// The value picks both the code and its width: 'A' (65) becomes 0x30 + 65 = 0x71 in 8 bits, and
// 256, the end of the block, becomes seven zero bits.
void LiteralOrLength(BitWriter& w, int v) {
  if (v <= 143)
    w.Code(0x30u + static_cast<std::uint32_t>(v), 8);
  else if (v <= 255)
    w.Code(0x190u + static_cast<std::uint32_t>(v - 144), 9);
  else if (v <= 279)
    w.Code(static_cast<std::uint32_t>(v - 256), 7);
  else
    w.Code(0xC0u + static_cast<std::uint32_t>(v - 280), 8);
}

// Entry i is the shortest length of symbol 257 + i, and kLengthExtra[i] bits add the rest: entry 8
// covers 11 and 12. The two tables must stay in step.
constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The index is the 5-bit distance code. The last entry reaches 24577 + 8191 = 32768, exactly the
// window of ZlibCompress.
constexpr int kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Needs a length of 3 to 258 and a distance of 1 to 32768; smaller values would run the searches
// off the front of the tables. Length 20 at distance 100 gives symbol 269 (base 19) with 1 in 2
// extra bits, then distance code 13 (base 97) with 3 in 5 extra bits.
void Match(BitWriter& w, int length, int distance) {
  int lc = 28;
  while (kLengthBase[lc] > length) --lc;
  LiteralOrLength(w, 257 + lc);
  w.Bits(static_cast<std::uint32_t>(length - kLengthBase[lc]), kLengthExtra[lc]);
  int dc = 29;
  while (kDistBase[dc] > distance) --dc;
  w.Code(static_cast<std::uint32_t>(dc), 5);
  w.Bits(static_cast<std::uint32_t>(distance - kDistBase[dc]), kDistExtra[dc]);
}

// b adds up the running values of a, which makes the sum depend on byte order. Reducing at each
// step keeps both halves within 16 bits; empty data gives 1.
std::uint32_t Adler32(const std::string& data) {
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : data) {
    a = (a + c) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

// Covers the bytes from that index to the end, so PngChunk can sum a chunk in place in the growing
// file. The table is built once, on the first call.
std::uint32_t Crc32(const std::string& data, size_t from) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (size_t i = from; i < data.size(); ++i)
    c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// High byte first, as both PNG fields and the zlib checksum require.
void Put32(std::string& s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The length counts the data alone, but the checksum covers type and data, hence the start taken
// after the length. type must point to at least four characters.
void PngChunk(std::string& png, const char* type, const std::string& data) {
  Put32(png, static_cast<std::uint32_t>(data.size()));
  const size_t start = png.size();
  png.append(type, 4);
  png.append(data);
  Put32(png, Crc32(png, start));
}

// A decimal number for the PDF text, independent of any locale.
std::string PdfNumber(double x) {
  char buf[32];
  // to_chars writes no terminating zero, so r.ptr marks the end. The values passed are page-sized
  // at most and fit the buffer easily.
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 2);
  return std::string(buf, r.ptr);
}

}  // namespace

// Empty input still gives a complete stream: header, end-of-block code and a checksum of 1.
std::string ZlibCompress(const std::string& data) {
  std::string out;
  // The two header bytes, read as one number, must be a multiple of 31: 0x7801 is 30721 = 31 x
  // 991.
  out.push_back(static_cast<char>(0x78));
  out.push_back(static_cast<char>(0x01));
  BitWriter w(out);
  w.Bits(1, 1);  // the final block
  w.Bits(1, 2);  // compressed with the fixed codes

  // Greedy matching against the last position of each three-byte prefix.
  constexpr int kWindow = 32768, kMaxLen = 258, kHashSize = 1 << 15;
  // head[h] is the newest position whose three bytes hash to h, or -1. Different prefixes can
  // share a slot, so a candidate's bytes are still compared.
  std::vector<int> head(kHashSize, -1);
  // Positions are ints, so the input must stay below 2^31 bytes.
  const int n = static_cast<int>(data.size());
  const auto byte = [&data](int i) { return static_cast<unsigned char>(data[static_cast<size_t>(i)]); };
  const auto hash = [&](int i) {
    return ((byte(i) << 10) ^ (byte(i + 1) << 5) ^ byte(i + 2)) & (kHashSize - 1);
  };
  int i = 0;
  while (i < n) {
    int bestLen = 0, bestDist = 0;
    if (i + 2 < n) {
      const int h = hash(i);
      // The previous position is tried as well, which catches runs of one byte. On equal lengths
      // the first candidate stays, because only a longer match replaces it.
      for (int cand : {head[h], i - 1}) {
        if (cand < 0 || cand >= i || i - cand > kWindow) continue;
        // A match may run past i into the bytes it is itself producing. 300 equal bytes become one
        // literal, a match of 258 at distance 1 and a match of 41 at distance 1.
        int len = 0;
        while (len < kMaxLen && i + len < n && byte(cand + len) == byte(i + len)) ++len;
        if (len > bestLen) {
          bestLen = len;
          bestDist = i - cand;
        }
      }
      head[h] = i;
    }
    // Deflate has no code for a match shorter than three bytes, so those go out as literals.
    if (bestLen >= 3) {
      Match(w, bestLen, bestDist);
      // Positions skipped by the match are entered too, so later data can refer to them. The bound
      // is there because hash reads three bytes.
      for (int k = 1; k < bestLen && i + k + 2 < n; ++k) head[hash(i + k)] = i + k;
      i += bestLen;
    } else {
      LiteralOrLength(w, byte(i));
      ++i;
    }
  }
  LiteralOrLength(w, 256);  // end of block
  // The checksum starts on a whole byte, so the last bits must be padded out before it is
  // appended.
  w.Flush();
  Put32(out, Adler32(data));
  return out;
}

// A size below 1 becomes 1, so the buffer is never empty. pixels_ is sized from width_ and
// height_, so the class must declare it after them.
RasterCanvas::RasterCanvas(int width, int height)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 255) {}

void RasterCanvas::Erase() { std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{255}); }

// The edges may run either way: left greater than right mirrors the picture. DrawPlot uses this to
// reverse the X direction halfway through a drawing.
void RasterCanvas::SetWindow(double left, double top, double right, double bottom) {
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  pixelUnits_ = false;
}

// Restarting the phase makes the next dashed line begin with a full dash.
void RasterCanvas::SetDashed(bool dashed) {
  dashed_ = dashed;
  dashPhase_ = 0;
}

// Returns false for a window without width or height or a result that is not finite, and the
// caller then draws nothing. With left -1, right 1 and 800 pixels, x = 0.5 gives (1.5 / 2) * 800 =
// 600. Results may lie outside the buffer.
bool RasterCanvas::Map(double x, double y, double& px, double& py) const {
  if (pixelUnits_) {
    px = x;
    py = y;
  } else {
    if (right_ == left_ || bottom_ == top_) return false;
    px = (x - left_) / (right_ - left_) * width_;
    py = (y - top_) / (bottom_ - top_) * height_;
  }
  return std::isfinite(px) && std::isfinite(py);
}

void RasterCanvas::Plot(int x, int y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = 0;
}

void RasterCanvas::PixelLine(double ax, double ay, double bx, double by) {
  // Ends so far apart that their distance is past the double range are
  // drawn as two halves, whose distances are not.
  if (!std::isfinite(bx - ax) || !std::isfinite(by - ay)) {
    // Each end is halved before adding, since the plain sum could overflow too. The ends must be
    // finite, as Map ensures; with an infinite one the splitting would not stop.
    const double mx = 0.5 * ax + 0.5 * bx, my = 0.5 * ay + 0.5 * by;
    PixelLine(ax, ay, mx, my);
    PixelLine(mx, my, bx, by);
    return;
  }
  // Pixel (i, j) covers [i, i + 1) x [j, j + 1).
  if (!ClipSegment(ax, ay, bx, by, 0.0, 0.0, width_ - 1e-9, height_ - 1e-9)) return;
  // Clipping comes before these casts because converting a double beyond the int range is
  // undefined. The limit just under width_ makes the last column width_ - 1.
  int x0 = static_cast<int>(std::floor(ax)), y0 = static_cast<int>(std::floor(ay));
  const int x1 = static_cast<int>(std::floor(bx)), y1 = static_cast<int>(std::floor(by));
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // Bresenham's error term, with dy kept negative. From (0, 0) to (3, 1) it starts at 3 - 1 = 2
  // and the loop plots (0, 0), (1, 0), (2, 1), (3, 1).
  int err = dx + dy;
  for (;;) {
    if (!dashed_ || dashPhase_ < kDashOn) Plot(x0, y0);
    // The phase also advances over gaps and carries into the next segment, so a curve made of many
    // short lines keeps an even pattern.
    dashPhase_ = (dashPhase_ + 1) % (kDashOn + kDashOff);
    if (x0 == x1 && y0 == y1) break;
    // Taken before err changes, so both tests see the same value; when both pass, the step is
    // diagonal.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void RasterCanvas::Line(double x1, double y1, double x2, double y2) {
  double ax, ay, bx, by;
  if (!Map(x1, y1, ax, ay) || !Map(x2, y2, bx, by)) return;
  PixelLine(ax, ay, bx, by);
}

// Outline only. The edges follow one another round the box, so a dash pattern continues through
// the corners.
void RasterCanvas::Rect(double x1, double y1, double x2, double y2) {
  double ax, ay, bx, by;
  if (!Map(x1, y1, ax, ay) || !Map(x2, y2, bx, by)) return;
  PixelLine(ax, ay, bx, ay);
  PixelLine(bx, ay, bx, by);
  PixelLine(bx, by, ax, by);
  PixelLine(ax, by, ax, ay);
}

void RasterCanvas::Point(double x, double y) {
  double px, py;
  if (!Map(x, y, px, py)) return;
  // Checked before the casts, since a far-off position may not fit an int.
  if (px < 0 || py < 0 || px >= width_ || py >= height_) return;
  Plot(static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py)));
}

void RasterCanvas::Text(double x, double y, const std::string& text) {
  double px, py;
  if (!Map(x, y, px, py)) return;
  // Keeps the casts below within int range, yet lets text that starts left of the canvas show the
  // part that reaches it.
  if (px < -1e6 || px > 1e6 || py < -1e6 || py > 1e6) return;
  int cx = static_cast<int>(std::floor(px));
  // The position is the text's top left corner, set in by one pixel. Text runs right and down in
  // pixels, even when the window is mirrored.
  const int top = static_cast<int>(std::floor(py)) + 1;
  for (unsigned char ch : text) {
    // Works byte by byte: a UTF-8 character of two bytes shows as two boxes.
    const std::uint8_t* glyph = ch >= 32 && ch <= 126 ? kFont[ch - 32] : kMissingGlyph;
    for (int col = 0; col < 5; ++col)
      for (int row = 0; row < 7; ++row)
        if (glyph[col] & (1u << row))
          for (int sy = 0; sy < kGlyphScale; ++sy)
            for (int sx = 0; sx < kGlyphScale; ++sx)
              Plot(cx + 1 + col * kGlyphScale + sx, top + row * kGlyphScale + sy);
    cx += kCharAdvance;
    // Later characters lie still further right, so none of them could be seen.
    if (cx > width_) break;
  }
}

std::string PngFile(const RasterCanvas& canvas) {
  const int w = canvas.Width(), h = canvas.Height();
  const auto& px = canvas.Pixels();
  // Every row with the "up" filter: identical rows become runs of zeros.
  std::string raw;
  // One extra byte per row for the filter type.
  raw.reserve(static_cast<size_t>(w + 1) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    raw.push_back(2);
    for (int x = 0; x < w; ++x) {
      // The row above the first counts as 0. Differences wrap at 256: white under white gives 0,
      // black under white gives 0 - 255 = 1.
      const std::uint8_t above = y > 0 ? px[static_cast<size_t>(y - 1) * w + x] : 0;
      raw.push_back(static_cast<char>(static_cast<std::uint8_t>(px[static_cast<size_t>(y) * w + x] - above)));
    }
  }
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  Put32(header, static_cast<std::uint32_t>(w));
  Put32(header, static_cast<std::uint32_t>(h));
  // The explicit length is needed because the zero bytes would otherwise end the string early.
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, deflate, adaptive filters, no interlace
  PngChunk(png, "IHDR", header);
  PngChunk(png, "IDAT", ZlibCompress(raw));
  PngChunk(png, "IEND", "");
  return png;
}

std::string PdfFile(const RasterCanvas& canvas) {
  const int w = canvas.Width(), h = canvas.Height();
  const std::string pixels(canvas.Pixels().begin(), canvas.Pixels().end());
  const std::string image = ZlibCompress(pixels);

  // A4 in points, 15 mm margins; the image as large as fits, at the top.
  const double pageW = 595.28, pageH = 841.89, margin = 42.52;
  // The smaller ratio keeps the proportions. For 800 x 600 pixels it is 510.24 / 800 = 0.6378,
  // giving 510.24 x 382.68 points. PDF measures y from the bottom, so iy is 841.89 - 42.52 -
  // 382.68 = 416.69.
  const double scale = std::min((pageW - 2 * margin) / w, (pageH - 2 * margin) / h);
  const double iw = w * scale, ih = h * scale;
  const double ix = (pageW - iw) / 2, iy = pageH - margin - ih;
  const std::string content = "q " + PdfNumber(iw) + " 0 0 " + PdfNumber(ih) + " " + PdfNumber(ix) + " " +
                              PdfNumber(iy) + " cm /Im1 Do Q\n";

  // The four bytes above 127 mark the file as binary for programs that move it about.
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  // Numbers objects by call order from 1 and notes where each starts. The bodies and the trailer
  // refer to these numbers literally, so the calls below must keep their order.
  auto object = [&](const std::string& body) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + PdfNumber(pageW) + " " + PdfNumber(pageH) +
         "] /Resources << /XObject << /Im1 5 0 R >> >> /Contents 4 0 R >>");
  object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  // Length counts the compressed bytes alone, not the line break before endstream.
  object("<< /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " + std::to_string(h) +
         " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length " +
         std::to_string(image.size()) + " >>\nstream\n" + image + "\nendstream");
  object("<< /Creator (Zorvan) /Producer (Zorvan) >>");
  const size_t xref = pdf.size();
  // Entry 0 is the head of the free list and has no object, hence the + 1 here and in the trailer.
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    std::string num = std::to_string(off);
    // Each entry must be exactly 20 bytes, so offsets are padded to ten digits: the first object,
    // after the 15-byte header, gets 0000000015.
    pdf += std::string(10 - num.size(), '0') + num + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
         " /Root 1 0 R /Info 6 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace zorvan
