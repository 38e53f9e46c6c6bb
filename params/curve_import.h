// Measured curves from the files that potentiostats write: a pure reader
// from bytes to potential/current points, with the file's layout recognised
// by its content, never by its name.
//
// Layouts:
//   - plain "E,I" pairs, the program's own export (read exactly as before:
//     values two per point, a point may span lines);
//   - delimited text (comma, semicolon, tab or blanks) with or without
//     header lines and a row of column names; a decimal comma where the
//     separator is not a comma;
//   - CH Instruments text export ("Key = value" header, "Potential/V,
//     Current/A");
//   - Gamry EXPLAIN files (.DTA): keyword lines and CURVEn TABLE blocks;
//   - BioLogic EC-Lab ASCII export ("EC-Lab ASCII FILE", "Nb header lines");
//   - Metrohm Autolab NOVA ASCII export (names such as "WE(1).Potential (V)").
//
// The result holds potentials in V and currents in A with the program's sign
// (reduction current positive), at most kMaxPoints of them, or a failure
// "line N: why" with the points of the rows before it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "params/core.h"
#include "params/csv.h"

namespace zorvan {

enum class ImportFormat { Plain, Delimited, CHInstruments, Gamry, BioLogic, Nova };

// The name shown in the results window and the preview.
const char* ImportFormatName(ImportFormat f);

inline constexpr int kImportFirstCompleteCycle = 0;
inline constexpr int kImportAllCycles = -1;

struct ImportOptions {
  // kImportFirstCompleteCycle, kImportAllCycles, or a cycle number from 1.
  int cycle = kImportFirstCompleteCycle;
  // Keep the file's current sign even where the instrument writes oxidation
  // current positive.
  bool keepFileSign = false;
  // Reverse the currents of a file whose sign rule is not known (taken as
  // the program's: reduction current positive); the preview's choice.
  bool reverseSign = false;
  // Column override: empty for the importer's own choice, otherwise a column
  // number from 1 or a column's name (case does not matter).
  std::string eColumn, iColumn;
};

// What a header says about the experiment; V, V/s.
struct ImportFacts {
  std::optional<double> scanRate, eStep, eHigh, eLow;
};

struct ImportResult {
  ImportFormat format = ImportFormat::Plain;
  std::string layout;                // "tab separated, decimal comma", ...
  std::vector<std::string> columns;  // names of the table's columns, UTF-8 ("column 3" without names)
  int eColumn = -1, iColumn = -1;    // chosen columns, from 0
  std::string eUnit = "V", iUnit = "A";
  bool fileOxidationPositive = false;  // the instrument writes oxidation current positive
  bool negated = false;                // the currents were negated on reading
  int cycleCount = 1;                  // cycles found (1 where the file has none)
  int cycle = 0;                       // the cycle imported (0: all of the file)
  std::string cycleSource;             // "cycle number column", "CURVE blocks", "sweep reversals"
  std::vector<bool> cycleComplete;     // per cycle
  int skippedRows = 0;                 // rows whose chosen cells are all empty
  int readPoints = 0;                  // points of the chosen cycle before decimation
  int keepEvery = 1;                   // every keepEvery-th point was kept
  ImportFacts facts;
  std::vector<CsvPoint> points;  // V, A, program's sign; on failure the rows before it
  // The first rows of the table as text (cells of the file), for the preview.
  std::vector<std::vector<std::string>> firstRows;

  std::string error;  // empty on success; "line N: why" (or "why" without a line)
  int errorLine = 0;  // the failing line, from 1; 0 when no line is to blame
};

// Reads a whole file's bytes.
ImportResult ReadCurveImport(std::string_view bytes, const ImportOptions& options);

// The import's file opening: a regular file only, opened without blocking,
// so that a FIFO, a folder or a device fails at once. Returns nullptr and
// fills bytes, or the description of the failure ("File not found",
// "Permission denied", "Path/File access error", or the size limit).
inline constexpr size_t kImportMaxBytes = size_t{64} << 20;
const char* ReadImportFile(const std::string& path, std::string& bytes);

// The results-window lines that describe a successful import beyond the
// classic two ("Number of data point", "E step"); none for a plain file.
std::vector<std::string> ImportReportLines(const ImportResult& r);

}  // namespace zorvan
