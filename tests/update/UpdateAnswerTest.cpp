/*
 * Pins down how an update answer travels from raw bytes to usable fields and into the cache and
 * back. Bytes become text, text becomes a JSON value or a void one, and only then are the fields
 * read, so each stage is tested with input that the next must not have to handle. The cache tests
 * use the same parser, since a cached answer is the service's fields plus a time and a version.
 * Time is passed in as a constant, so no result depends on the machine's clock.
 */
#include "update/UpdateAnswer.h"

#include <gtest/gtest.h>

namespace
{
// Some cache cases spell this instant out in text, such as 1.8e12 and 1799999999999.5, so changing
// it means changing them too.
constexpr juce::int64 nowMs = 1'800'000'000'000;
constexpr juce::int64 dayMs = 24 * 60 * 60 * 1000;

juce::String repeated (const char* text, int times)
{
    return juce::String::repeatedString (text, times);
}
} // namespace

TEST (UpdateAnswer, ReadsTheServiceKeysAndLeavesTheTextsEmptyWithoutAnUpdate)
{
    // The flag arrives as the number 1 and the version as the number 2, and both must convert. The
    // unknown key "otra" must not disturb the rest.
    const auto update = UpdateAnswer::fromJson (UpdateAnswer::parse (
        R"({"hay_actualizacion": 1, "es_mayor": true, "version_disponible": 2, "changelog": "Mejoras \u00e1",
            "url_descarga": "https://orvenhal.com/d", "otra": [1, 2]})"));
    EXPECT_TRUE (update.updateAvailable);
    EXPECT_TRUE (update.isMajor);
    EXPECT_EQ (update.availableVersion, "2");
    EXPECT_EQ (update.changelog, juce::String::fromUTF8 ("Mejoras \xc3\xa1"));
    EXPECT_EQ (update.downloadUrl, "https://orvenhal.com/d");

    // The address is present in the JSON but must be dropped, because the flag says there is no
    // update.
    const auto none = UpdateAnswer::fromJson (UpdateAnswer::parse (R"({"hay_actualizacion": false, "url_descarga": "https://x.com"})"));
    EXPECT_FALSE (none.updateAvailable);
    EXPECT_TRUE (none.downloadUrl.isEmpty());

    EXPECT_TRUE (UpdateAnswer::parse (R"([{"hay_actualizacion": true}])").isArray());
}

TEST (UpdateAnswer, TextTheFrameworksParserWouldMishandleIsNotJson)
{
    // Each of these reads past the end of the text, overflows a 64-bit integer or the stack
    // in the framework's parser; all of them are simply "not JSON".
    const juce::String hostile[] = {
        "[-",
        "{\"a\": - ",
        "{\"a\": -x}",
        "[12345678901234567890]",
        "{\"checkedAtMs\": -9999999999999999999}",
        "{\"es_mayor\": 1e3033720358469}",
        "{\"es_mayor\": 1.5E-00001}",
        repeated ("[", 33) + repeated ("]", 33),
        repeated ("{\"a\":", 40) + "1" + repeated ("}", 40),
    };

    // A void result is how parse reports a refusal, so callers can tell it from an empty object or
    // array.
    for (const auto& text : hostile)
        EXPECT_TRUE (UpdateAnswer::parse (text).isVoid()) << text;

    // What the service and the cache really hold still parses: a minus inside a string,
    // negative and long-but-safe numbers, nesting up to the limit.
    EXPECT_EQ (static_cast<juce::int64> (UpdateAnswer::parse ("{\"a\": -123456789012345678}")["a"]), -123456789012345678LL);
    // The digits would overflow as a number, but inside quotes they are only text.
    EXPECT_TRUE (UpdateAnswer::parse ("{\"a\": \"[- 99999999999999999999\"}").isObject());
    EXPECT_TRUE (UpdateAnswer::parse ("{\"a\": - 1.5e3}").isObject());
    // Four exponent digits with a leading zero pass, while the five of 1.5E-00001 above are
    // refused.
    EXPECT_EQ (static_cast<double> (UpdateAnswer::parse ("[1.5E-0300]")[0]), 1.5e-300);
    // 32 levels pass and the 33 in the list above fail, which fixes the limit from both sides.
    EXPECT_TRUE (UpdateAnswer::parse (repeated ("[", 32) + repeated ("]", 32)).isArray());
}

TEST (UpdateAnswer, CacheIsFreshOnlyWithAWholeTimeWithinTheDayForThisVersion)
{
    struct Case
    {
        juce::String text;
        bool fresh;
    };

    // Both arguments are pasted in as raw JSON, so a case can supply a number, a quoted string or
    // true.
    const auto cache = [] (const juce::String& checkedAt, const juce::String& version = "\"1.0.0\"")
    {
        return "{\"checkedAtMs\": " + checkedAt + ", \"checkedAgainstVersion\": " + version + ", \"hay_actualizacion\": true}";
    };

    // Both ends of the window count as fresh: an age of exactly one day passes and one millisecond
    // more fails, as does a time one millisecond ahead. 1.8e12 passes because it is whole,
    // although written as a floating-point number.
    const Case cases[] = {
        { cache (juce::String (nowMs - dayMs)), true },
        { cache (juce::String (nowMs)), true },
        { cache (juce::String (nowMs - dayMs - 1)), false },
        { cache (juce::String (nowMs + 1)), false },
        { cache (juce::String (nowMs - 1000), "\"0.9.0\""), false },
        { cache ("1.8e12"), true },
        { cache ("1799999999999.5"), false },
        { cache ("1e300"), false },
        { cache ("-1e300"), false },
        { cache ("\"1799999999999\""), false },
        { cache ("true"), false },
        { "{\"checkedAgainstVersion\": \"1.0.0\"}", false },
        { "[" + cache (juce::String (nowMs)) + "]", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateAnswer::isFreshCache (UpdateAnswer::parse (c.text), "1.0.0", nowMs, dayMs), c.fresh) << c.text;
}

TEST (UpdateAnswer, CacheTextReadsBackAsTheSameAnswer)
{
    UpdateAnswer answer;
    answer.updateAvailable = true;
    answer.isMajor = true;
    answer.availableVersion = "2.0";
    // Line breaks, quotes, a backslash and a tab all need escaping in JSON, so a writer that
    // missed one would fail here.
    answer.changelog = juce::String::fromUTF8 ("l\xc3\xadnea 1\nl\xc3\xadnea 2 \"citada\" \\ \t");
    answer.downloadUrl = "https://orvenhal.com/d?x=1&y=2";

    const auto cached = UpdateAnswer::parse (UpdateAnswer::cacheText (answer, "1.0.0", nowMs));
    EXPECT_TRUE (UpdateAnswer::isFreshCache (cached, "1.0.0", nowMs, dayMs));

    const auto reread = UpdateAnswer::fromJson (cached);
    EXPECT_TRUE (reread.updateAvailable);
    EXPECT_TRUE (reread.isMajor);
    EXPECT_EQ (reread.availableVersion, answer.availableVersion);
    EXPECT_EQ (reread.changelog, answer.changelog);
    EXPECT_EQ (reread.downloadUrl, answer.downloadUrl);
}

TEST (UpdateAnswer, BytesDecodeAsTheFrameworkDecodesAStreamWithoutReadingPastThem)
{
    struct Case
    {
        std::vector<unsigned char> bytes;
        juce::String text;
    };

    // Byte-order marks select the encoding and vanish from the text. Bytes that are not valid
    // UTF-8 are read as Windows-1252, so 0x80 becomes the euro sign.
    const Case cases[] = {
        { { 0xef, 0xbb, 0xbf }, "" }, // a byte-order mark alone: the framework reads one byte past it
        { { 0xef, 0xbb, 0xbf, '{', '}' }, "{}" },
        { { 0xff, 0xfe, '{', 0, '}', 0 }, "{}" },
        { { '{', 0xe1, '}' }, juce::String::fromUTF8 ("{\xc3\xa1}") }, // not UTF-8: Windows-1252
        // A lead byte without its continuation, which the framework takes for UTF-8.
        { { '{', 0xc3, 0xc3, '}' }, juce::String::fromUTF8 ("{\xc3\x83\xc3\x83}") },
        { { 0x80, 0x9f }, juce::String::fromUTF8 ("\xe2\x82\xac\xc5\xb8") },
        { { 'x' }, "x" },
        { {}, "" },
    };

    for (const auto& c : cases)
    {
        // A heap copy of exactly these bytes, so that the address sanitizer sees any read past them.
        const auto copy = std::make_unique<unsigned char[]> (c.bytes.size() + 0);
        std::copy (c.bytes.begin(), c.bytes.end(), copy.get());
        EXPECT_EQ (UpdateAnswer::textFromBytes (copy.get(), c.bytes.size()), c.text) << c.text;
    }
}
