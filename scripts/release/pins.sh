# shellcheck shell=bash disable=SC2034
# What the macOS and Windows release builds download from outside their runner images, pinned.
# Sourced by the scripts beside this file. A download is used only when it matches its pin:
# JUCE by the commit its tag names (git checks every object against it), pluginval by the
# SHA-256 of its release archive. An empty pin stops the build with the command that finds
# the value; fill it from a machine you trust and commit it.

# JUCE, the framework the plug-in is built with. Debian's package (scripts/fetch-juce.sh) leaves
# out the Audio Unit client and the codecs and image libraries that JUCE bundles for macOS and
# Windows, so those builds take JUCE's own tree of the same version.
#   git ls-remote https://github.com/juce-framework/JUCE.git 'refs/tags/8.0.6^{}' 'refs/tags/8.0.6'
# (the peeled "^{}" line, when there is one, is the commit of an annotated tag)
JUCE_REPOSITORY=https://github.com/juce-framework/JUCE.git
JUCE_VERSION=8.0.6
JUCE_COMMIT=

# The Linux builds run in Docker's official Debian 12 image, by tag: apt checks every package
# installed in it against Debian's signatures. To fix the image itself, pin its digest here:
#   docker pull debian:12 && docker inspect --format '{{index .RepoDigests 0}}' debian:12
DEBIAN_IMAGE=debian:12

# pluginval, the plug-in validator run at strictness 10 on the AU and the VST3. Its release
# archives, one per system:
#   curl -sSfL -O https://github.com/Tracktion/pluginval/releases/download/v1.0.3/pluginval_macOS.zip
#   shasum -a 256 pluginval_macOS.zip        (and the same for pluginval_Windows.zip)
PLUGINVAL_VERSION=v1.0.3
PLUGINVAL_SHA256_MACOS=
PLUGINVAL_SHA256_WINDOWS=
