#pragma once

#include "catalogue/CatalogueOverview.h"
#include "catalogue/HtmlOverview.h"

#include <memory>

/** The catalogue page (--html): one self-contained HTML file for a run, in Spanish, with the
    run's settings, the whole catalogue at a glance, and a table of every file that sorts and
    filters in the browser, each file with its curves and a link to its report picture.

    The files come in one by one, as their JSON objects (the ones --jsonl writes, so shards
    give the same page as one run), and go straight to a spool file in the temporary folder,
    small: nothing of a file's block series but its curves. The page is put together at the
    end, its rows in the order of their names so that it does not depend on the order the
    files came in, and written whole or not at all. */
class HtmlReport final
{
public:
    /** A page for the given file; the verdicts use the required share of time within
        tolerance (0 to 1). */
    HtmlReport (const juce::File& target, double requiredShare);
    ~HtmlReport();

    /** Adds one file: the object of an analysed file or of one that failed. The picture is
        the file's report picture, if one was written; the page links it by a path relative
        to its own folder. Objects without a file name are left out. */
    void add (const JsonText::Value& fileObject, const juce::File& picture = {});

    /** Writes the page with the catalogue summary (the value of --jsonl's "summary"). On
        failure returns false with a one-line reason and leaves no page, nor part of one. */
    bool finish (const JsonText::Value& summary, juce::String& error);

    /** How many failures the page lists by name above the table (the table has them all). */
    static constexpr size_t listedFailures = 100;

private:
    class Spool;
    bool writePage (juce::OutputStream& out, const JsonText::Value& summary, juce::String& error);

    juce::File target;
    CatalogueOverview overview;
    std::unique_ptr<Spool> spool;
    std::vector<HtmlOverview::Failure> failures;
};
