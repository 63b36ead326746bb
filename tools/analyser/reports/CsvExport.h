#pragma once

#include "measurement/FileAnalysis.h"

#include <string>

/** The per-block series as comma-separated values for spreadsheets: the time at the end of
    each block in seconds, the input level and the four deviations in dB. */
namespace CsvExport
{
/** The header row; withFile adds a leading "file" column for tables of several files. */
std::string header (bool withFile);

/** One row per block of an analysed file. */
std::string rows (const AnalysisResult& result, bool withFile);
} // namespace CsvExport
