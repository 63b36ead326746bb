/*
 * Routes D-Bus method calls to the AT-SPI interface tables. handle() picks out the cache, then
 * resolves the path to a component, wraps both in an AtspiRequest and passes it to the Properties
 * code, to introspection or to the first matching interface. Each interface is asked whether the
 * object implements it before its methods or properties are used. Once a path is accepted as the
 * application's, handle() returns true even when the answer is an error.
 */
#include "AtspiObjectServer.h"

#include "AtspiInterfaces.h"
#include "AtspiProtocol.h"

using namespace AtspiProtocol;

const std::vector<const AtspiInterface*>& atspiInterfaces()
{
    // The order matters: a call that names no interface is tried against these from first to last,
    // so an earlier entry wins when two have a method of the same name.
    static const std::vector<const AtspiInterface*> interfaces { &atspiAccessible, &atspiApplication, &atspiComponent, &atspiAction, &atspiValue, &atspiText };
    return interfaces;
}

namespace
{
const AtspiInterface* findInterface (const juce::String& name)
{
    for (const auto* interface : atspiInterfaces())
        if (name == interface->name)
            return interface;

    return nullptr;
}
} // namespace

AtspiObjectServer::AtspiObjectServer (DBusBusConnection& busToServe, AtspiObjectTree& objectTree, AtspiApplication& applicationInfo)
    : bus (busToServe)
    , tree (objectTree)
    , application (applicationInfo)
{
}

bool AtspiObjectServer::handle (DBusMessage* message)
{
    const auto& dbus = bus.getLibrary();

    // Replies, errors and signals are not for this server; returning false lets the caller offer
    // them elsewhere.
    if (dbus.message_get_type (message) != DBUS_MESSAGE_TYPE_METHOD_CALL)
        return false;

    const auto path = juce::String::fromUTF8 (dbus.message_get_path (message));

    // The cache is not an object of the tree, so it has to be answered before the path is looked
    // up there.
    if (path == cachePath)
    {
        answerCache (message);
        return true;
    }

    if (! AtspiObjectTree::isRootPath (path) && ! path.startsWith (objectPathPrefix))
        return false;

    // The result is nullptr for the root as well as for an unknown path, which is why
    // isKnownPath() is asked too. The other half of that test catches a component that still
    // exists but has no handler to answer from.
    auto* component = tree.componentAt (path);
    AtspiRequest request (bus, tree, application, message, component);

    // A path that names nothing any more: a control that has been deleted.
    if (! tree.isKnownPath (path) || (component != nullptr && request.handler() == nullptr))
    {
        request.fail (DBUS_ERROR_UNKNOWN_OBJECT, "no such accessible object");
        return true;
    }

    const auto interfaceName = juce::String::fromUTF8 (dbus.message_get_interface (message));

    // Properties and introspection have no entry in atspiInterfaces(), so they are dealt with
    // before the search below.
    if (interfaceName == propertiesInterface)
    {
        handleProperties (request, path);
        return true;
    }

    if (interfaceName == introspectableInterface)
    {
        introspect (request);
        return true;
    }

    // A call may leave its interface out; then the first interface with such a method answers.
    for (const auto* interface : atspiInterfaces())
    {
        if (interfaceName.isNotEmpty() && interfaceName != interface->name)
            continue;

        // The order of the two tests keeps call() from running on an object without the interface.
        // If call() returns false, the search goes on and may end in the errors below.
        if (interface->isImplementedBy (request) && interface->call (request))
            return true;
    }

    // An interface that exists but is not offered by this object, or lacks the method, ends in the
    // second error; the first is only for names found nowhere in the table.
    if (interfaceName.isNotEmpty() && findInterface (interfaceName) == nullptr)
        request.fail (DBUS_ERROR_UNKNOWN_INTERFACE, "no such interface");
    else
        request.fail (DBUS_ERROR_UNKNOWN_METHOD, "no such method");

    return true;
}

void AtspiObjectServer::answerCache (DBusMessage* message)
{
    // Nothing is handed out in advance: a screen reader asks for what it needs, and the
    // objects' values follow the panel at every call.
    AtspiRequest request (bus, tree, application, message, nullptr);

    // The array carries its element signature although it stays empty, because D-Bus needs the
    // element type even for no elements.
    if (request.member() == "GetItems")
        request.reply ([] (DBusMessageWriter& writer)
                       { writer.array (cacheItemSignature, [] (DBusMessageWriter&) {}); });
    else
        request.fail (DBUS_ERROR_UNKNOWN_METHOD, "no such method");
}

void AtspiObjectServer::handleProperties (AtspiRequest& request, const juce::String&)
{
    // The reader moves forward with each read, so the arguments must be taken in the order of the
    // message: interface name, property name, then the value for Set.
    auto& arguments = request.arguments();
    const auto interfaceName = arguments.string();
    const auto* interface = interfaceName.has_value() ? findInterface (*interfaceName) : nullptr;

    if (interface == nullptr || ! interface->isImplementedBy (request))
    {
        request.fail (DBUS_ERROR_UNKNOWN_INTERFACE, "the object has no such interface");
        return;
    }

    const auto& member = request.member();

    if (member == "GetAll")
    {
        // Each entry is a name followed by its variant. The result of writeProperty() is not
        // looked at here, so every name in propertyNames must be one it can write, or the entry
        // would lack its value.
        request.reply ([&] (DBusMessageWriter& writer)
                       { writer.array ("{sv}", [&] (DBusMessageWriter& properties)
                                       {
                                           for (auto* name = interface->propertyNames; *name != nullptr; ++name)
                                               properties.dictEntry ([&] (DBusMessageWriter& entry)
                                                                     {
                                                                         entry.string (*name);
                                                                         interface->writeProperty (request, *name, entry); }); }); });
        return;
    }

    const auto property = arguments.string();

    if (! property.has_value())
    {
        request.failInvalidArguments();
        return;
    }

    if (member == "Get")
    {
        // The name is checked before the reply is begun, because inside the writer callback the
        // answer can no longer become an error.
        const auto known = [&]
        {
            for (auto* name = interface->propertyNames; *name != nullptr; ++name)
                if (*property == *name)
                    return true;

            return false;
        }();

        if (! known)
            request.fail (DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
        else
            request.reply ([&] (DBusMessageWriter& writer)
                           { interface->writeProperty (request, *property, writer); });
    }
    else if (member == "Set")
    {
        // Opens the variant, so setProperty() reads the bare value. A missing value gets the same
        // error as a property that refuses to be set.
        auto value = arguments.enter();

        if (value.has_value() && interface->setProperty (request, *property, *value))
            request.reply ([] (DBusMessageWriter&) {});
        else
            request.fail (DBUS_ERROR_PROPERTY_READ_ONLY, "the property cannot be set to that");
    }
    else
    {
        request.fail (DBUS_ERROR_UNKNOWN_METHOD, "no such method");
    }
}

// Lists interface names only, without their methods or properties. The list depends on the object,
// as each interface is asked whether it applies.
void AtspiObjectServer::introspect (AtspiRequest& request)
{
    juce::String xml ("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
                      "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n");

    for (const auto* interface : atspiInterfaces())
        if (interface->isImplementedBy (request))
            xml << "  <interface name=\"" << interface->name << "\"/>\n";

    xml << "</node>\n";
    request.reply ([&xml] (DBusMessageWriter& writer)
                   { writer.string (xml); });
}
