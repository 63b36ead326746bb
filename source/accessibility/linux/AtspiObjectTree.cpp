/*
 * Gives components lasting D-Bus paths and walks the hierarchy of their accessibility handlers.
 * Two maps, one by component address and one by id, describe the same entries and must change
 * together. pathOf() adds to them while componentAt() only reads, so a component can be found by
 * path only after its path has been asked for. A null component stands for the root throughout.
 */
#include "AtspiObjectTree.h"

#include "AtspiProtocol.h"

#include <cstring>

AtspiObjectTree::AtspiObjectTree() = default;

AtspiObjectTree::~AtspiObjectTree() = default;

juce::String AtspiObjectTree::pathOf (juce::Component& component)
{
    auto existing = entries.find (&component);

    // A deleted component's address may be reused by a new one, which gets a path of its own.
    if (existing != entries.end() && existing->second.component.getComponent() != &component)
    {
        componentsById.erase (existing->second.id);
        entries.erase (existing);
        existing = entries.end();
    }

    if (existing == entries.end())
    {
        // Ids count upwards and are not handed back, so a path that a screen reader still holds
        // does not come to name a different component.
        const auto id = nextId++;
        existing = entries.emplace (&component, Entry { id, &component }).first;
        componentsById.emplace (id, &component);
    }

    return AtspiProtocol::objectPathPrefix + juce::String (existing->second.id);
}

juce::String AtspiObjectTree::pathOf (juce::Component* componentOrRoot)
{
    return componentOrRoot != nullptr ? pathOf (*componentOrRoot) : juce::String (AtspiProtocol::rootPath);
}

juce::Component* AtspiObjectTree::componentAt (const juce::String& path) const
{
    if (! path.startsWith (AtspiProtocol::objectPathPrefix) || isRootPath (path))
        return nullptr;

    const auto idText = path.substring ((int) std::strlen (AtspiProtocol::objectPathPrefix));

    // The empty check is needed because containsOnly() accepts an empty string, which would then
    // be read as 0. Nine digits reach at most 999999999, which fits the 32-bit id; longer numbers
    // could wrap round to another object's id.
    if (idText.isEmpty() || ! idText.containsOnly ("0123456789") || idText.length() > 9)
        return nullptr;

    // An id can outlast its component until the next clean-up; its stored pointer is null by then,
    // so the caller gets nullptr either way.
    const auto found = componentsById.find ((std::uint32_t) idText.getLargeIntValue());
    return found != componentsById.end() ? found->second.getComponent() : nullptr;
}

bool AtspiObjectTree::isRootPath (const juce::String& path)
{
    return path == AtspiProtocol::rootPath;
}

bool AtspiObjectTree::isKnownPath (const juce::String& path) const
{
    return isRootPath (path) || componentAt (path) != nullptr;
}

void AtspiObjectTree::forgetDeletedComponents()
{
    for (auto entry = entries.begin(); entry != entries.end();)
    {
        if (entry->second.component == nullptr)
        {
            // The id has to go first, as it is read from the entry about to be erased. Taking the
            // iterator that erase() returns keeps the loop valid.
            componentsById.erase (entry->second.id);
            entry = entries.erase (entry);
        }
        else
        {
            ++entry;
        }
    }
}

//==============================================================================
juce::AccessibilityHandler* AtspiObjectTree::handlerOf (juce::Component& component)
{
    auto* handler = component.getAccessibilityHandler();
    // An ignored element is treated as having no handler, so the functions below need not tell the
    // two cases apart.
    return handler != nullptr && handler->getRole() != juce::AccessibilityRole::ignored ? handler : nullptr;
}

std::vector<juce::Component*> AtspiObjectTree::getWindows()
{
    std::vector<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();

    for (int index = 0; index < desktop.getNumComponents(); ++index)
        if (auto* window = desktop.getComponent (index); window != nullptr && window->isVisible() && handlerOf (*window) != nullptr)
            windows.push_back (window);

    return windows;
}

std::vector<juce::Component*> AtspiObjectTree::getChildren (juce::Component* componentOrRoot)
{
    if (componentOrRoot == nullptr)
        return getWindows();

    std::vector<juce::Component*> children;

    // Follows the handlers' hierarchy, not the component's own child list. A component without a
    // usable handler has no children here.
    if (auto* handler = handlerOf (*componentOrRoot))
        for (auto* child : handler->getChildren())
            if (child != nullptr && child->getRole() != juce::AccessibilityRole::ignored)
                children.push_back (&child->getComponent());

    return children;
}

juce::Component* AtspiObjectTree::getParent (juce::Component& component)
{
    if (auto* handler = handlerOf (component))
        if (auto* parent = handler->getParent())
            return &parent->getComponent();

    return nullptr;
}

int AtspiObjectTree::getIndexInParent (juce::Component& component)
{
    // A window has no parent handler, so getParent() gives nullptr, which getChildren() takes as
    // the root and answers with the windows. The second of three windows gets 1; a hidden one is
    // not in the list and gets -1.
    const auto siblings = getChildren (getParent (component));
    const auto found = std::find (siblings.begin(), siblings.end(), &component);
    return found != siblings.end() ? (int) std::distance (siblings.begin(), found) : -1;
}
