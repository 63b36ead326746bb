#include "update/NetworkLibrary.h"

#include <juce_core/juce_core.h>

namespace NetworkLibrary
{
bool isAvailable()
{
#if JUCE_LINUX && JUCE_USE_CURL && JUCE_LOAD_CURL_SYMBOLS_LAZILY
    // The framework takes the first of these that opens and needs every one of these functions
    // from it; without them it has nothing to make a request with.
    static const bool available = []
    {
        for (const auto* name : { "libcurl.so", "libcurl.so.4", "libcurl.so.3", "libcurl-gnutls.so.4", "libcurl-gnutls.so.3" })
        {
            juce::DynamicLibrary library;

            if (! library.open (name))
                continue;

            for (const auto* function : { "curl_easy_init", "curl_easy_setopt", "curl_easy_cleanup", "curl_easy_getinfo",
                                          "curl_multi_add_handle", "curl_multi_cleanup", "curl_multi_fdset",
                                          "curl_multi_info_read", "curl_multi_init", "curl_multi_perform",
                                          "curl_multi_remove_handle", "curl_multi_timeout", "curl_slist_append",
                                          "curl_slist_free_all", "curl_version_info" })
                if (library.getFunction (function) == nullptr)
                    return false;

            return true;
        }

        return false;
    }();

    return available;
#else
    return true;
#endif
}
} // namespace NetworkLibrary
