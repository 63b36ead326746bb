// Fuzz target: the update service's answer and the cache file's text, read the way the version
// checker reads them.
//
// Invariants: no crash, undefined behaviour, unbounded recursion or allocation on any text; the
// texts read never outgrow the text they came from; a cache written from the result reads back
// as the same result; and only a plain http(s) address with a host, free of anything a shell
// would act on, ever reaches the browser seam.

#include "FuzzSupport.h"

#include "update/DownloadLink.h"
#include "update/OrvenhalVersionChecker.h"
#include "update/UpdateAnswer.h"

namespace
{
/** Checked without the code under test: what the browser would be handed is a web address. */
void checkHandedToBrowser (const juce::URL& page)
{
    const auto text = page.toString (true);
    const auto lower = text.toLowerCase();
    fuzz::check (lower.startsWith ("https://") || lower.startsWith ("http://"), "only http(s) reaches the browser", text);

    // The host: what follows the scheme, up to the path, query or fragment, after any user name.
    const auto afterScheme = text.fromFirstOccurrenceOf ("://", false, false);
    const auto authorityEnd = afterScheme.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd >= 0 ? afterScheme.substring (0, authorityEnd) : afterScheme;
    const auto host = authority.fromLastOccurrenceOf ("@", false, false);
    fuzz::check (host.isNotEmpty() && ! host.startsWithChar (':'), "the address names a host", text);

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        fuzz::check (c > 0x20 && c < 0x7f && c != '"' && c != '$' && c != '`' && c != '\\', "nothing a shell acts on", text);
    }
}

void checkAddress (const juce::String& address)
{
    if (const auto page = downloadPageFor (address))
        checkHandedToBrowser (*page);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseFrameworkOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The checker reads no more of an answer than this, and no larger cache file.
    if (size > static_cast<std::size_t> (OrvenhalVersionChecker::maxCacheFileBytes))
        return 0;

    // The same decoding as for a body read from the network and for a file's text.
    const auto text = UpdateAnswer::textFromBytes (data, size);
    const auto json = UpdateAnswer::parse (text);
    const auto answer = UpdateAnswer::fromJson (json);

    if (! answer.updateAvailable)
        fuzz::check (answer.availableVersion.isEmpty() && answer.changelog.isEmpty() && answer.downloadUrl.isEmpty(), "no update, no texts");

    for (const auto* field : { &answer.availableVersion, &answer.changelog, &answer.downloadUrl })
        fuzz::check (field->getNumBytesAsUTF8() <= size * 3 + 64, "a text read stays within its source");

    checkAddress (answer.downloadUrl);
    checkAddress (text);

    constexpr juce::int64 nowMs = 1'800'000'000'000;
    const auto fresh = UpdateAnswer::isFreshCache (json, "1.0.0", nowMs, OrvenhalVersionChecker::cacheLifetimeMs);

    if (fresh)
        fuzz::check (json.getDynamicObject() != nullptr, "only an object is a fresh cache");

    // What the checker would write after this answer reads back as the same result.
    if (json.isObject())
    {
        // The checker writes it with CR LF line ends.
        const auto cacheText = UpdateAnswer::cacheText (answer, "1.0.0", nowMs).replace ("\n", "\r\n");
        const auto cached = UpdateAnswer::parse (cacheText);
        fuzz::check (UpdateAnswer::isFreshCache (cached, "1.0.0", nowMs, OrvenhalVersionChecker::cacheLifetimeMs), "a cache just written is fresh", cacheText);

        const auto reread = UpdateAnswer::fromJson (cached);
        fuzz::check (reread.updateAvailable == answer.updateAvailable && reread.isMajor == answer.isMajor
                         && reread.availableVersion == answer.availableVersion && reread.changelog == answer.changelog
                         && reread.downloadUrl == answer.downloadUrl,
                     "a cache written from an answer reads back as that answer",
                     cacheText);
    }

    return 0;
}
