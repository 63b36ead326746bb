#pragma once

#include <cstdlib>
#include <string>

/** The plug-in bundles the host tests load: the ones this build made (GRUNDVIK_<FORMAT>_BUNDLE,
    one for each plug-in format in cmake/PluginFormats.cmake), or, when the package checks set
    GRUNDVIK_TEST_<FORMAT>_BUNDLE, the ones unpacked from a package, so that the shipped
    binaries get the same tests. */
namespace BundlesUnderTest
{
inline std::string fromEnvironment (const char* variable, const char* builtBundle)
{
    const auto* value = std::getenv (variable);
    return value != nullptr && *value != '\0' ? std::string (value) : std::string (builtBundle);
}

/** The VST3 bundle folder (Grundvik.vst3). */
inline const std::string vst3 = fromEnvironment ("GRUNDVIK_TEST_VST3_BUNDLE", GRUNDVIK_VST3_BUNDLE);

/** The LV2 bundle folder (Grundvik.lv2). */
inline const std::string lv2 = fromEnvironment ("GRUNDVIK_TEST_LV2_BUNDLE", GRUNDVIK_LV2_BUNDLE);
} // namespace BundlesUnderTest
