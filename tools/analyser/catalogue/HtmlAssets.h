#pragma once

/** The catalogue page's style sheet and script (html/catalogue.css and html/catalogue.js),
    built into the analyser so that every page carries them inline. */
namespace HtmlAssets
{
/** The style sheet, NUL-terminated. */
extern const char* const styleSheet;

/** The script, NUL-terminated. */
extern const char* const script;
} // namespace HtmlAssets
