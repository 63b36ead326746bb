#include "text/StrictUtf8.h"

#include <cstdint>

bool isStrictlyValidUtf8 (const char* bytes, std::size_t size) noexcept
{
    const auto* text = reinterpret_cast<const std::uint8_t*> (bytes);
    std::size_t i = 0;

    while (i < size)
    {
        const auto lead = text[i];

        if (lead == 0)
            return true;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The number of continuation bytes, and the range the second byte must lie in so that
        // the form is neither overlong, nor a surrogate, nor beyond U+10FFFF.
        std::size_t extra = 0;
        std::uint8_t secondLow = 0x80, secondHigh = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            secondLow = lead == 0xe0 ? 0xa0 : 0x80;
            secondHigh = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            secondLow = lead == 0xf0 ? 0x90 : 0x80;
            secondHigh = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        if (size - i <= extra)
            return false;

        if (text[i + 1] < secondLow || text[i + 1] > secondHigh)
            return false;

        for (std::size_t k = 2; k <= extra; ++k)
            if ((text[i + k] & 0xc0) != 0x80)
                return false;

        i += extra + 1;
    }

    return true;
}
