#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <string>

/** Writes report files whole or not at all: into a temporary file beside the target, which
    then replaces the target, so an interrupted or failed run never leaves half a file. */
namespace OutputFiles
{
/** Writes text; on failure returns false with a one-line reason. */
bool writeText (const juce::File& target, const std::string& text, juce::String& error);

/** Writes whatever the function writes to the stream (false from it is a failure); on
    failure returns false with a one-line reason, or the function's own when it set one. */
bool writeWith (const juce::File& target, const std::function<bool (juce::OutputStream&, juce::String& reason)>& write, juce::String& error);

/** Writes a PNG; on failure returns false with a one-line reason. */
bool writePng (const juce::File& target, const juce::Image& image, juce::String& error);

/** True when a path names a folder: an existing one, or one written with a trailing slash. */
bool namesFolder (const juce::String& path);

/** The file for one of several reports inside a folder: the audio file's name with another
        extension, made unique among the names already used. */
juce::File fileInFolder (const juce::File& folder, const juce::String& audioName, const juce::String& extension, juce::StringArray& usedNames);
} // namespace OutputFiles
