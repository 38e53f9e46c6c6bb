// The batch canvas's PNG and PDF files, read back by independent decoders:
// Qt's PNG reader (which checks every chunk's CRC) and zlib's inflate.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <random>
#include <string>

#include "app/raster_canvas.h"

namespace zorvan {
namespace {

// zlib's own inflate, through qUncompress (which wants the length in front).
QByteArray Inflate(const std::string& zlib, quint32 expectedSize) {
  QByteArray framed;
  // qUncompress expects the length as four bytes, highest first: 100000 is 0x000186A0, so 00 01 86
  // A0 goes in front.
  for (int shift = 24; shift >= 0; shift -= 8)
    framed.append(static_cast<char>((expectedSize >> shift) & 0xFF));
  framed.append(zlib.data(), static_cast<qsizetype>(zlib.size()));
  return qUncompress(framed);
}

TEST(RasterFiles, ZlibStreamsInflateBackToTheirData) {
  // The fixed seed gives the same mixed data on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  const std::string cases[] = {
      "",
      "a",
      "abcabcabcabcabcabcabcabc",
      std::string(100000, '\xff'),
      [&] {
        std::string s;
        // About a third of the bytes are random and the rest are 'x', so short runs alternate with
        // data that hardly compresses.
        for (int i = 0; i < 70000; ++i) s.push_back(static_cast<char>(rng() % 3 == 0 ? rng() & 0xFF : 'x'));
        return s;
      }(),
  };
  for (const std::string& data : cases) {
    SCOPED_TRACE(data.size());
    const std::string z = ZlibCompress(data);
    const QByteArray back = Inflate(z, static_cast<quint32>(data.size()));
    EXPECT_EQ(back.size(), static_cast<qsizetype>(data.size()));
    EXPECT_TRUE(back == QByteArray(data.data(), static_cast<qsizetype>(data.size())));
  }
  // A white page compresses well.
  EXPECT_LT(ZlibCompress(std::string(100000, '\xff')).size(), 2000u);
}

TEST(RasterFiles, PngReadsBackPixelForPixel) {
  RasterCanvas c(203, 97);
  c.SetWindow(-1, 1, 1, -1);
  c.Rect(-0.9, 0.9, 0.9, -0.9);
  c.SetDashed(true);
  c.Line(-0.9, 0, 0.9, 0);
  c.SetDashed(false);
  // The points form a sawtooth inside the window: x runs from -0.8 to 0.67, y from 0 to 3/7.
  for (int i = 0; i < 50; ++i) c.Point(-0.8 + 0.03 * i, 0.5 * (i % 7) / 7.0);
  c.Text(-0.8, 0.8, "I /A 1.5E-5");
  const std::string png = PngFile(c);
  QImage image;
  ASSERT_TRUE(
      image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
  ASSERT_EQ(image.width(), 203);
  ASSERT_EQ(image.height(), 97);
  // Counting gives one failure with a total instead of up to 19691 separate ones. qGray weighs the
  // channels 11, 16 and 5 out of 32, so an equal-channel pixel returns its exact value.
  int differences = 0;
  for (int y = 0; y < 97; ++y)
    for (int x = 0; x < 203; ++x)
      if (qGray(image.pixel(x, y)) != c.At(x, y)) ++differences;
  EXPECT_EQ(differences, 0);
}

TEST(RasterFiles, PdfImageStreamHoldsThePixels) {
  RasterCanvas c(64, 40);
  c.Line(0, 0, 63, 39);
  const std::string pdf = PdfFile(c);
  const std::string key = "/Length ";
  const size_t image = pdf.find("/Subtype /Image");
  ASSERT_NE(image, std::string::npos);
  // Searching onward from the image's subtype skips the lengths of any earlier streams; the key
  // must therefore follow /Subtype in the dictionary.
  const size_t len = pdf.find(key, image);
  // stoul stops at the first character after the digits.
  const size_t size = std::stoul(pdf.substr(len + key.size()));
  const size_t start = pdf.find("stream\n", len) + 7;
  const QByteArray pixels = Inflate(pdf.substr(start, size), 64 * 40);
  ASSERT_EQ(pixels.size(), 64 * 40);
  EXPECT_TRUE(pixels == QByteArray(reinterpret_cast<const char*>(c.Pixels().data()), 64 * 40));
  // The stated length must end exactly where the closing newline and keyword begin.
  EXPECT_EQ(pdf.compare(start + size, 10, "\nendstream"), 0);
}

}  // namespace
}  // namespace zorvan
