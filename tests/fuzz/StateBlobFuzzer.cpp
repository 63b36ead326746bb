// Fuzz target: the state blob a host hands back to setStateInformation.
//
// Invariants: no crash, hang or undefined behaviour on any bytes; every parameter stays within
// its range afterwards; the blob the processor then writes restores exactly the same values in
// a fresh processor, which saves it back as the same bytes.

#include "FuzzSupport.h"

#include "engine/ZarvAudioProcessor.h"

#include <cmath>

namespace
{
void checkParametersInRange (ZarvAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto normalised = parameter->getValue();
        fuzz::check (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f, "normalised value in [0, 1]", juce::String (normalised));
    }

    const auto gain = processor.inputGainParam->get();
    fuzz::check (gain >= -10.0f && gain <= 6.0f, "input gain within -10 to 6 dB", juce::String (gain));

    for (auto* choice : { processor.calibrationModeParam, processor.reactionPositionParam })
        fuzz::check (choice->getIndex() >= 0 && choice->getIndex() <= 2, "choice index 0 to 2", juce::String (choice->getIndex()));
}

/** The XML text of a blob the processor wrote, for messages. */
juce::String xmlOf (const juce::MemoryBlock& blob)
{
    return blob.getSize() > 9 ? juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, static_cast<int> (blob.getSize()) - 9) : juce::String();
}

/** Parameter values, for messages. */
juce::String describe (const juce::Array<float>& values)
{
    juce::StringArray texts;

    for (auto v : values)
        texts.add (juce::String (v));

    return texts.joinIntoString (", ");
}

juce::Array<float> valuesOf (ZarvAudioProcessor& processor)
{
    juce::Array<float> values;

    for (auto* parameter : processor.getParameters())
        values.add (parameter->getValue());

    return values;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseFrameworkOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;

    ZarvAudioProcessor processor;
    processor.setStateInformation (data, static_cast<int> (size));
    checkParametersInRange (processor);

    juce::MemoryBlock written;
    processor.getStateInformation (written);
    fuzz::check (written.getSize() > 9, "the processor writes a blob");

    ZarvAudioProcessor restored;
    restored.setStateInformation (written.getData(), static_cast<int> (written.getSize()));
    fuzz::check (valuesOf (restored) == valuesOf (processor), "a blob the processor wrote restores exactly",
                 xmlOf (written) + " restores " + describe (valuesOf (restored)) + " instead of " + describe (valuesOf (processor)));

    // Saving and restoring is a fixed point from the first save on: the same bytes every time.
    juce::MemoryBlock rewritten;
    restored.getStateInformation (rewritten);
    fuzz::check (rewritten == written, "a restored blob saves back as the same bytes", xmlOf (written) + " then " + xmlOf (rewritten));
    return 0;
}
