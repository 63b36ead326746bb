// The audio thread, the message thread and a host's automation thread meet in the processor:
// the audio thread writes the published values and reads the parameters, the panel's timer
// polls both on the message thread, and the host changes parameters and saves and restores
// the state from threads of its own. Built with ThreadSanitizer these tests prove the hand-offs
// race-free; in every build they check that each side ends up seeing what the others did.

#include "editor/ZarvAudioProcessorEditor.h"
#include "engine/ZarvAudioProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace
{
using TestMessageLoop::pumpFor;
using TestMessageLoop::pumpUntil;

/** An audio thread calling processBlock on a 50 Hz stereo tone until told to stop. */
class AudioThread final
{
public:
    explicit AudioThread (ZarvAudioProcessor& p) : processor (p)
    {
        thread = std::thread ([this]
                              {
                                  juce::AudioBuffer<float> block (2, 480);
                                  juce::MidiBuffer midi;
                                  double phase = 0.0;

                                  while (! stopping.load())
                                  {
                                      for (int i = 0; i < block.getNumSamples(); ++i, phase += 50.0 / 48000.0)
                                          for (int c = 0; c < 2; ++c)
                                              block.setSample (c, i, 0.3f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * phase)));

                                      processor.processBlock (block, midi);
                                      blocks.fetch_add (1);
                                  } });
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        stopping.store (true);

        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocks { 0 };

private:
    ZarvAudioProcessor& processor;
    std::atomic<bool> stopping { false };
    std::thread thread;
};

void setPlain (juce::RangedAudioParameter& parameter, float value)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

/** After all threads have stopped and a few timer ticks have run, the panel shows exactly what
    the processor publishes and what its parameters hold. */
void expectPanelShowsTheProcessor (ZarvAudioProcessor& processor, ZarvCanvas& canvas)
{
    const auto gainShown = [&] { return std::abs (canvas.getInputGainSlider().getValue() - processor.inputGainParam->get()) < 1.0e-4; };
    // Each widget takes a new value only once it moves beyond its repaint threshold.
    const auto ledsShown = [&]
    {
        for (int band = 0; band < 4; ++band)
            if (std::abs (canvas.getLed (band).getDeviationDb() - processor.bandDeviationDb[(size_t) band].load()) > 0.001f)
                return false;

        return std::abs (canvas.getInputMeter().getLevelDb() - processor.inputLevelDb.load()) <= 0.05f;
    };

    ASSERT_TRUE (pumpUntil ([&] { return gainShown() && ledsShown(); }, 2000));

    for (int index = 0; index < 3; ++index)
    {
        EXPECT_EQ (canvas.getReactionButton (index).getToggleState(), processor.reactionPositionParam->getIndex() == index);
        EXPECT_EQ (canvas.getCalibrationButton (index).getToggleState(), processor.calibrationModeParam->getIndex() == index);
    }
}
} // namespace

TEST (ProcessingThreads, PanelPollsWhileTheAudioThreadProcessesAndAHostThreadAutomates)
{
    ZarvAudioProcessor processor;
    processor.prepareToPlay (48000.0, 480);
    auto editor = std::make_unique<ZarvAudioProcessorEditor> (processor, ZarvAudioProcessorEditor::UpdateCheck::disabled);

    std::atomic<bool> stopAutomation { false };
    std::atomic<int> changes { 0 };
    std::thread host ([&]
                      {
                          std::mt19937 random (11);
                          std::uniform_real_distribution<float> value (0.0f, 1.0f);
                          const auto& parameters = processor.getParameters();

                          while (! stopAutomation.load())
                          {
                              auto* parameter = parameters[changes.load() % parameters.size()];
                              parameter->beginChangeGesture();
                              parameter->setValueNotifyingHost (value (random));
                              parameter->endChangeGesture();
                              changes.fetch_add (1);
                              std::this_thread::sleep_for (std::chrono::microseconds (300));
                          } });

    {
        AudioThread audio (processor);

        // Long enough for dozens of timer ticks to meet both other threads.
        const auto startMs = juce::Time::getMillisecondCounter();
        EXPECT_TRUE (pumpUntil ([&] { return juce::Time::getMillisecondCounter() - startMs > 1500 && audio.blocks.load() > 50 && changes.load() > 50; }, 20000));

        stopAutomation.store (true);
        host.join();
        audio.stop();
    }

    // The last word is the host's, given after every thread has stopped.
    setPlain (*processor.calibrationModeParam, 0.0f);
    setPlain (*processor.reactionPositionParam, 2.0f);
    setPlain (*processor.inputGainParam, -4.5f);
    expectPanelShowsTheProcessor (processor, editor->getCanvas());
    // A -13.5 dB tone at whatever gain (-10 to +6 dB) the host left last.
    EXPECT_GT (processor.inputLevelDb.load(), -24.0f) << "the audio thread's measurement reached the published value";
}

TEST (ProcessingThreads, StateIsSavedAndRestoredWhileTheAudioThreadProcesses)
{
    ZarvAudioProcessor processor;
    processor.prepareToPlay (48000.0, 480);
    auto editor = std::make_unique<ZarvAudioProcessorEditor> (processor, ZarvAudioProcessorEditor::UpdateCheck::disabled);

    struct Setting
    {
        float calibration, reaction, gain;
    };

    const Setting settings[] = { { 0.0f, 2.0f, -3.5f }, { 2.0f, 0.0f, 5.0f }, { 1.0f, 1.0f, 0.0f } };
    std::vector<juce::MemoryBlock> blobs;

    AudioThread audio (processor);

    // The host saves each setting while the audio runs...
    for (const auto& setting : settings)
    {
        setPlain (*processor.calibrationModeParam, setting.calibration);
        setPlain (*processor.reactionPositionParam, setting.reaction);
        setPlain (*processor.inputGainParam, setting.gain);
        pumpFor (40);

        blobs.emplace_back();
        processor.getStateInformation (blobs.back());
    }

    // ...and restores them, again and again, with the panel's timer running in between.
    for (int round = 0; round < 30; ++round)
    {
        const auto index = static_cast<std::size_t> (round % 3);
        processor.setStateInformation (blobs[index].getData(), static_cast<int> (blobs[index].getSize()));

        EXPECT_EQ (processor.calibrationModeParam->getIndex(), static_cast<int> (settings[index].calibration));
        EXPECT_EQ (processor.reactionPositionParam->getIndex(), static_cast<int> (settings[index].reaction));
        EXPECT_FLOAT_EQ (processor.inputGainParam->get(), settings[index].gain);

        pumpFor (10);
    }

    audio.stop();
    EXPECT_GT (audio.blocks.load(), 10);
    expectPanelShowsTheProcessor (processor, editor->getCanvas());
}
