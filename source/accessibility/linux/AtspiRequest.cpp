/*
 * Takes one incoming method call to at most one answer. The reply() template in the header gets a
 * message from newReply(), lets the caller write into it and passes it to sendReply(), which sends
 * it or turns it into an error through fail(). These paths share the answered flag, so the first
 * answer wins and later attempts do nothing.
 */
#include "AtspiRequest.h"

#include "AtspiProtocol.h"

// The initialisers of memberName and reader use bus, so bus must stay declared before them in the
// class.
AtspiRequest::AtspiRequest (DBusBusConnection& busToAnswerOn,
                            AtspiObjectTree& objectTree,
                            AtspiApplication& applicationInfo,
                            DBusMessage* call,
                            juce::Component* component)
    : bus (busToAnswerOn)
    , tree (objectTree)
    , app (applicationInfo)
    , message (call)
    , target (component)
    , targetHandler (component != nullptr ? AtspiObjectTree::handlerOf (*component) : nullptr)
    , memberName (juce::String::fromUTF8 (bus.getLibrary().message_get_member (call)))
    , reader (bus.getLibrary(), call)
{
}

DBusMessage* AtspiRequest::newReply()
{
    if (answered || bus.getLibrary().message_get_no_reply (message))
        return nullptr;

    answered = true;
    return bus.getLibrary().message_new_method_return (message);
}

void AtspiRequest::sendReply (DBusMessage* reply, bool complete)
{
    if (complete)
    {
        bus.send (reply);
        return;
    }

    // An incomplete reply is released here because bus.send() will not see it. Clearing the flag
    // lets fail() through; left set, the caller would wait in vain.
    bus.getLibrary().message_unref (reply);
    answered = false;
    fail (DBUS_ERROR_NO_MEMORY, "the reply could not be written");
}

void AtspiRequest::fail (const char* errorName, const char* text)
{
    if (answered || bus.getLibrary().message_get_no_reply (message))
        return;

    answered = true;
    bus.send (bus.getLibrary().message_new_error (message, errorName, text));
}

void AtspiRequest::writeReference (DBusMessageWriter& writer, juce::Component* componentOrRoot)
{
    const auto path = tree.pathOf (componentOrRoot);
    const auto busName = bus.getUniqueName();

    writer.structure ([&] (DBusMessageWriter& reference)
                      {
                          reference.string (busName);
                          reference.objectPath (path.toRawUTF8()); });
}

void AtspiRequest::writeNullReference (DBusMessageWriter& writer)
{
    const auto busName = bus.getUniqueName();

    writer.structure ([&] (DBusMessageWriter& reference)
                      {
                          reference.string (busName);
                          reference.objectPath (AtspiProtocol::nullPath); });
}
