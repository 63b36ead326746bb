/*
 * Answers calls on the AT-SPI component interface: where an object is, how large it is, what lies
 * at a point, and whether it can take the focus. The table at the end hands the functions to
 * whoever dispatches requests: hasComponent() says whether an object offers the interface, and
 * callComponent() picks the answer by member name. Arguments are read from the request in order
 * and the reply is written through it. The interface has no properties here, so the remaining
 * entries are stubs that refuse.
 */
#include "AtspiInterfaces.h"
#include "AtspiObjectInfo.h"

using namespace AtspiProtocol;

namespace
{
// callComponent() dereferences the handler without checking it, so it may only run for requests
// that pass this test.
bool hasComponent (AtspiRequest& request)
{
    return request.handler() != nullptr;
}

void writeRectangle (DBusMessageWriter& writer, juce::Rectangle<int> area)
{
    writer.structure ([area] (DBusMessageWriter& rectangle)
                      {
                          rectangle.int32 (area.getX());
                          rectangle.int32 (area.getY());
                          rectangle.int32 (area.getWidth());
                          rectangle.int32 (area.getHeight()); });
}

void writePair (DBusMessageWriter& writer, int first, int second)
{
    writer.structure ([first, second] (DBusMessageWriter& pair)
                      {
                          pair.int32 (first);
                          pair.int32 (second); });
}

void replyBoolean (AtspiRequest& request, bool value)
{
    request.reply ([value] (DBusMessageWriter& writer)
                   { writer.boolean (value); });
}

/** Reads "x, y, coordinate type" and gives the point on the screen, in physical pixels. */
std::optional<juce::Point<int>> readPoint (AtspiRequest& request)
{
    // Reading advances through the arguments, so the three calls must stay in this order.
    auto& arguments = request.arguments();
    const auto x = arguments.int32();
    const auto y = arguments.int32();
    const auto type = arguments.uint32();

    if (! x.has_value() || ! y.has_value() || ! type.has_value())
        return std::nullopt;

    return AtspiObjectInfo::toScreen (*request.component(), { *x, *y }, *type);
}

// Returns false only for a member it does not know. Bad arguments still return true, because the
// error reply has already been given.
bool callComponent (AtspiRequest& request)
{
    const auto& member = request.member();
    auto& component = *request.component();

    if (member == "GetExtents" || member == "GetPosition")
    {
        const auto type = request.arguments().uint32();

        if (! type.has_value())
        {
            request.failInvalidArguments();
            return true;
        }

        const auto area = AtspiObjectInfo::boundsOf (component, *type);
        request.reply ([&] (DBusMessageWriter& writer)
                       {
                           if (member == "GetExtents")
                               writeRectangle (writer, area);
                           else
                               writePair (writer, area.getX(), area.getY()); });
    }
    else if (member == "GetSize")
    {
        // Uses the same screen rectangle that Contains tests against; no coordinate type is read
        // for this member.
        const auto area = AtspiObjectInfo::screenBoundsOf (component);
        request.reply ([area] (DBusMessageWriter& writer)
                       { writePair (writer, area.getWidth(), area.getHeight()); });
    }
    else if (member == "Contains" || member == "GetAccessibleAtPoint")
    {
        const auto point = readPoint (request);

        if (! point.has_value())
        {
            request.failInvalidArguments();
        }
        else if (member == "Contains")
        {
            // The right and bottom edges lie outside: an area at x 10 with width 100 contains x
            // 109 but not x 110.
            replyBoolean (request, AtspiObjectInfo::screenBoundsOf (component).contains (*point));
        }
        else
        {
            // getChildAt() expects JUCE's logical coordinates, while readPoint() gives physical
            // ones. On a single display at scale 2, the point 400, 300 becomes 200, 150.
            const auto logical = juce::Desktop::getInstance().getDisplays().physicalToLogical (*point);
            auto* found = request.handler()->getChildAt (logical);
            request.reply ([&] (DBusMessageWriter& writer)
                           {
                               // A miss and a hit on the object itself both give the null
                               // reference; only a different object below it is named.
                               if (found != nullptr && found != request.handler())
                                   request.writeReference (writer, &found->getComponent());
                               else
                                   request.writeNullReference (writer); });
        }
    }
    else if (member == "GetLayer")
    {
        // A component without a parent is taken to be a window of its own.
        const auto layer = component.getParentComponent() == nullptr ? layerWindow : layerWidget;
        request.reply ([layer] (DBusMessageWriter& writer)
                       { writer.uint32 (layer); });
    }
    else if (member == "GetMDIZOrder")
    {
        request.reply ([] (DBusMessageWriter& writer)
                       { writer.int16 (-1); });
    }
    else if (member == "GetAlpha")
    {
        const auto alpha = (double) component.getAlpha();
        request.reply ([alpha] (DBusMessageWriter& writer)
                       { writer.real (alpha); });
    }
    else if (member == "GrabFocus")
    {
        // A showing component that wants the keyboard gets the real keyboard focus; for others the
        // accessibility handler is asked instead.
        if (component.getWantsKeyboardFocus() && component.isShowing())
            component.grabKeyboardFocus();
        else
            request.handler()->grabFocus();

        // The answer is read back after the attempt, so it tells whether the focus arrived.
        // Passing false means that a focused child does not count.
        replyBoolean (request, component.hasKeyboardFocus (false) || request.handler()->hasFocus (false));
    }
    else if (member == "SetExtents" || member == "SetPosition" || member == "SetSize" || member == "ScrollTo" || member == "ScrollToPoint")
    {
        // The panel lays itself out; nothing is moved on a screen reader's request.
        replyBoolean (request, false);
    }
    else
    {
        return false;
    }

    return true;
}

// The list holds nothing but its terminating null.
const char* const noProperties[] { nullptr };

bool noProperty (AtspiRequest&, const juce::String&, DBusMessageWriter&)
{
    return false;
}

bool noSetting (AtspiRequest&, const juce::String&, DBusMessageReader&)
{
    return false;
}
} // namespace

const AtspiInterface atspiComponent { componentInterface, hasComponent, callComponent, noProperties, noProperty, noSetting };
