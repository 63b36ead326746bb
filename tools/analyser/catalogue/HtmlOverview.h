#pragma once

#include "catalogue/CatalogueOverview.h"

#include <functional>
#include <string>

/** The catalogue page above its table: the header with the run's settings and each band's
    count of files that pass, then the whole catalogue at a glance: how the files' medians
    spread against each band's tolerance, the integrated loudness, the files furthest out and
    the files that failed. Drawn as inline SVG, so it needs no script. */
namespace HtmlOverview
{
/** The id of the table row of a file, by name; empty when there is none. */
using RowIdOf = std::function<std::string (const juce::String& fileName)>;

/** A file that failed, and why. */
struct Failure final
{
    juce::String file, reason;
};

/** The page's header. */
std::string header (const CatalogueOverview& overview, const JsonText::Value& summary);

/** The sections between the header and the table. The failures are the first few, in the
    table's order; the summary counts them all. */
std::string sections (const CatalogueOverview& overview, const JsonText::Value& summary, const std::vector<Failure>& failures, const RowIdOf& rowIdOf);

/** The inline SVG of one band's spread of medians. */
std::string spreadChart (int band, const CatalogueOverview::BandSpread& spread);
} // namespace HtmlOverview
