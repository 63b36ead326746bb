// libcurl, unlike the curl command, takes its certificate authorities only from the file it was
// built with (the system store), and ignores CURL_CA_BUNDLE and SSL_CERT_FILE. These tests serve
// HTTPS on loopback with an authority they make themselves; to trust it without touching the
// system, every transfer gets that authority's file when CURL_CA_BUNDLE names one, the way the
// curl command does. Verification itself stays on: a server that the bundle does not vouch for
// is still refused.
//
// The framework opens libcurl by name when the first request is made, as the shipped plug-in
// does. This file is built as a small "libcurl.so" in a folder that the update test programs
// search first (their run path): it defines only this function and takes everything else from
// the real libcurl, which it links.

#include <cstdlib>
#include <curl/curl.h>
#include <dlfcn.h>

extern "C" __attribute__ ((visibility ("default"))) CURLMcode curl_multi_add_handle (CURLM* multiHandle, CURL* easyHandle)
{
    using AddHandle = CURLMcode (*) (CURLM*, CURL*);
    static const auto libraryAddHandle = reinterpret_cast<AddHandle> (dlsym (RTLD_NEXT, "curl_multi_add_handle"));

    if (libraryAddHandle == nullptr)
        return CURLM_INTERNAL_ERROR;

    if (const char* bundle = std::getenv ("CURL_CA_BUNDLE"))
        curl_easy_setopt (easyHandle, CURLOPT_CAINFO, bundle);

    return libraryAddHandle (multiHandle, easyHandle);
}
