/*
 * Puts a LowEndMeter behind the JUCE plug-in interface. The constructor builds the parameter tree
 * and caches typed pointers into it; from then on processBlock reads the settings through those
 * pointers, passes them to the meter with read-only channel pointers, and copies the readings into
 * atomics for the panel. The prepared flag gates this path: prepareToPlay sets it from the meter's
 * answer and releaseResources clears it. State saving and loading go through ParameterStateBlob on
 * the same tree.
 */
#include "ZarvAudioProcessor.h"

#include "ParameterStateBlob.h"
#include "editor/ZarvAudioProcessorEditor.h"
#include "text/TextUtf8.h"

namespace
{
/** The input gain as the layout registers it: its range and 0.1 dB steps, in one place for
    the parameter and for quantiseInputGainDb. */
std::unique_ptr<juce::AudioParameterFloat> makeInputGainParameter()
{
    // A skew of 1 keeps the mapping linear: 0 dB sits at (0 + 10) / 16 = 0.625 of the host's
    // normalised range.
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ZarvAudioProcessor::inputGainParamID, 1 },
                                                        "Ganancia de Entrada",
                                                        juce::NormalisableRange<float> (-10.0f, 6.0f, 0.1f, 1.0f, false),
                                                        0.0f);
}

int choiceIndex (const juce::AudioParameterChoice* parameter) noexcept
{
    // The fallback 1 equals the default index that createParameterLayout gives both choices,
    // "Balanceado" and "Normal".
    return parameter != nullptr ? parameter->getIndex() : 1;
}
} // namespace

// These constants are built at run time during static initialisation, and createParameterLayout
// reads them, so a processor must not be constructed from another source file's static
// initialiser.
const juce::String ZarvAudioProcessor::calibrationModeParamID { "calibrationMode" };
const juce::String ZarvAudioProcessor::reactionPositionParamID { "reactionPosition" };
const juce::String ZarvAudioProcessor::inputGainParamID { "inputGain" };
const juce::StringArray ZarvAudioProcessor::calibrationModeChoices { "Plano", "Balanceado", "Extremo" };
// The position in the list is the index that readSettings hands to the meter, so reordering
// entries changes what they select. The escaped bytes are UTF-8 for á; the escape ends at the p,
// which is not a hex digit.
const juce::StringArray ZarvAudioProcessor::reactionPositionChoices { utf8 ("R\xc3\xa1pida"), "Normal", "Lenta" };

//==============================================================================
ZarvAudioProcessor::ZarvAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    // The cast gives null for a missing ID or another parameter type, which readSettings replaces
    // with defaults.
    calibrationModeParam = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (calibrationModeParamID));
    reactionPositionParam = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (reactionPositionParamID));
    inputGainParam = dynamic_cast<juce::AudioParameterFloat*> (apvts.getParameter (inputGainParamID));

    // The array has no initialiser in the class, unlike inputLevelDb, so the floor is stored here
    // before a panel can read it.
    for (auto& deviation : bandDeviationDb)
        deviation.store (floorDb, std::memory_order_relaxed);
}

ZarvAudioProcessor::~ZarvAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout ZarvAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { calibrationModeParamID, 1 },
                                                              "Modo de Calibracion",
                                                              calibrationModeChoices,
                                                              1));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { reactionPositionParamID, 1 },
                                                              "Tiempo de Reaccion",
                                                              reactionPositionChoices,
                                                              1));
    layout.add (makeInputGainParameter());
    return layout;
}

float ZarvAudioProcessor::quantiseInputGainDb (float gainDb)
{
    // Set as a host sets it, through the parameter's own conversions, so that the result is
    // the parameter's bit for bit.
    const auto parameter = makeInputGainParameter();
    // This temporary parameter belongs to no processor, so no host is notified. For example, 0.26
    // dB comes back as 0.3 and 9 dB as 6.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (gainDb));
    return parameter->get();
}

//==============================================================================
const juce::String ZarvAudioProcessor::getName() const { return "Grundvik"; }
double ZarvAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool ZarvAudioProcessor::acceptsMidi() const { return false; }
bool ZarvAudioProcessor::producesMidi() const { return false; }
bool ZarvAudioProcessor::isMidiEffect() const { return false; }
bool ZarvAudioProcessor::hasEditor() const { return true; }
int ZarvAudioProcessor::getNumPrograms() { return 1; }
int ZarvAudioProcessor::getCurrentProgram() { return 0; }
void ZarvAudioProcessor::setCurrentProgram (int) {}
const juce::String ZarvAudioProcessor::getProgramName (int) { return {}; }
void ZarvAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* ZarvAudioProcessor::createEditor()
{
    return new ZarvAudioProcessorEditor (*this);
}

bool ZarvAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // Mono in with stereo out is refused: the block is never written, so the output is simply the
    // input channels.
    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
void ZarvAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    ParameterStateBlob::write (apvts, destData);
}

void ZarvAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    ParameterStateBlob::read (apvts, data, sizeInBytes);
}

//==============================================================================
void ZarvAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // Cleared first, so blocks stay ignored if the meter refuses the rate or throws while
    // preparing.
    prepared = false;
    currentSampleRate = sampleRate;
    prepared = meter.prepare (sampleRate, samplesPerBlock);

    // The deviations start again from the floor (and, for a rate the meter refuses, the input
    // level too), and the panel sees it before the first block.
    publishReadings();
}

void ZarvAudioProcessor::releaseResources()
{
    // The published values are not reset here; they keep the last readings until the next
    // prepareToPlay.
    prepared = false;
    meter.release();
}

//==============================================================================
void ZarvAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! prepared)
        return;

    // When the meter returns false, the atomics keep their earlier values.
    if (meter.process (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), buffer.getNumSamples(), readSettings()))
        publishReadings();
}

// Read once per block, so a parameter moved during a block takes effect with the next one.
LowEndMeter::Settings ZarvAudioProcessor::readSettings() const noexcept
{
    LowEndMeter::Settings settings;
    settings.calibrationMode = choiceIndex (calibrationModeParam);
    settings.reactionPosition = choiceIndex (reactionPositionParam);
    settings.inputGainDb = inputGainParam != nullptr ? inputGainParam->get() : 0.0f;
    return settings;
}

// Each value is stored on its own with relaxed ordering, so a reader may briefly see bands from
// two different blocks.
void ZarvAudioProcessor::publishReadings() noexcept
{
    const auto& readings = meter.getReadings();
    inputLevelDb.store (readings.inputLevelDb, std::memory_order_relaxed);

    for (std::size_t k = 0; k < bandDeviationDb.size(); ++k)
        bandDeviationDb[k].store (readings.bandDeviationDb[k], std::memory_order_relaxed);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller takes ownership of the new processor.
    return new ZarvAudioProcessor();
}
