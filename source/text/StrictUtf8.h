#pragma once

#include <cstddef>

/** True when the bytes are well-formed UTF-8 in the strict sense of the standard: every lead
    byte followed by exactly its continuation bytes (10xxxxxx), no overlong forms, no
    surrogates, nothing above U+10FFFF. A zero byte ends the text, as it does for the
    framework's strings.

    Text from outside (a host's state blob, the update service's answer, the cache file) must
    pass this before the framework's strings or parsers see it as UTF-8: the framework's own
    check takes any continuation byte for granted, and its parsers then step over a malformed
    lead byte as if its continuation bytes were there, past the end of the text. */
bool isStrictlyValidUtf8 (const char* bytes, std::size_t size) noexcept;
