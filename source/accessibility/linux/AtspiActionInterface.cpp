/*
 * Answers AT-SPI's Action interface for objects whose accessibility handler offers at least one
 * action in a fixed table. Clients address an action by its index, so the list is rebuilt in table
 * order for a request, and the count, the names and DoAction all rest on it. DoAction replies
 * first and leaves the action itself to a later turn of the message loop.
 */
#include "AtspiInterfaces.h"
#include "AtspiProtocol.h"
#include "text/TextUtf8.h"

using namespace AtspiProtocol;

namespace
{
/** An action of the framework with its names: AT-SPI's (the framework's own), Spanish, and a
    Spanish description. */
struct ActionName
{
    juce::AccessibilityActionType type;
    // Sent as it stands for GetName; the two Spanish texts below go through utf8(), as they may
    // hold accented letters.
    const char* name;
    const char* localizedName;
    const char* description;
};

// The order of the rows decides the indices clients see.
const ActionName actionNames[] {
    { juce::AccessibilityActionType::press, "press", "pulsar", "Pulsa el control" },
    { juce::AccessibilityActionType::toggle, "toggle", "alternar", "Cambia el estado del control" },
    { juce::AccessibilityActionType::focus, "focus", "enfocar", "Lleva el foco al control" },
    { juce::AccessibilityActionType::showMenu, "showMenu", "mostrar men\xc3\xba", "Abre el men\xc3\xba del control" },
};

/** The object's actions, in a fixed order. */
std::vector<const ActionName*> actionsOf (AtspiRequest& request)
{
    // Walks the table, not the handler's own collection, so the order does not depend on the
    // framework. An object with focus and press lists press as 0 and focus as 1. The pointers lead
    // into the static table and stay valid after the return.
    std::vector<const ActionName*> actions;

    if (auto* handler = request.handler())
        for (const auto& action : actionNames)
            if (handler->getActions().contains (action.type))
                actions.push_back (&action);

    return actions;
}

bool hasActions (AtspiRequest& request)
{
    // Without actions the interface is not listed for the object at all.
    return ! actionsOf (request).empty();
}

bool callAction (AtspiRequest& request)
{
    const auto& member = request.member();
    const auto actions = actionsOf (request);

    if (member == "GetActions")
    {
        request.reply ([&] (DBusMessageWriter& writer)
                       { writer.array ("(sss)", [&] (DBusMessageWriter& list)
                                       {
                                           for (const auto* action : actions)
                                               list.structure ([action] (DBusMessageWriter& entry)
                                                               {
                                                                   // The signature fixes the order: localized name,
                                                                   // description, key binding. The last is empty, as no
                                                                   // key bindings are reported.
                                                                   entry.string (utf8 (action->localizedName));
                                                                   entry.string (utf8 (action->description));
                                                                   entry.string (""); }); }); });
        return true;
    }

    // Checked before the index is read, so an unknown member is turned down as unknown and not as
    // a call with bad arguments.
    if (member != "GetName" && member != "GetLocalizedName" && member != "GetDescription" && member != "GetKeyBinding" && member != "DoAction")
        return false;

    const auto index = request.arguments().int32();

    // With two actions, 0 and 1 pass; -1, 2 or a missing index is answered with an error. The call
    // counts as handled either way.
    if (! index.has_value() || *index < 0 || *index >= (int) actions.size())
    {
        request.failInvalidArguments();
        return true;
    }

    const auto& action = *actions[(size_t) *index];

    if (member == "DoAction")
    {
        // True means the action was accepted, not that it has finished.
        request.reply ([] (DBusMessageWriter& writer)
                       { writer.boolean (true); });

        // Run after the call has been answered and its dispatch is over: an action may open a
        // window, or delete the very object it was asked of.
        juce::MessageManager::callAsync ([component = juce::Component::SafePointer<juce::Component> (request.component()), type = action.type]
                                         {
                                             // The component may have been deleted since the
                                             // reply, which empties the safe pointer, and its
                                             // handler is looked up afresh. If either is gone, the
                                             // action is dropped.
                                             if (component != nullptr)
                                                 if (auto* handler = AtspiObjectTree::handlerOf (*component))
                                                     handler->getActions().invoke (type); });
        return true;
    }

    // GetKeyBinding is the case left over and gets an empty text.
    const auto text = member == "GetName"            ? juce::String (action.name)
                      : member == "GetLocalizedName" ? utf8 (action.localizedName)
                      : member == "GetDescription"   ? utf8 (action.description)
                                                     : juce::String();
    request.reply ([&text] (DBusMessageWriter& writer)
                   { writer.string (text); });
    return true;
}

const char* const actionProperties[] { "NActions", nullptr };

bool writeActionProperty (AtspiRequest& request, const juce::String& property, DBusMessageWriter& writer)
{
    if (property != "NActions")
        return false;

    // Counted from the same list the indices refer to, so 0 to NActions - 1 are the valid ones.
    const auto count = (std::int32_t) actionsOf (request).size();
    writer.variant ("i", [count] (DBusMessageWriter& value)
                    { value.int32 (count); });
    return true;
}

// NActions follows from the object and cannot be set.
bool noSetting (AtspiRequest&, const juce::String&, DBusMessageReader&)
{
    return false;
}
} // namespace

const AtspiInterface atspiAction { actionInterface, hasActions, callAction, actionProperties, writeActionProperty, noSetting };
