#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The state blob a host stores with its project: the parameter tree as the framework's
    binary-wrapped XML, root "PARAMETERS", one "PARAM" child with "id" and "value" per
    parameter.

    The children are always written in one canonical order, that of their IDs (the order in
    which a fresh tree of the framework holds them), whatever order the tree came to hold them
    in: a state restored and saved again is the very same bytes, as hosts and version control
    compare them. Reading accepts the children in any order, ignores unknown ones and gives a
    missing parameter its default. */
class ParameterStateBlob final
{
public:
    /** Writes the tree's current values into the block, replacing its contents. */
    static void write (juce::AudioProcessorValueTreeState& tree, juce::MemoryBlock& destination);

    /** Replaces the tree's state with the blob's values if the blob is valid; anything else is
        ignored and leaves every parameter as it was. */
    static void read (juce::AudioProcessorValueTreeState& tree, const void* data, int sizeInBytes);

private:
    ParameterStateBlob() = delete;
};
