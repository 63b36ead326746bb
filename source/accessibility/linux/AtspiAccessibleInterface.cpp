/*
 * Answers AT-SPI's Accessible and Application interfaces from the component tree as it stands when
 * a request arrives. A request without a component is for the application itself, the root of the
 * tree, and a component may lack an accessibility handler, so the helpers tell these cases apart.
 * The call and property functions return false for a name they do not know. The two tables near
 * the end tie these functions to their interface names.
 */
#include "AtspiInterfaces.h"
#include "AtspiObjectInfo.h"
#include "AtspiRoles.h"

using namespace AtspiProtocol;

namespace
{
/** The UI speaks Spanish whatever the system's language. */
constexpr const char* locale = "es_ES.UTF-8";

// The root goes by the application's name; a component without a handler has an empty one.
juce::String nameOf (AtspiRequest& request)
{
    if (auto* handler = request.handler())
        return AtspiObjectInfo::nameOf (*handler);

    return request.component() == nullptr ? request.application().name : juce::String();
}

juce::String descriptionOf (AtspiRequest& request)
{
    return request.handler() != nullptr ? request.handler()->getDescription() : juce::String();
}

// A component without a handler still has a place in the tree, so it is reported as a plain
// filler.
Role roleOf (AtspiRequest& request)
{
    if (request.handler() == nullptr)
        return request.component() == nullptr ? roleApplication : roleFiller;

    return AtspiObjectInfo::roleOf (*request.handler());
}

// A component's parent comes from the object tree. The root's parent is the desktop, which is
// known by the bus name and path kept in the application's data; while that path is empty, the
// answer is a null reference.
void writeParent (AtspiRequest& request, DBusMessageWriter& writer)
{
    if (auto* component = request.component())
    {
        request.writeReference (writer, AtspiObjectTree::getParent (*component));
        return;
    }

    const auto& app = request.application();

    if (app.desktopPath.isEmpty())
    {
        request.writeNullReference (writer);
        return;
    }

    // Written out by hand as a bus name and a path, because writeReference() takes a component and
    // the desktop is not one of ours.
    writer.structure ([&] (DBusMessageWriter& reference)
                      {
                          reference.string (app.desktopBusName);
                          reference.objectPath (app.desktopPath.toRawUTF8()); });
}

// AT-SPI carries the 64 state bits as two 32-bit words, the low one first. Bit 33 alone would give
// 0 and then 2. An object without a handler reports two zero words, not an empty array.
void writeStates (AtspiRequest& request, DBusMessageWriter& writer)
{
    const auto states = request.handler() != nullptr ? AtspiObjectInfo::statesOf (*request.handler()) : std::uint64_t { 0 };

    writer.array ("u", [states] (DBusMessageWriter& words)
                  {
                      words.uint32 ((std::uint32_t) (states & 0xffffffffu));
                      words.uint32 ((std::uint32_t) (states >> 32)); });
}

void writeInterfaces (AtspiRequest& request, DBusMessageWriter& writer)
{
    // Asks each interface's own test, so the list fits the object: Application appears for the
    // root alone, and Action only where there are actions to offer.
    writer.array ("s", [&request] (DBusMessageWriter& names)
                  {
                      for (const auto* interface : atspiInterfaces())
                          if (interface->isImplementedBy (request))
                              names.string (interface->name); });
}

void writeAttribute (DBusMessageWriter& attributes, const char* name, const juce::String& value)
{
    attributes.dictEntry ([&] (DBusMessageWriter& entry)
                          {
                              entry.string (name);
                              entry.string (value); });
}

// Returns true once a reply or an error has been sent, and false, with nothing sent, for an
// unknown member. A new branch must send exactly one answer.
bool callAccessible (AtspiRequest& request)
{
    const auto& member = request.member();
    auto* component = request.component();

    if (member == "GetChildren")
    {
        // For the root the component is null, which getChildren() takes as a request for the
        // top-level objects.
        const auto children = AtspiObjectTree::getChildren (component);
        request.reply ([&] (DBusMessageWriter& writer)
                       { writer.array ("(so)", [&] (DBusMessageWriter& list)
                                       {
                                           for (auto* child : children)
                                               request.writeReference (list, child); }); });
    }
    else if (member == "GetChildAtIndex")
    {
        const auto index = request.arguments().int32();
        const auto children = AtspiObjectTree::getChildren (component);

        // A missing index is an error, but one out of range gets a null reference. With three
        // children, 0 to 2 give a child, while -1 and 3 give the null reference.
        if (! index.has_value())
            request.failInvalidArguments();
        else if (*index >= 0 && *index < (int) children.size())
            request.reply ([&] (DBusMessageWriter& writer)
                           { request.writeReference (writer, children[(size_t) *index]); });
        else
            request.reply ([&] (DBusMessageWriter& writer)
                           { request.writeNullReference (writer); });
    }
    else if (member == "GetIndexInParent")
    {
        // The root has no index among its siblings, so it answers -1.
        const auto index = component != nullptr ? AtspiObjectTree::getIndexInParent (*component) : -1;
        request.reply ([index] (DBusMessageWriter& writer)
                       { writer.int32 (index); });
    }
    else if (member == "GetRelationSet")
    {
        // No relations are reported, yet the reply still needs the element signature to be a
        // correctly typed empty array.
        request.reply ([] (DBusMessageWriter& writer)
                       { writer.array ("(ua(so))", [] (DBusMessageWriter&) {}); });
    }
    else if (member == "GetRole")
    {
        // The number and both names come from the same roleOf(), so the three role calls agree
        // with each other.
        request.reply ([&] (DBusMessageWriter& writer)
                       { writer.uint32 (roleOf (request)); });
    }
    else if (member == "GetRoleName")
    {
        request.reply ([&] (DBusMessageWriter& writer)
                       { writer.string (AtspiRoles::roleName (roleOf (request))); });
    }
    else if (member == "GetLocalizedRoleName")
    {
        request.reply ([&] (DBusMessageWriter& writer)
                       { writer.string (AtspiRoles::localizedRoleName (roleOf (request))); });
    }
    else if (member == "GetState")
    {
        request.reply ([&] (DBusMessageWriter& writer)
                       { writeStates (request, writer); });
    }
    else if (member == "GetAttributes")
    {
        // A number's value as the panel words it ("-3,5 dB"), which screen readers speak in
        // place of the bare number, as they do for a web page's aria-valuetext.
        auto* value = request.handler() != nullptr ? AtspiObjectInfo::rangedValueOf (*request.handler()) : nullptr;
        // Stays empty for objects without a ranged value, and the attribute is then left out.
        const auto valueText = value != nullptr ? value->getCurrentValueAsString() : juce::String();

        request.reply ([&valueText] (DBusMessageWriter& writer)
                       { writer.array ("{ss}", [&valueText] (DBusMessageWriter& attributes)
                                       {
                                           writeAttribute (attributes, "toolkit", "JUCE");

                                           if (valueText.isNotEmpty())
                                               writeAttribute (attributes, "valuetext", valueText); }); });
    }
    else if (member == "GetApplication")
    {
        // A null component stands for the application root in a reference.
        request.reply ([&] (DBusMessageWriter& writer)
                       { request.writeReference (writer, nullptr); });
    }
    else if (member == "GetInterfaces")
    {
        request.reply ([&] (DBusMessageWriter& writer)
                       { writeInterfaces (request, writer); });
    }
    else
    {
        return false;
    }

    return true;
}

// The null pointer ends the list. A property added here also needs a branch in
// writeAccessibleProperty(), and the reverse.
const char* const accessibleProperties[] { "Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId", "HelpText", nullptr };

// Writes exactly one variant for a known property; for an unknown one it returns false before
// anything has gone into the writer.
bool writeAccessibleProperty (AtspiRequest& request, const juce::String& property, DBusMessageWriter& writer)
{
    if (property == "Name")
        writeStringVariant (writer, nameOf (request));
    else if (property == "Description")
        writeStringVariant (writer, descriptionOf (request));
    else if (property == "HelpText")
        writeStringVariant (writer, request.handler() != nullptr ? request.handler()->getHelp() : juce::String());
    else if (property == "Locale")
        writeStringVariant (writer, locale);
    else if (property == "AccessibleId")
        writeStringVariant (writer, request.component() != nullptr ? request.component()->getComponentID() : juce::String());
    else if (property == "Parent")
        writer.variant ("(so)", [&request] (DBusMessageWriter& value)
                        { writeParent (request, value); });
    else if (property == "ChildCount")
        writer.variant ("i", [&request] (DBusMessageWriter& value)
                        { value.int32 ((std::int32_t) AtspiObjectTree::getChildren (request.component()).size()); });
    else
        return false;

    return true;
}

// Refuses any write, as the Accessible properties are read-only here.
bool noSetting (AtspiRequest&, const juce::String&, DBusMessageReader&)
{
    return false;
}

//==============================================================================
bool isRoot (AtspiRequest& request)
{
    return request.component() == nullptr;
}

// The locale is fixed, so the call's arguments are not read.
bool callApplication (AtspiRequest& request)
{
    if (request.member() != "GetLocale")
        return false;

    request.reply ([] (DBusMessageWriter& writer)
                   { writer.string (locale); });
    return true;
}

// Kept in step with the branches of writeApplicationProperty(), and ended by a null pointer.
const char* const applicationProperties[] { "ToolkitName", "Version", "AtspiVersion", "Id", nullptr };

bool writeApplicationProperty (AtspiRequest& request, const juce::String& property, DBusMessageWriter& writer)
{
    if (property == "ToolkitName")
        writeStringVariant (writer, "JUCE");
    else if (property == "Version")
        writeStringVariant (writer, juce::SystemStats::getJUCEVersion().fromLastOccurrenceOf ("v", false, false));
    else if (property == "AtspiVersion")
        writeStringVariant (writer, "2.1");
    else if (property == "Id")
        writer.variant ("i", [&request] (DBusMessageWriter& value)
                        { value.int32 (request.application().id); });
    else
        return false;

    return true;
}

// The Id is the one property that can be written. AT-SPI's registry assigns it, and later reads
// return the stored value.
bool setApplicationProperty (AtspiRequest& request, const juce::String& property, DBusMessageReader& value)
{
    if (property != "Id")
        return false;

    const auto id = value.number();

    // A value that is not a number is refused and the earlier Id stays.
    if (! id.has_value())
        return false;

    request.application().id = (std::int32_t) *id;
    return true;
}

// The Accessible interface belongs to each object, the root included.
bool always (AtspiRequest&)
{
    return true;
}
} // namespace

// The entries run in this order: interface name, test for an object, method calls, property names,
// property reader, property setter.
const AtspiInterface atspiAccessible { accessibleInterface, always, callAccessible, accessibleProperties, writeAccessibleProperty, noSetting };
const AtspiInterface atspiApplication { applicationInterface, isRoot, callApplication, applicationProperties, writeApplicationProperty, setApplicationProperty };

// A D-Bus property travels as a variant, which names its type; "s" marks a string.
void writeStringVariant (DBusMessageWriter& writer, const juce::String& value)
{
    writer.variant ("s", [&value] (DBusMessageWriter& variant)
                    { variant.string (value); });
}
