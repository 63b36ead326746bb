#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    True when an address may be handed to the system's browser as a download page.

    The address comes from the network or from a file anyone can edit, and on some systems the
    browser is started through a shell. So only a plain web address is accepted: "https:" or
    "http:", followed by "//" and a host name (or a bracketed IP address) with an optional
    numeric port, made solely of characters that are legal in an address and mean nothing to a
    shell. Everything else (other schemes such as "file:" or "javascript:", no host, spaces,
    quotes, "$", backslashes, control or non-ASCII characters, empty text) is refused.
*/
bool isSafeDownloadUrl (const juce::String& address);

/** The page to hand to the browser for an address from the update check: the address itself
    when isSafeDownloadUrl accepts it, nothing otherwise. Every path to the browser goes
    through here. */
std::optional<juce::URL> downloadPageFor (const juce::String& address);
