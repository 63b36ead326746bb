/*
 * Turns untrusted text into HTML text or link paths by walking its UTF-8 bytes. Both escape
 * overloads end in the std::string one, which asks sequenceLength at each position whether a valid
 * character starts there, then copies it, replaces it or writes a reference. pathHref needs no
 * such decoding, because it encodes byte by byte.
 */
#include "catalogue/HtmlText.h"

namespace HtmlText
{
namespace
{
    constexpr const char* replacement = "\xef\xbf\xbd"; // U+FFFD

    /** The length of the UTF-8 sequence at text[i] when it is one HTML allows as a character
        of a document, or 0: not UTF-8 (overlong, a surrogate, past U+10FFFF), a C1 control
        or a noncharacter. ASCII is checked by the caller. */
    size_t sequenceLength (const std::string& text, size_t i)
    {
        const auto byte = [&text] (size_t k)
        { return (unsigned int) static_cast<unsigned char> (text[k]); };

        const auto lead = byte (i);
        // Lead bytes 0xc0, 0xc1 and those above 0xf4 can start no valid sequence, and a
        // continuation byte cannot start one either, so all of them give 0.
        const size_t length = lead < 0x80 ? 1 : (lead >= 0xc2 && lead <= 0xdf) ? 2
                                            : (lead >= 0xe0 && lead <= 0xef)   ? 3
                                            : (lead >= 0xf0 && lead <= 0xf4)   ? 4
                                                                               : 0;

        if (length == 0 || i + length > text.size())
            return 0;

        // The mask keeps the lead's payload bits: 0x1f, 0x0f or 0x07 for two, three or four bytes.
        // For C3 A9 that is 0x03, then 0x03 << 6 | 0x29 = 0xE9, which is é.
        unsigned int codePoint = length == 1 ? lead : lead & (0xffu >> (length + 1));

        for (size_t k = 1; k < length; ++k)
        {
            if ((byte (i + k) & 0xc0) != 0x80)
                return 0;

            codePoint = (codePoint << 6) | (byte (i + k) & 0x3f);
        }

        // Indexed by length: the lowest code point that needs that many bytes. E0 80 80 decodes to
        // 0, below 0x800, and is refused as overlong. The 0xfffe test catches the last two code
        // points of every plane, such as U+1FFFF.
        constexpr unsigned int smallest[] { 0, 0, 0x80, 0x800, 0x10000 };
        const auto nonCharacter = (codePoint >= 0xfdd0 && codePoint <= 0xfdef) || (codePoint & 0xfffe) == 0xfffe;

        if (codePoint < smallest[length] || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)
            || (codePoint >= 0x80 && codePoint <= 0x9f) || nonCharacter)
            return 0;

        return length;
    }
} // namespace

std::string escape (const std::string& text)
{
    std::string out;
    out.reserve (text.size() + text.size() / 8);

    for (size_t i = 0; i < text.size();)
    {
        const auto c = text[i];
        const auto length = sequenceLength (text, i);

        if (length == 0)
        {
            // Only one byte is skipped, so reading resumes at the next possible start. A cut-off
            // E2 82 before "A" gives two replacements and keeps the "A".
            out += replacement;
            ++i;
            continue;
        }

        if (length > 1)
        {
            out.append (text, i, length);
            i += length;
            continue;
        }

        switch (c)
        {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                // A tab becomes a space; line breaks, the other controls and DEL become U+FFFD, so
                // the result stays on one line.
                if (static_cast<unsigned char> (c) < 0x20 || c == 0x7f)
                    out += c == '\t' ? std::string (" ") : std::string (replacement);
                else
                    out += c;
        }

        ++i;
    }

    return out;
}

std::string escape (const juce::String& text)
{
    return escape (text.toStdString());
}

std::string pathHref (const juce::String& relativePath)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;

    // Works on UTF-8 bytes, so é becomes "%C3%A9". A colon becomes "%3A" and a percent sign "%25".
    // The output holds no character that escape would change.
    for (const auto c : relativePath.toStdString())
    {
        const auto u = static_cast<unsigned char> (c);

        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_' || u == '.' || u == '~' || u == '/')
        {
            out += c;
        }
        else
        {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }

    return out;
}
} // namespace HtmlText
