#pragma once

#include "reports/JsonText.h"

#include <string>

/** The catalogue page's table of files: real table markup (a caption, column and row
    headers, a header cell per band over its columns) with one row per file, analysed or
    failed. Each cell that can be sorted carries its exact value in data-v (spelt as in the
    JSON); the row carries its bands' verdicts (data-s), the figures its detail view shows
    (data-d) and its curves for the inline chart (data-c). */
namespace HtmlCatalogueTable
{
/** The columns beyond the ones every page has. */
struct Columns final
{
    /** Integrated loudness and true peak (--loudness). */
    bool loudness = false;

    /** Each band's difference from the reference (--reference). */
    bool reference = false;

    /** The number of columns. */
    int count() const noexcept;
};

/** The levels a curve value is stored at in data-c: 0.5 dB steps over a lane's range, one
    character each ("0"-"9", "A"-"Z", "a"-"y"), values beyond drawn at the edge. */
std::string encodeCurve (const std::vector<float>& values, float lowestDb, float highestDb);

/** The table's opening: the element, its caption, column groups and header rows. */
std::string head (const Columns& columns);

/** One file's row. The id names the row for links; pictureHref is its report picture,
    relative to the page, or empty. */
std::string row (const JsonText::Value& fileObject, const std::string& id, const std::string& pictureHref, double requiredShare, const Columns& columns);

/** The table's end. */
std::string tail();
} // namespace HtmlCatalogueTable
