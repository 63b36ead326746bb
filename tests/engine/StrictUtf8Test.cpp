#include "text/StrictUtf8.h"

#include <gtest/gtest.h>

#include <string>

TEST (StrictUtf8, AcceptsWellFormedTextAndRefusesEveryMalformedSequence)
{
    struct Case
    {
        std::string bytes;
        bool valid;
    };

    const Case cases[] = {
        { "", true },
        { "PARAMETERS", true },
        { "R\xc3\xa1pida", true },
        { "\xe2\x82\xac \xf0\x9f\x8e\xb5 \xf4\x8f\xbf\xbf", true },
        { std::string ("ok\0\xff", 4), true }, // a zero ends the text
        { "\xc3", false },                       // cut short
        { "\xc3\xc3", false },                   // a lead byte where a continuation belongs
        { "\x80", false },                       // a continuation without a lead
        { "\xc0\xaf", false },                   // overlong
        { "\xe0\x80\xaf", false },               // overlong
        { "\xed\xa0\x80", false },               // a surrogate
        { "\xf4\x90\x80\x80", false },           // above U+10FFFF
        { "\xf5\x80\x80\x80", false },
        { "\xe2\x82", false },
        { "\xff", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isStrictlyValidUtf8 (c.bytes.data(), c.bytes.size()), c.valid) << testing::PrintToString (c.bytes);
}
