#pragma once

#include <juce_core/juce_core.h>

/**
    What the update service answered, or what the cache file kept of an answer: the reading
    and checking that the version checker applies to text from the network or from a file
    anyone can edit. Nothing here touches the network, the disk or another thread.

    Bad text never throws, crashes or takes unbounded time or memory: text that is not JSON,
    nested deeper than maxNestingDepth or holding numbers the framework's parser cannot hold
    parses as nothing, and what is read stays within the text it came from.
*/
struct UpdateAnswer final
{
    /** A newer version exists. */
    bool updateAvailable = false;

    /** The newer version is a major one. */
    bool isMajor = false;

    /** The newer version's text. */
    juce::String availableVersion;

    /** The newer version's change notes. */
    juce::String changelog;

    /** The download page's address, unchecked: see isSafeDownloadUrl. */
    juce::String downloadUrl;

    /** Decodes an answer's body or a cache file's bytes as the framework decodes a stream's
        data (UTF-16 with a byte-order mark, else UTF-8 with or without one, else
        Windows-1252), but without its two faults: it reads one byte past data that holds only
        a UTF-8 byte-order mark, and it takes malformed UTF-8 for UTF-8, which its parsers then
        step past the end of. */
    static juce::String textFromBytes (const void* data, size_t size);

    /** Parses an answer or a cache file's text as JSON; a void var when it is not JSON or
        lies outside the flat shape the service and the cache use (see above). */
    static juce::var parse (const juce::String& text);

    /** Reads the result from a parsed answer or cache object: absent keys read as false or
        empty, and without an update the other keys are not read. */
    static UpdateAnswer fromJson (const juce::var& json);

    /** The cache file's text for this result, checked at checkedAtMs against currentVersion:
        one JSON object with the keys below, in this order, in the framework's multi-line
        layout. */
    static juce::String cacheText (const UpdateAnswer& answer, const juce::String& currentVersion, juce::int64 checkedAtMs);

    /** True when a parsed cache file is an object written for this version at most
        lifetimeMs before nowMs (and not after it). */
    static bool isFreshCache (const juce::var& cached, const juce::String& currentVersion, juce::int64 nowMs, juce::int64 lifetimeMs);

    /** When the cached answer was received, in milliseconds since 1970. */
    static constexpr const char* checkedAtKey = "checkedAtMs";
    /** The version the cached answer was given for. */
    static constexpr const char* checkedVersionKey = "checkedAgainstVersion";
    /** A newer version exists. */
    static constexpr const char* updateAvailableKey = "hay_actualizacion";
    /** The newer version is a major one. */
    static constexpr const char* majorUpdateKey = "es_mayor";
    /** The newer version's text. */
    static constexpr const char* availableVersionKey = "version_disponible";
    /** The newer version's change notes. */
    static constexpr const char* changelogKey = "changelog";
    /** The download page's address. */
    static constexpr const char* downloadUrlKey = "url_descarga";

    /** Deepest nesting of arrays and objects that is parsed; ours are flat. */
    static constexpr int maxNestingDepth = 32;

    /** Longest run of digits in a number that is parsed: the framework's parser adds them up
        in a 64-bit integer, which more than 18 digits could overflow. */
    static constexpr int maxNumberDigits = 18;

    /** Longest run of digits in an exponent that is parsed: the framework's parser adds them up
        in a 32-bit integer, and no double needs more than three. */
    static constexpr int maxExponentDigits = 4;
};
