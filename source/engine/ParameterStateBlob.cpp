#include "ParameterStateBlob.h"

#include "text/StrictUtf8.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The canonical order of the children: by "id", compared as the framework's tree compares
    parameter IDs, which is the order in which a fresh tree creates them. */
struct ChildrenByID final
{
    int compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const
    {
        return first.getProperty ("id").toString().getCharPointer().compare (second.getProperty ("id").toString().getCharPointer());
    }
};

/** The XML text the framework's reader parses from a blob: min(length, size - 8) bytes
    from offset 8. Empty for a blob of 8 bytes or less, with a non-positive length, or whose
    text is not well-formed UTF-8, which the framework's XML reader would step past the end
    of (see isStrictlyValidUtf8). */
juce::String xmlTextOf (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

    if (length <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const auto textBytes = std::min (sizeInBytes - 8, length);

    if (! isStrictlyValidUtf8 (text, static_cast<std::size_t> (textBytes)))
        return {};

    return juce::String::fromUTF8 (text, textBytes);
}

/** The framework's XML reader accepts a document that stops inside its root's start tag
    or end tag, as a blob cut short does, and returns what it read: restoring that would
    reset every parameter the cut removed. A complete document always ends with '>'. */
bool endsLikeCompleteXml (const juce::String& text)
{
    return text.trimEnd().endsWithChar ('>');
}

/** The framework's XML reader loops for ever on a processing instruction ("<?...?>")
    followed by text inside an element, and a host would hang loading the project. A blob
    of ours holds none after the declaration at its start, so a blob that does is not ours. */
bool hasProcessingInstructionPastTheDeclaration (const juce::String& text)
{
    const auto trimmed = text.trimStart();
    const auto afterDeclaration = trimmed.startsWith ("<?") ? trimmed.indexOf (2, "?>") : 0;
    return afterDeclaration < 0 || trimmed.indexOf (afterDeclaration, "<?") >= 0;
}

/** The first child element whose "id" is the parameter's ID, as the framework's tree would
    find it. */
const juce::XmlElement* findParameterElement (const juce::XmlElement& root, const juce::String& parameterID)
{
    for (const auto* element : root.getChildIterator())
        if (element->getStringAttribute ("id") == parameterID)
            return element;

    return nullptr;
}

/** The framework's number reader adds an exponent's digits up in an int without checking
    for overflow; no double needs more than three of them, so an exponent of more than
    four digits makes the text no number at all. */
bool hasReadableExponent (const juce::String& text)
{
    constexpr int maxExponentDigits = 4;
    const auto exponent = text.indexOfAnyOf ("eE");

    if (exponent < 0)
        return true;

    auto digits = text.substring (exponent + 1);

    if (digits.startsWithChar ('+') || digits.startsWithChar ('-'))
        digits = digits.substring (1);

    return digits.initialSectionContainingOnly ("0123456789").length() <= maxExponentDigits;
}
} // namespace

void ParameterStateBlob::write (juce::AudioProcessorValueTreeState& tree, juce::MemoryBlock& destination)
{
    // The copy holds every parameter's current value. A fresh tree holds its children in the
    // canonical order, a restored one in the order of the processor's parameters: written in
    // the canonical order, a restored state comes back as the bytes it was restored from.
    auto state = tree.copyState();
    ChildrenByID byID;
    state.sort (byID, nullptr, true);

    if (auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

void ParameterStateBlob::read (juce::AudioProcessorValueTreeState& tree, const void* data, int sizeInBytes)
{
    const auto text = xmlTextOf (data, sizeInBytes);

    if (! endsLikeCompleteXml (text) || hasProcessingInstructionPastTheDeclaration (text))
        return;

    // The framework's reader ignores short blobs, a wrong magic number and a non-positive
    // length, and reads no further than the data goes.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (tree.state.getType().toString()))
        return;

    // A fresh tree holding one clean PARAM per parameter, rather than the parsed document
    // itself: the framework's reader keeps an attribute written twice, the tree then reads the
    // first "id" and saves the last, and a blob written back would restore other values.
    juce::ValueTree newState (tree.state.getType());

    for (auto* processorParameter : tree.processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processorParameter);

        if (parameter == nullptr)
            continue;

        // A parameter the blob does not mention, or mentions without a value, goes back to its
        // default rather than keeping whatever value it had before the restore. "nan" has no
        // place in the range to be limited to, and would reach the host and the analysis as the
        // parameter's value: it counts as no value at all.
        auto value = static_cast<double> (parameter->convertFrom0to1 (parameter->getDefaultValue()));

        if (const auto* element = findParameterElement (*xml, parameter->paramID); element != nullptr && element->hasAttribute ("value"))
            if (const auto valueText = element->getStringAttribute ("value"); hasReadableExponent (valueText))
                if (const auto stored = valueText.getDoubleValue(); ! std::isnan (stored))
                    value = stored;

        // Stored as the parameter will hold it (limited to its range, on its steps), so that
        // the tree and the parameter agree and a blob written next holds what was restored.
        const auto legalValue = parameter->convertFrom0to1 (parameter->convertTo0to1 (static_cast<float> (value)));

        juce::ValueTree child ("PARAM");
        child.setProperty ("id", parameter->paramID, nullptr);
        child.setProperty ("value", legalValue, nullptr);
        newState.appendChild (child, nullptr);
    }

    tree.replaceState (newState);
}
