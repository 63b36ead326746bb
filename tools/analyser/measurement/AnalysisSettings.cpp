/*
 * Turns the stored indices into the plug-in's captions, clamping each to 0..2, so 7 gives the
 * caption at 2.
 */
#include "measurement/AnalysisSettings.h"

#include "engine/ZarvAudioProcessor.h"

juce::String AnalysisSettings::calibrationModeName() const
{
    return ZarvAudioProcessor::calibrationModeChoices[juce::jlimit (0, 2, calibrationMode)];
}

juce::String AnalysisSettings::reactionPositionName() const
{
    return ZarvAudioProcessor::reactionPositionChoices[juce::jlimit (0, 2, reactionPosition)];
}
