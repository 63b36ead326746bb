/*
 * Runs isSafeDownloadUrl over a table of addresses and compares each verdict with the one stored
 * beside it. The accepted rows are http or https addresses with a host, with variations in letter
 * case, port, user part, IPv6 literal, query and percent escapes. The refused rows cover other
 * schemes, missing slashes or hosts, malformed ports and brackets, and characters such as spaces,
 * quotes, backslashes and raw non-ASCII letters. One test body serves the whole table, so a new
 * case needs only a new row.
 */
#include "update/DownloadLink.h"

#include <gtest/gtest.h>

namespace
{
struct AddressCase
{
    const char* address;
    bool safe;
};

// GoogleTest finds this overload through the parameter's own namespace, so it has to stay beside
// AddressCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo (const AddressCase& testCase, std::ostream* out) { *out << '"' << testCase.address << '"'; }

class DownloadLinkTest : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P (DownloadLinkTest, OnlyPlainWebAddressesWithAHostAreOpened)
{
    // Decoded explicitly as UTF-8 because the last row holds the bytes C3 A1, which must reach the
    // check as one accented letter.
    EXPECT_EQ (isSafeDownloadUrl (juce::String::fromUTF8 (GetParam().address)), GetParam().safe) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P (
    Addresses,
    DownloadLinkTest,
    ::testing::Values (
        AddressCase { "https://orvenhal.com/descargas/grundvik", true },
        AddressCase { "http://orvenhal.com", true },
        AddressCase { "HTTPS://Orvenhal.com/Descargas?producto=ZARV&v=1.2.0#notas", true },
        AddressCase { "https://orvenhal.com:8443/d", true },
        AddressCase { "https://cliente@orvenhal.com/d", true },
        AddressCase { "https://[2001:db8::1]:443/d", true },
        AddressCase { "https://orvenhal.com/nombre%20con%20espacio", true },

        AddressCase { "", false },
        AddressCase { "file:///usr/bin/xterm", false },
        AddressCase { "javascript:alert(1)", false },
        AddressCase { "data:text/html,<script>alert(1)</script>", false },
        AddressCase { "orvenhal://actualizar", false },
        AddressCase { "ftp://orvenhal.com/grundvik.zip", false },
        AddressCase { "/usr/bin/xterm", false },
        AddressCase { "//orvenhal.com/d", false },
        AddressCase { "https:orvenhal.com/d", false },
        AddressCase { "https://", false },
        AddressCase { "https:///d", false },
        AddressCase { "https://cliente@/d", false },
        AddressCase { "https://:443/d", false },
        AddressCase { "https://orvenhal.com:puerto/d", false },
        AddressCase { "https://[2001:db8::1/d", false },
        AddressCase { "https://.orvenhal.com/d", false },
        AddressCase { "https://orvenhal.com/\"; rm -rf ~; \"", false },
        AddressCase { "https://orvenhal.com/$(touch /tmp/x)", false },
        AddressCase { "https://orvenhal.com/`id`", false },
        AddressCase { "https://orvenhal.com/a\\b", false },
        AddressCase { "https://orvenhal.com/a b", false },
        AddressCase { " https://orvenhal.com/d", false },
        AddressCase { "https://orvenhal.com/d\n", false },
        AddressCase { "https://orvenhal.com/d\t", false },
        AddressCase { "https://orvenh\xc3\xa1l.com/d", false }));
} // namespace
