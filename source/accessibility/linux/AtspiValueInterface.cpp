/*
 * Answers the value interface for objects whose handler has a ranged value. hasValue() decides
 * whether the interface is offered, and the property functions rely on it. There are no methods:
 * all goes through properties, of which only CurrentValue can be set.
 */
#include "AtspiInterfaces.h"
#include "AtspiObjectInfo.h"

using namespace AtspiProtocol;

namespace
{
juce::AccessibilityValueInterface* valueOf (AtspiRequest& request)
{
    return request.handler() != nullptr ? AtspiObjectInfo::rangedValueOf (*request.handler()) : nullptr;
}

bool hasValue (AtspiRequest& request)
{
    return valueOf (request) != nullptr;
}

bool noMethods (AtspiRequest&)
{
    return false;
}

const char* const valueProperties[] { "MinimumValue", "MaximumValue", "MinimumIncrement", "CurrentValue", "Text", nullptr };

bool writeValueProperty (AtspiRequest& request, const juce::String& property, DBusMessageWriter& writer)
{
    // Dereferenced unchecked, so hasValue() must hold for the object, here and in
    // setValueProperty().
    auto& value = *valueOf (request);
    const auto range = value.getRange();

    auto writeNumber = [&writer] (double number)
    {
        writer.variant ("d", [number] (DBusMessageWriter& variant)
                        { variant.real (number); });
    };

    if (property == "MinimumValue")
        writeNumber (range.getMinimumValue());
    else if (property == "MaximumValue")
        writeNumber (range.getMaximumValue());
    else if (property == "MinimumIncrement")
        writeNumber (range.getInterval());
    else if (property == "CurrentValue")
        writeNumber (value.getCurrentValue());
    else if (property == "Text")
        writeStringVariant (writer, value.getCurrentValueAsString());
    else
        return false;

    return true;
}

bool setValueProperty (AtspiRequest& request, const juce::String& property, DBusMessageReader& newValue)
{
    auto& value = *valueOf (request);
    const auto number = newValue.number();

    // Infinities and NaN are refused before the clamp, because NaN fails every comparison and
    // would pass through jlimit() unchanged.
    if (property != "CurrentValue" || ! number.has_value() || value.isReadOnly() || ! std::isfinite (*number))
        return false;

    const auto range = value.getRange();
    // A number outside the range is moved to the nearest end and still counts as success: 12 in a
    // range of 0 to 10 sets 10.
    value.setValue (juce::jlimit (range.getMinimumValue(), range.getMaximumValue(), *number));
    return true;
}
} // namespace

const AtspiInterface atspiValue { valueInterface, hasValue, noMethods, valueProperties, writeValueProperty, setValueProperty };
