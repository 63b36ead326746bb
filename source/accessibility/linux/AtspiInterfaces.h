#pragma once

#include "AtspiRequest.h"

#include <vector>

/** One AT-SPI interface as the object server offers it: which objects have it, its methods and
    its properties. */
struct AtspiInterface
{
    /** The D-Bus interface name, e.g. "org.a11y.atspi.Value". */
    const char* name;

    /** True if the requested object offers the interface. */
    bool (*isImplementedBy) (AtspiRequest& request);

    /** Answers a method of the interface; false if it has no method of that name. */
    bool (*call) (AtspiRequest& request);

    /** The interface's properties, ending with nullptr. */
    const char* const* propertyNames;

    /** Writes a property's value as a variant; false if there is no such property. */
    bool (*writeProperty) (AtspiRequest& request, const juce::String& property, DBusMessageWriter& writer);

    /** Sets a writable property from a variant; false if the property cannot be set. */
    bool (*setProperty) (AtspiRequest& request, const juce::String& property, DBusMessageReader& value);
};

/** Accessible: names, role, states, the tree. Every object has it. */
extern const AtspiInterface atspiAccessible;
/** Application: the root's toolkit and the number the registry gives it. */
extern const AtspiInterface atspiApplication;
/** Component: where an object is on the screen, and taking the keyboard focus. */
extern const AtspiInterface atspiComponent;
/** Action: what can be done with an object (press, toggle). */
extern const AtspiInterface atspiAction;
/** Value: a number within a range (the knob, the meter). */
extern const AtspiInterface atspiValue;
/** Text: an object's text or its reading, read-only. */
extern const AtspiInterface atspiText;

/** Every interface the object server offers, Accessible first. */
const std::vector<const AtspiInterface*>& atspiInterfaces();

/** Writes a string property or argument in a variant. */
void writeStringVariant (DBusMessageWriter& writer, const juce::String& value);
