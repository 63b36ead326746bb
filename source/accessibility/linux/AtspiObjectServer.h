#pragma once

#include "AtspiRequest.h"

/** Answers the method calls screen readers make to the application's objects: the AT-SPI
    interfaces (Accessible, Application, Component, Action, Value, Text), the standard
    Properties and Introspectable interfaces of D-Bus, and the application's cache, which is
    kept empty. */
class AtspiObjectServer final
{
public:
    /** Serves the objects of the tree on the bus; all three must outlive the server. */
    AtspiObjectServer (DBusBusConnection& bus, AtspiObjectTree& tree, AtspiApplication& application);

    /** Answers a method call to one of the application's object paths; false for any other
        message, which is left to others. */
    bool handle (DBusMessage* message);

private:
    void answerCache (DBusMessage* message);
    void handleProperties (AtspiRequest& request, const juce::String& path);
    void introspect (AtspiRequest& request);

    DBusBusConnection& bus;
    AtspiObjectTree& tree;
    AtspiApplication& application;

    JUCE_DECLARE_NON_COPYABLE (AtspiObjectServer)
};
