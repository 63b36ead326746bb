#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Spanish for the framework's own texts that the Standalone shows: the audio settings dialog
    (its labels, buttons and error message) and the file dialogs of the state menu. The app's
    own texts are written in Spanish where they are made; these reach the framework through its
    translation mechanism (juce::LocalisedStrings). */
namespace StandaloneTranslations
{
/** A mapping from the framework's English texts to Spanish, to install with
    juce::LocalisedStrings::setCurrentMappings. */
std::unique_ptr<juce::LocalisedStrings> createSpanish();
} // namespace StandaloneTranslations
