/*
 * Finds out what changed in the interface by comparing snapshots, and sends the differences as
 * AT-SPI event signals. While there is a bus and someone listens, a timer calls look() to record
 * every object under its path, compare() sends what differs from the snapshot in seen, and the new
 * snapshot takes its place. Value changes that components announce themselves are collected
 * between ticks and sent on the next one. start() and setListening() may come in either order,
 * since walking begins once both conditions hold; stop() ends it and forgets the state.
 */
#include "AtspiEventEmitter.h"

#include "AtspiObjectInfo.h"
#include "AtspiProtocol.h"

using namespace AtspiProtocol;

namespace
{
/** The states whose changes are announced, in the order they are sent. */
constexpr State followedStates[] { stateActive, stateEnabled, stateSensitive, stateVisible, stateShowing, stateChecked, stateSelected, stateExpanded, stateCollapsed, stateFocusable, stateFocused };

// A state's number is its bit position: state 3 is tested by the bit worth 8.
bool has (std::uint64_t states, State state)
{
    return (states >> state) & 1u;
}

void writeStringVariantData (DBusMessageWriter& writer, const juce::String& text)
{
    writer.variant ("s", [&text] (DBusMessageWriter& variant)
                    { variant.string (text); });
}

void writeInteger (DBusMessageWriter& writer)
{
    // These events carry their information in detail1; the data is a fixed 0.
    writer.variant ("i", [] (DBusMessageWriter& value)
                    { value.int32 (0); });
}
} // namespace

AtspiEventEmitter::AtspiEventEmitter (AtspiObjectTree& objectTree)
    : tree (objectTree)
{
    AccessibilityEventRelay::setObserver (this);
}

AtspiEventEmitter::~AtspiEventEmitter()
{
    // There is one observer at a time. It is cleared only if it is still this emitter, so that one
    // registered later stays in place.
    if (AccessibilityEventRelay::getObserver() == this)
        AccessibilityEventRelay::setObserver (nullptr);

    stopTimer();
}

void AtspiEventEmitter::start (DBusBusConnection& busToSendOn)
{
    bus = &busToSendOn;
    // Applies a wish to listen that arrived while there was no bus; setListening() had only stored
    // it then.
    setListening (listening);
}

void AtspiEventEmitter::stop()
{
    stopTimer();
    bus = nullptr;
    listening = false;
    numAnnounced = 0;
    seen.clear();
}

void AtspiEventEmitter::setListening (bool someoneListens)
{
    // Must be read before the timer is touched, as it tells a fresh start from a repeated call.
    const auto wasWalking = isTimerRunning();
    listening = someoneListens;

    if (bus == nullptr || ! listening)
    {
        stopTimer();
        seen.clear();
        return;
    }

    // When already walking, seen is left alone: a new snapshot here would swallow the changes
    // since the last tick.
    if (! wasWalking)
    {
        numAnnounced = 0;
        announcedTexts.clear();
        // The first snapshot is only a baseline; objects that exist already are not announced as
        // new.
        seen = look();
        startTimer (walkIntervalMs);
    }
}

// Only notes the component in a fixed array, without allocating, and leaves the sending to the
// next tick. Several changes of one component between ticks take one place. Once the array is
// full, further components are dropped until a tick empties it.
void AtspiEventEmitter::accessibilityEventAnnounced (juce::Component& component, juce::AccessibilityEvent event) noexcept
{
    if (event != juce::AccessibilityEvent::valueChanged)
        return;

    for (size_t index = 0; index < numAnnounced; ++index)
        if (announced[index] == &component)
            return;

    if (numAnnounced < announced.size())
        announced[numAnnounced++] = &component;
}

void AtspiEventEmitter::timerCallback()
{
    if (bus == nullptr)
        return;

    auto now = look();
    // Both calls read the new snapshot, and compare() also needs the old one, so seen may only be
    // replaced after them.
    compare (now);
    sendAnnouncedReadings (now);
    seen = std::move (now);
    tree.forgetDeletedComponents();
}

std::map<juce::String, AtspiEventEmitter::Seen> AtspiEventEmitter::look()
{
    std::map<juce::String, Seen> objects;
    // An explicit stack takes the place of recursion. The null pointer stands for the root, which
    // has no component and therefore keeps empty states and names.
    std::vector<juce::Component*> toVisit { nullptr };

    // The root (nullptr) first, then every object below it.
    while (! toVisit.empty())
    {
        auto* component = toVisit.back();
        toVisit.pop_back();

        Seen object;
        object.component = component;

        for (auto* child : AtspiObjectTree::getChildren (component))
        {
            object.children.push_back (tree.pathOf (*child));
            toVisit.push_back (child);
        }

        if (component != nullptr)
        {
            if (auto* handler = AtspiObjectTree::handlerOf (*component))
            {
                object.states = AtspiObjectInfo::statesOf (*handler);
                object.name = AtspiObjectInfo::nameOf (*handler);
                object.description = handler->getDescription();
                object.hadFocus = has (object.states, stateFocused);

                // The focused object's value is followed (the knob as the user turns it);
                // live readings elsewhere announce themselves.
                if (object.hadFocus)
                {
                    // Readings are recorded for the focused object alone; a ranged value is
                    // preferred, and text is used only where there is none.
                    if (auto* value = AtspiObjectInfo::rangedValueOf (*handler))
                        object.number = value->getCurrentValue();
                    else if (const auto text = AtspiObjectInfo::textOf (*handler))
                        object.text = *text;
                }
            }
        }

        objects[tree.pathOf (component)] = std::move (object);
    }

    return objects;
}

// Works in three passes over the whole tree: children, states, then names and readings. An object
// missing from seen is skipped in each pass; it is made known through its parent's child list, and
// its own state becomes the baseline for the next tick. For a new window full of controls, only
// the window itself is therefore announced.
void AtspiEventEmitter::compare (const std::map<juce::String, Seen>& now)
{
    // Children first, so that a screen reader knows a new window before its events.
    for (const auto& [path, object] : now)
    {
        const auto before = seen.find (path);

        if (before == seen.end() || before->second.children == object.children)
            continue;

        const auto& old = before->second.children;

        // Removals go from the back so that the smaller indices still hold, and additions follow
        // in ascending order. From A, B, C to C, D this sends remove 1, remove 0, then add 1. A
        // mere reordering sends nothing, as each child is found in both lists.
        for (int index = (int) old.size(); --index >= 0;)
        {
            if (std::find (object.children.begin(), object.children.end(), old[(size_t) index]) != object.children.end())
                continue;

            send (objectEventInterface, "ChildrenChanged", path, "remove", index, 0, [&] (DBusMessageWriter& data)
                  { writeReference (data, old[(size_t) index]); });

            // The root's children are the windows, so they get a window event as well.
            if (object.component == nullptr)
                send (windowEventInterface, "Destroy", old[(size_t) index], "", 0, 0);
        }

        for (int index = 0; index < (int) object.children.size(); ++index)
        {
            const auto& child = object.children[(size_t) index];

            if (std::find (old.begin(), old.end(), child) != old.end())
                continue;

            send (objectEventInterface, "ChildrenChanged", path, "add", index, 0, [&] (DBusMessageWriter& data)
                  { writeReference (data, child); });

            if (object.component == nullptr)
                send (windowEventInterface, "Create", child, "", 0, 0);
        }
    }

    // States that were lost before those that were gained, so that the focus leaves one
    // control before it reaches the next.
    for (const auto gained : { false, true })
    {
        // When the focus moves from B to A, the first pass sends B's loss and the second A's gain.
        // A single pass would follow the order of the paths and could send the gain first.
        for (const auto& [path, object] : now)
        {
            const auto before = seen.find (path);

            if (before == seen.end() || object.component == nullptr)
                continue;

            for (const auto state : followedStates)
            {
                const auto isSet = has (object.states, state);

                if (isSet != gained || has (before->second.states, state) == isSet)
                    continue;

                send (objectEventInterface, "StateChanged", path, AtspiObjectInfo::stateName (state), isSet ? 1 : 0, 0, writeInteger);

                if (state == stateFocused && isSet)
                    send (focusEventInterface, "Focus", path, "", 0, 0, writeInteger);

                if (state == stateActive)
                    send (windowEventInterface, isSet ? "Activate" : "Deactivate", path, "", 0, 0);
            }
        }
    }

    for (const auto& [path, object] : now)
    {
        const auto before = seen.find (path);

        if (before == seen.end() || object.component == nullptr)
            continue;

        const auto& old = before->second;

        // Structured bindings cannot be captured before C++20: the lambdas take plain references.
        const auto& name = object.name;
        const auto& description = object.description;

        if (old.name != name)
            send (objectEventInterface, "PropertyChange", path, "accessible-name", 0, 0, [&name] (DBusMessageWriter& data)
                  { writeStringVariantData (data, name); });

        if (old.description != description)
            send (objectEventInterface, "PropertyChange", path, "accessible-description", 0, 0, [&description] (DBusMessageWriter& data)
                  { writeStringVariantData (data, description); });

        // Both snapshots must have the focus, because readings are recorded only then. An object
        // that has just gained it would otherwise seem to have changed from an empty reading.
        if (object.hadFocus && old.hadFocus && (old.number != object.number || old.text != object.text))
            sendReading (object, path);
    }
}

void AtspiEventEmitter::sendAnnouncedReadings (const std::map<juce::String, Seen>& now)
{
    // The array is emptied up front. Its pointers are only compared, never dereferenced: a
    // component that is not in the new snapshot gets no event.
    const auto count = std::exchange (numAnnounced, 0);

    for (size_t index = 0; index < count; ++index)
        for (const auto& [path, object] : now)
            if (object.component != nullptr && object.component == announced[index])
                sendReading (object, path);
}

void AtspiEventEmitter::sendReading (const Seen& object, const juce::String& path)
{
    // Reads the value afresh from the handler, because the snapshot holds readings only for the
    // focused object.
    auto* handler = AtspiObjectTree::handlerOf (*object.component);

    if (handler == nullptr)
        return;

    if (auto* value = AtspiObjectInfo::rangedValueOf (*handler))
    {
        const auto number = value->getCurrentValue();
        send (objectEventInterface, "PropertyChange", path, "accessible-value", 0, 0, [number] (DBusMessageWriter& data)
              { data.variant ("d", [number] (DBusMessageWriter& variant)
                              { variant.real (number); }); });
        return;
    }

    if (const auto text = AtspiObjectInfo::textOf (*handler))
    {
        // A path not met before starts with an empty text, so its first reading sends only an
        // insert. If compare() has already sent this text in the same tick, the second call finds
        // it unchanged and sends nothing.
        auto& last = announcedTexts[path];
        sendTextReplaced (path, last, *text);
        // Updated after sending, since last is a reference and was passed on as the old text.
        last = *text;
    }
}

void AtspiEventEmitter::sendTextReplaced (const juce::String& path, const juce::String& oldText, const juce::String& newText)
{
    if (oldText == newText)
        return;

    // The reading is replaced as a whole, as a label's text is.
    if (oldText.isNotEmpty())
        send (objectEventInterface, "TextChanged", path, "delete", 0, oldText.length(), [&] (DBusMessageWriter& data)
              { writeStringVariantData (data, oldText); });

    send (objectEventInterface, "TextChanged", path, "insert", 0, newText.length(), [&] (DBusMessageWriter& data)
          { writeStringVariantData (data, newText); });
}

void AtspiEventEmitter::send (const char* interface,
                              const char* member,
                              const juce::String& path,
                              const char* detail,
                              int detail1,
                              int detail2,
                              const std::function<void (DBusMessageWriter&)>& writeData)
{
    if (bus == nullptr)
        return;

    const auto& dbus = bus->getLibrary();
    auto* message = dbus.message_new_signal (path.toRawUTF8(), interface, member);

    if (message == nullptr)
        return;

    DBusMessageWriter writer (dbus, message);
    writer.string (detail);
    writer.int32 (detail1);
    writer.int32 (detail2);

    // Each event has the same five parts: detail, two integers, a variant and a property map.
    // Without data of its own, an event gets an empty string so that the layout stays the same.
    if (writeData != nullptr)
        writeData (writer);
    else
        writeStringVariantData (writer, {});

    writer.array ("{sv}", [] (DBusMessageWriter&) {});

    // The message created above must not be leaked: if writing failed, it is not sent and its
    // reference is given up here.
    if (writer.isValid())
        bus->send (message);
    else
        dbus.message_unref (message);
}

void AtspiEventEmitter::writeReference (DBusMessageWriter& writer, const juce::String& path)
{
    // The bus is used without a check, so this may only run from a data writer called inside
    // send(), which has already tested it.
    const auto busName = bus->getUniqueName();
    writer.variant ("(so)", [&] (DBusMessageWriter& variant)
                    { variant.structure ([&] (DBusMessageWriter& reference)
                                         {
                                             reference.string (busName);
                                             reference.objectPath (path.toRawUTF8()); }); });
}
