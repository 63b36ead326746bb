#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** Text made safe for the catalogue page. File names and error reasons come from file
    systems and shards written elsewhere, so everything that is not the page's own markup goes
    through here. */
namespace HtmlText
{
/** Text for an element's content or a quoted attribute value: &, <, >, " and ' become
    references, and control characters (never valid in HTML) become U+FFFD, as do bytes that
    are not UTF-8. */
std::string escape (const std::string& text);
std::string escape (const juce::String& text);

/** A relative path as the value of an href: every byte outside the unreserved characters
    and '/' percent-encoded, so a file name can never become a scheme such as "javascript:". */
std::string pathHref (const juce::String& relativePath);
} // namespace HtmlText
