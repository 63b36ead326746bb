#pragma once

#include <juce_core/juce_core.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

/** The analyser's JSON, written and read with one library (nlohmann/json, keys kept in the
    order they are set). The documents are built as values; this is where they become text,
    in the forms the analyser has always printed. */
namespace JsonText
{
/** A JSON value whose objects keep their keys in insertion order. */
using Value = nlohmann::ordered_json;

/** A number as the reports write it: rounded to the given significant digits, written as an
    integer when the rounded value is whole, null when it is not finite. Seven digits carry a
    float without loss of anything that matters. */
Value number (double value, int significantDigits = 7);

/** A number, or null when there is none. */
Value number (const std::optional<float>& value);

/** A string from the framework's text. */
Value string (const juce::String& text);

/** One line with no spaces: the form of a JSON Lines record. */
std::string compact (const Value& value);

/** One line with a space after every ':' and ',': {"a": 1, "b": [1, 2]}. */
std::string inlined (const Value& value);

/** Several lines, indented by two spaces a level: the root and every container stored under
    one of the expanded keys get one member per line; every other container stays on one line.
    The first line is indented by indent spaces too. */
std::string layout (const Value& value, const juce::StringArray& expandedKeys, int indent = 0);

/** Parses one JSON text; on failure returns nothing and sets error to a one-line reason. */
std::optional<Value> parse (const std::string& text, juce::String& error);

/** A member, or a null value when it is absent or the value is not an object. */
const Value& member (const Value& object, const char* key);

/** An element of an array, or a null value when there is none. */
const Value& element (const Value& array, size_t index);

/** A member as a double, or nothing when it is absent or not a number. */
std::optional<double> getNumber (const Value& object, const char* key);

/** A member as text, or an empty string when it is absent or not a string. */
juce::String getString (const Value& object, const char* key);
} // namespace JsonText
