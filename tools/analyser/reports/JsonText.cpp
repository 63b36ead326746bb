#include "reports/JsonText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace JsonText
{
namespace
{
    /** A floating-point number in the fewest significant digits that read back as the same
        double, spelt as printf's %g spells it ("1.5e-05", "-79.33222"). The library's own
        writer can pick a longer spelling ("1.6286910000000001"), and the reports have always
        written the short one. */
    std::string floatText (double value)
    {
        char text[32];

        for (int digits = 7; digits <= 17; ++digits)
        {
            std::snprintf (text, sizeof (text), "%.*g", digits, value);

            if (std::strtod (text, nullptr) == value)
                break;
        }

        return text;
    }

    std::string scalarText (const Value& value)
    {
        if (value.is_number_float())
            return std::isfinite (value.get<double>()) ? floatText (value.get<double>()) : "null";

        // File names that are not valid UTF-8 are written with replacement characters rather
        // than stopping the report.
        return value.dump (-1, ' ', false, Value::error_handler_t::replace);
    }

    /** Writes a value on one line, with the given separators after ',' and ':'. */
    void writeInline (std::string& out, const Value& value, const char* comma, const char* colon)
    {
        if (value.is_object())
        {
            out += '{';
            bool first = true;

            for (const auto& [key, member] : value.items())
            {
                out += first ? "" : comma;
                out += scalarText (Value (key)) + colon;
                writeInline (out, member, comma, colon);
                first = false;
            }

            out += '}';
        }
        else if (value.is_array())
        {
            out += '[';

            for (size_t i = 0; i < value.size(); ++i)
            {
                out += i > 0 ? comma : "";
                writeInline (out, value[i], comma, colon);
            }

            out += ']';
        }
        else
        {
            out += scalarText (value);
        }
    }

    void writeInline (std::string& out, const Value& value)
    {
        writeInline (out, value, ", ", ": ");
    }

    void writeLayout (std::string& out, const Value& value, const juce::StringArray& expandedKeys, int indent)
    {
        const auto isContainer = value.is_object() || value.is_array();

        if (! isContainer || value.empty())
        {
            writeInline (out, value);
            return;
        }

        const std::string pad ((size_t) indent + 2, ' ');
        const auto expandedChild = [&expandedKeys] (const std::string& key, const Value& member)
        {
            return (member.is_object() || member.is_array()) && expandedKeys.contains (juce::String::fromUTF8 (key.c_str()));
        };

        out += value.is_object() ? "{\n" : "[\n";
        bool first = true;

        for (const auto& [key, member] : value.items())
        {
            out += first ? "" : ",\n";
            out += pad;

            if (value.is_object())
                out += scalarText (Value (key)) + ": ";

            // Elements of an expanded list stay on one line each, like the block series.
            if (value.is_object() && expandedChild (key, member))
                writeLayout (out, member, expandedKeys, indent + 2);
            else
                writeInline (out, member);

            first = false;
        }

        out += "\n" + std::string ((size_t) indent, ' ') + (value.is_object() ? "}" : "]");
    }
} // namespace

Value number (double value, int significantDigits)
{
    if (! std::isfinite (value))
        return nullptr;

    char text[64];
    std::snprintf (text, sizeof (text), "%.*g", significantDigits, value);
    const auto rounded = std::strtod (text, nullptr);

    // Whole values are written without a decimal point, as printf's %g writes them.
    if (std::abs (rounded) < 9.0e15 && std::floor (rounded) == rounded)
        return (std::int64_t) rounded;

    return rounded;
}

Value number (const std::optional<float>& value)
{
    return value ? number (*value) : Value (nullptr);
}

Value string (const juce::String& text)
{
    return text.toStdString();
}

std::string compact (const Value& value)
{
    std::string out;
    writeInline (out, value, ",", ":");
    return out;
}

std::string inlined (const Value& value)
{
    std::string out;
    writeInline (out, value);
    return out;
}

std::string layout (const Value& value, const juce::StringArray& expandedKeys, int indent)
{
    std::string out ((size_t) indent, ' ');
    writeLayout (out, value, expandedKeys, indent);
    return out;
}

std::optional<Value> parse (const std::string& text, juce::String& error)
{
    try
    {
        return Value::parse (text);
    }
    catch (const Value::exception& e)
    {
        // The library's messages start with "[json.exception.parse_error.101] "; the reason
        // after it is what a user needs.
        error = juce::String::fromUTF8 (e.what()).fromFirstOccurrenceOf ("] ", false, false);
        return std::nullopt;
    }
}

const Value& member (const Value& object, const char* key)
{
    static const Value none;

    if (! object.is_object())
        return none;

    const auto found = object.find (key);
    return found != object.end() ? *found : none;
}

const Value& element (const Value& array, size_t index)
{
    static const Value none;
    return array.is_array() && index < array.size() ? array[index] : none;
}

std::optional<double> getNumber (const Value& object, const char* key)
{
    if (! object.is_object())
        return std::nullopt;

    const auto found = object.find (key);

    if (found == object.end() || ! found->is_number())
        return std::nullopt;

    return found->get<double>();
}

juce::String getString (const Value& object, const char* key)
{
    if (! object.is_object())
        return {};

    const auto found = object.find (key);
    return found != object.end() && found->is_string() ? juce::String::fromUTF8 (found->get_ref<const std::string&>().c_str()) : juce::String();
}
} // namespace JsonText
