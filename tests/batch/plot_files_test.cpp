// Copy to Clipboard and Print from a script: the plot window's image as a PNG
// file and as a PDF file, both showing the drawn curve.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app_state.h"
#include "app/state.h"
#include "batch/batch_platform.h"
#include "batch/batch_script.h"

namespace zorvan {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PlotFiles, CopyWritesPngAndPrintWritesPdfOfTheDrawnPlot) {
  std::ostringstream out, err;
  BatchPlatform bp{out, err};
  State st{bp};
  InitState(st);
  const std::string png = ::testing::TempDir() + "zorvan_plot.png";
  const std::string pdf = ::testing::TempDir() + "zorvan_plot.pdf";
  std::remove(png.c_str());
  std::remove(pdf.c_str());
  std::istringstream script("set ComboScan cycle\nmnuSimulate\nmnuCopyto " + png + "\nmnuPrint " + pdf +
                            "\n");
  ASSERT_EQ(RunBatchScript(st, bp, script), 0) << err.str();

  const std::string pngBytes = ReadAll(png), pdfBytes = ReadAll(pdf);
  ASSERT_GT(pngBytes.size(), 8u);
  EXPECT_EQ(pngBytes.substr(1, 3), "PNG");
  EXPECT_EQ(pdfBytes.substr(0, 5), "%PDF-");

  // The image is not blank: the frame and the curve put black pixels on it.
  int dark = 0;
  for (unsigned char v : bp.Image().Pixels()) dark += v < 128;
  EXPECT_GT(dark, 500);
}

}  // namespace
}  // namespace zorvan
