#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

/** The application's accessible objects as the accessibility bus sees them: the application
    (the root), its windows and the controls in them, each named by an object path.

    The tree is the framework's own: a window's children are those its accessibility handler
    lists, in the same order. A component gets a path the first time a screen reader meets it
    and keeps it while it lives; a path whose component has been deleted names nothing, and
    is never given to another component.
*/
class AtspiObjectTree final
{
public:
    /** Creates an empty table of paths. */
    AtspiObjectTree();

    /** Forgets every path. */
    ~AtspiObjectTree();

    /** The path of the component's accessible object, given on first use. */
    juce::String pathOf (juce::Component& component);

    /** The path of an object: the root's for nullptr. */
    juce::String pathOf (juce::Component* componentOrRoot);

    /** The live component a path names, or nullptr (the root's path, a path of a deleted
        component, anything else). */
    juce::Component* componentAt (const juce::String& path) const;

    /** True for the path of the application's root object. */
    static bool isRootPath (const juce::String& path);

    /** True if a path names the root or a live component. */
    bool isKnownPath (const juce::String& path) const;

    /** Drops the paths of deleted components. */
    void forgetDeletedComponents();

    //==============================================================================
    /** The accessibility handler a component is seen through, or nullptr if it has none or is
        ignored. */
    static juce::AccessibilityHandler* handlerOf (juce::Component& component);

    /** The application's windows: its visible top-level components, in desktop order. */
    static std::vector<juce::Component*> getWindows();

    /** The children of an object (nullptr: the root's, the windows). */
    static std::vector<juce::Component*> getChildren (juce::Component* componentOrRoot);

    /** The parent of a component's object; nullptr stands for the root. */
    static juce::Component* getParent (juce::Component& component);

    /** The index of a component among its parent's children, or -1. */
    static int getIndexInParent (juce::Component& component);

private:
    struct Entry
    {
        std::uint32_t id;
        juce::Component::SafePointer<juce::Component> component;
    };

    std::unordered_map<juce::Component*, Entry> entries;
    std::unordered_map<std::uint32_t, juce::Component::SafePointer<juce::Component>> componentsById;
    std::uint32_t nextId = 1;

    JUCE_DECLARE_NON_COPYABLE (AtspiObjectTree)
};
