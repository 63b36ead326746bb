/*
 * Decides whether an address may be opened in the browser. isSafeDownloadUrl refuses the whole
 * address on one character outside the plain set, then checks the scheme and cuts out the
 * authority, whose host and port the helpers judge. They look at form alone: nothing is resolved
 * or contacted. downloadPageFor makes a juce::URL only after that check.
 */
#include "update/DownloadLink.h"

namespace
{
bool isAsciiLetterOrDigit (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

/** Characters legal in an address, less the ones a shell treats specially inside double
    quotes ('$', '`', '\\', '"'), which no address we link to needs. */
bool isPlainAddressCharacter (juce::juce_wchar c)
{
    return isAsciiLetterOrDigit (c) || juce::String ("-._~:/?#[]@!&'()*+,;=%").containsChar (c);
}

bool isHostName (const juce::String& host)
{
    if (host.isEmpty() || host.startsWithChar ('.') || host.startsWithChar ('-'))
        return false;

    return host.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.");
}

bool isBracketedIpAddress (const juce::String& host)
{
    return host.length() > 2 && host.startsWithChar ('[') && host.endsWithChar (']')
           && host.substring (1, host.length() - 1).containsOnly ("0123456789abcdefABCDEF:.");
}

bool isHostAndPort (const juce::String& hostAndPort)
{
    // For "example.com:8080" portStart is 11; for "[::1]:8080" it is 5, past the bracket, so the
    // colons inside an IP address are not taken for the port's. A missing colon gives -1 and a
    // missing closing bracket 0; then the whole text is judged as the host.
    const auto portStart = hostAndPort.startsWithChar ('[')
                               ? hostAndPort.indexOfChar (']') + 1
                               : hostAndPort.indexOfChar (':');

    const auto host = portStart > 0 ? hostAndPort.substring (0, portStart) : hostAndPort;
    const auto portPart = portStart > 0 ? hostAndPort.substring (portStart) : juce::String();

    if (portPart.isNotEmpty() && ! (portPart.startsWithChar (':') && portPart.substring (1).containsOnly ("0123456789")))
        return false;

    return isHostName (host) || isBracketedIpAddress (host);
}
} // namespace

bool isSafeDownloadUrl (const juce::String& address)
{
    for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isPlainAddressCharacter (*p))
            return false;

    const auto schemeEnd = address.indexOf ("://");

    // Here -1 means no "://" and 0 means nothing before it. Empty text ends here too, since the
    // loop above finds no character to refuse.
    if (schemeEnd <= 0)
        return false;

    const auto scheme = address.substring (0, schemeEnd).toLowerCase();

    if (scheme != "https" && scheme != "http")
        return false;

    const auto afterScheme = address.substring (schemeEnd + 3);
    const auto authority = afterScheme.substring (0, afterScheme.indexOfAnyOf ("/?#") >= 0 ? afterScheme.indexOfAnyOf ("/?#") : afterScheme.length());

    // User information before an '@' is not part of the host.
    return isHostAndPort (authority.fromLastOccurrenceOf ("@", false, false));
}

std::optional<juce::URL> downloadPageFor (const juce::String& address)
{
    if (! isSafeDownloadUrl (address))
        return std::nullopt;

    return juce::URL (address);
}
