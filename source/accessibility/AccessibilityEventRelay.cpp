/*
 * Passes an announcement first to the component's framework handler, if there is one, and then to
 * a single shared observer. The observer is a borrowed pointer, so its owner must clear it before
 * destroying the observer.
 */
#include "AccessibilityEventRelay.h"

namespace
{
AccessibilityEventRelay::Observer* installedObserver = nullptr;
} // namespace

void AccessibilityEventRelay::announce (juce::Component& component, juce::AccessibilityEvent event)
{
    if (auto* handler = component.getAccessibilityHandler())
        handler->notifyAccessibilityEvent (event);

    if (installedObserver != nullptr)
        installedObserver->accessibilityEventAnnounced (component, event);
}

void AccessibilityEventRelay::setObserver (Observer* newObserver) noexcept
{
    installedObserver = newObserver;
}

AccessibilityEventRelay::Observer* AccessibilityEventRelay::getObserver() noexcept
{
    return installedObserver;
}
