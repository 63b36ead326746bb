#pragma once

#include "AtspiObjectTree.h"
#include "DBusBusConnection.h"
#include "DBusMessageReader.h"
#include "DBusMessageWriter.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** What the application tells AT-SPI about itself. */
struct AtspiApplication
{
    /** The application's name, its root object's name. */
    juce::String name;
    /** The number the registry gave the application. */
    std::int32_t id = 0;
    /** The registry's desktop, the root object's parent: bus name and path. */
    juce::String desktopBusName, desktopPath;
};

/** One method call to one of the application's objects, with what answering it needs: the
    object (the root, or a component and its handler), the arguments, and the reply. */
class AtspiRequest final
{
public:
    /** A call to the object at the message's path; the component is nullptr for the root. */
    AtspiRequest (DBusBusConnection& bus, AtspiObjectTree& tree, AtspiApplication& application, DBusMessage* message, juce::Component* component);

    /** The method's name. */
    const juce::String& member() const noexcept { return memberName; }

    /** The object's component, or nullptr for the root. */
    juce::Component* component() const noexcept { return target; }

    /** The component's handler, or nullptr for the root. */
    juce::AccessibilityHandler* handler() const noexcept { return targetHandler; }

    /** The call's arguments. */
    DBusMessageReader& arguments() noexcept { return reader; }

    /** Sends the reply, whose arguments the function writes. */
    template <typename WriteArguments>
    void reply (WriteArguments&& writeArguments)
    {
        if (auto* message = newReply())
        {
            DBusMessageWriter writer (bus.getLibrary(), message);
            writeArguments (writer);
            sendReply (message, writer.isValid());
        }
    }

    /** Sends an error reply: a D-Bus error name and a message. */
    void fail (const char* errorName, const char* text);

    /** Answers a call whose arguments are not what the method takes. */
    void failInvalidArguments() { fail (DBUS_ERROR_INVALID_ARGS, "invalid arguments"); }

    /** Writes a reference to an object, "(so)": the app's bus name and the object's path
        (nullptr: the root). */
    void writeReference (DBusMessageWriter& writer, juce::Component* componentOrRoot);

    /** Writes a reference to nothing. */
    void writeNullReference (DBusMessageWriter& writer);

    /** The objects' paths. */
    AtspiObjectTree& objects() noexcept { return tree; }

    /** The application's own facts. */
    AtspiApplication& application() noexcept { return app; }

private:
    DBusMessage* newReply();
    void sendReply (DBusMessage* message, bool complete);

    DBusBusConnection& bus;
    AtspiObjectTree& tree;
    AtspiApplication& app;
    DBusMessage* message;
    juce::Component* target;
    juce::AccessibilityHandler* targetHandler;
    juce::String memberName;
    DBusMessageReader reader;
    bool answered = false;
};
