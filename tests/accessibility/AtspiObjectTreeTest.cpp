// How the bridge names the panel's objects, cuts their texts for a screen reader and follows
// which screen readers listen.

#include "accessibility/linux/AtspiObjectTree.h"
#include "accessibility/linux/AtspiEventListeners.h"
#include "accessibility/linux/AtspiTextUnits.h"
#include "accessibility/linux/DBusMessageWriter.h"
#include "text/TextUtf8.h"

#include <gtest/gtest.h>

// The tree must give one live component one stable path, and a path must stop resolving once its
// component is deleted.
TEST (AtspiObjectTree, APathNamesItsComponentWhileItLivesAndNothingAfter)
{
    AtspiObjectTree tree;
    auto first = std::make_unique<juce::Component>();
    const auto path = tree.pathOf (*first);

    EXPECT_TRUE (path.startsWith ("/org/a11y/atspi/accessible/"));
    EXPECT_EQ (tree.pathOf (*first), path);
    EXPECT_EQ (tree.componentAt (path), first.get());
    // A null component yields the root's path, so callers can ask for a parent's path without
    // testing for null first.
    EXPECT_TRUE (AtspiObjectTree::isRootPath (tree.pathOf (nullptr)));

    // A new component may be given the deleted one's address: the old path must not reach it.
    first = nullptr;
    EXPECT_EQ (tree.componentAt (path), nullptr);
    EXPECT_FALSE (tree.isKnownPath (path));

    auto second = std::make_unique<juce::Component>();
    // The allocator may hand out the freed address again, so this fails if a path depends on the
    // address alone.
    EXPECT_NE (tree.pathOf (*second), path);
    EXPECT_EQ (tree.componentAt (path), nullptr);
}

TEST (AtspiObjectTree, MalformedPathsNameNothing)
{
    AtspiObjectTree tree;
    juce::Component component;
    // One live component is registered first, so a lookup that misreads a bad path has something
    // to return by mistake.
    tree.pathOf (component);

    // In turn: no number after the prefix, a letter before the digit, a negative number, twenty
    // digits (more than 64 bits can hold), and two paths without the prefix.
    for (const auto* path : { "/org/a11y/atspi/accessible/", "/org/a11y/atspi/accessible/x1", "/org/a11y/atspi/accessible/-1", "/org/a11y/atspi/accessible/99999999999999999999", "/org/a11y/atspi/null", "/" })
        EXPECT_EQ (tree.componentAt (path), nullptr) << path;
}

TEST (AtspiTextUnits, ReadingsAreCutIntoCharactersWordsAndOneLine)
{
    using AtspiTextUnits::Unit;
    // "50Hz: demasiado débil, -7,0 dB": the é counts as one character.
    const auto text = utf8 ("50Hz: demasiado d\xc3\xa9"
                            "bil, -7,0 dB");
    // The é takes two bytes, so a byte count would give 31. The literal is split after \xa9
    // because the b that follows would otherwise be read as another hex digit of the escape.
    ASSERT_EQ (text.length(), 30);

    struct Case
    {
        int offset;
        Unit unit;
        // Ranges are half-open character positions. Before and after are the units next to the one
        // holding the offset, and are empty at the text's ends.
        juce::Range<int> at, before, after;
    };

    // Words and the spaces between them are separate units. Offset 2 lies in "50Hz:", positions 0
    // to 4, so its range is { 0, 5 } and the unit after it is the space { 5, 6 }. At 29, inside
    // "dB", nothing follows, which gives the empty { 30, 30 }. Past the end at 30, the unit before
    // is the whole last word; below zero, the unit after is the first character.
    const Case cases[] {
        { 0, Unit::character, { 0, 1 }, { 0, 0 }, { 1, 2 } },
        { 17, Unit::character, { 17, 18 }, { 16, 17 }, { 18, 19 } }, // é
        { 2, Unit::word, { 0, 5 }, { 0, 0 }, { 5, 6 } },
        { 17, Unit::word, { 16, 22 }, { 15, 16 }, { 22, 23 } }, // "débil,"
        { 15, Unit::word, { 15, 16 }, { 6, 15 }, { 16, 22 } }, // the space before it
        { 29, Unit::word, { 28, 30 }, { 27, 28 }, { 30, 30 } },
        { 12, Unit::line, { 0, 30 }, { 0, 0 }, { 30, 30 } },
        // Outside the text: an empty range at the nearest end.
        { 30, Unit::word, { 30, 30 }, { 28, 30 }, { 30, 30 } },
        { -4, Unit::character, { 0, 0 }, { 0, 0 }, { 0, 1 } },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (AtspiTextUnits::unitAt (text, c.offset, c.unit), c.at) << c.offset;
        EXPECT_EQ (AtspiTextUnits::unitBefore (text, c.offset, c.unit), c.before) << c.offset;
        EXPECT_EQ (AtspiTextUnits::unitAfter (text, c.offset, c.unit), c.after) << c.offset;
    }

    // Even the line unit, which otherwise covers the whole text, is empty here.
    EXPECT_EQ (AtspiTextUnits::unitAt ({}, 0, Unit::line), juce::Range<int> (0, 0));
}

TEST (AtspiEventListeners, FollowTheRegistryUntilTheLastScreenReaderGoes)
{
    const auto* dbus = DBusLibrary::get();
    ASSERT_NE (dbus, nullptr);

    AtspiEventListeners listeners;

    // The registry's signals: who registered or deregistered which event ("" for all of its).
    auto tell = [&] (const char* member, const char* busName, const char* event)
    {
        // The signal is built in memory and passed straight to the listeners, so no bus connection
        // is needed. The reference made here is released after the update has read it.
        auto* signal = dbus->message_new_signal (AtspiEventListeners::registryPath, AtspiEventListeners::registryInterface, member);
        DBusMessageWriter writer (*dbus, signal);
        writer.string (busName);
        writer.string (event);
        const auto understood = listeners.update (*dbus, signal);
        dbus->message_unref (signal);
        return understood;
    };

    struct Step
    {
        const char* member;
        const char* busName;
        const char* event;
        bool listening;
    };

    // The steps share one listeners object, so their order matters. After the third, :1.7 holds
    // two registrations and :1.9 one; the empty event clears both of :1.7's and leaves :1.9's. The
    // fifth raises "Focus:" to two, so it takes two removals to reach false, and a further one
    // must leave it there.
    const Step steps[] {
        { "EventListenerRegistered", ":1.7", "Object:StateChanged:Focused", true },
        { "EventListenerRegistered", ":1.7", "Window:", true },
        { "EventListenerRegistered", ":1.9", "Focus:", true },
        { "EventListenerDeregistered", ":1.7", "", true }, // the first reader quits
        { "EventListenerRegistered", ":1.9", "Focus:", true },
        { "EventListenerDeregistered", ":1.9", "Focus:", true }, // registered twice
        { "EventListenerDeregistered", ":1.9", "Focus:", false },
        { "EventListenerDeregistered", ":1.9", "Focus:", false }, // more than was registered
    };

    for (const auto& step : steps)
    {
        EXPECT_TRUE (tell (step.member, step.busName, step.event));
        EXPECT_EQ (listeners.anyoneListens(), step.listening) << step.member << " " << step.busName << " " << step.event;
    }

    // A well-formed signal with an unknown member is reported as not understood.
    EXPECT_FALSE (tell ("SomethingElse", ":1.9", "Focus:"));
}
