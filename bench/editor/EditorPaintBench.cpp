// What the panel costs the message thread: painting the whole editor, and one refresh tick with
// every LED and the meter changing, including the repaint of what the tick invalidated.

#include "editor/ZarvAudioProcessorEditor.h"
#include "engine/ZarvAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** Collects what the canvas had invalidated, as a window would, without needing one. */
class DirtyRegion final : public juce::CachedComponentImage
{
public:
    explicit DirtyRegion (juce::Component& c)
        : owner (c)
    {
    }

    void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }

    bool invalidateAll() override
    {
        areas.add (owner.getLocalBounds());
        return true;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return true;
    }

    void releaseResources() override {}

    juce::Component& owner;
    juce::RectangleList<int> areas;
};

struct Panel
{
    explicit Panel (int width)
    {
        editor.setSize (width, width / 2);
        image = juce::Image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

        for (auto& deviation : processor.bandDeviationDb)
            deviation.store (0.0f);
        processor.inputLevelDb.store (-14.0f);
        editor.getCanvas().timerCallback();
    }

    void paintAll()
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
    }

    ZarvAudioProcessor processor;
    ZarvAudioProcessorEditor editor { processor, ZarvAudioProcessorEditor::UpdateCheck::disabled };
    juce::Image image;
};

void paintWholeEditor (benchmark::State& state)
{
    Panel panel ((int) state.range (0));

    for (auto _ : state)
    {
        panel.paintAll();
        benchmark::ClobberMemory();
    }
}

/** Moves every lamp's deviation and the meter's level by more than their repaint thresholds. */
void moveEveryReading (ZarvAudioProcessor& processor, float& step)
{
    step = step > 10.0f ? 0.0f : step + 0.5f;

    for (size_t band = 0; band < 4; ++band)
        processor.bandDeviationDb[band].store (-8.0f + step + (float) band);

    processor.inputLevelDb.store (-24.0f + step);
}

void refreshTickWithRepaint (benchmark::State& state)
{
    Panel panel ((int) state.range (0));
    auto& canvas = panel.editor.getCanvas();
    auto* dirty = new DirtyRegion (canvas);
    canvas.setCachedComponentImage (dirty);
    const auto toEditor = canvas.getTransform();
    float step = 0.0f;

    for (auto _ : state)
    {
        moveEveryReading (panel.processor, step);

        dirty->areas.clear();
        canvas.timerCallback();

        // Repaint only the invalidated areas, scaled to the window, as the window would.
        juce::RectangleList<int> windowAreas;
        for (const auto& area : dirty->areas)
            windowAreas.add (area.toFloat().transformedBy (toEditor).getSmallestIntegerContainer());

        juce::Graphics g (panel.image);
        g.reduceClipRegion (windowAreas);
        panel.editor.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }

    canvas.setCachedComponentImage (nullptr);
}

void refreshTickOnly (benchmark::State& state)
{
    Panel panel (610);
    auto& canvas = panel.editor.getCanvas();
    float step = 0.0f;

    for (auto _ : state)
    {
        moveEveryReading (panel.processor, step);
        canvas.timerCallback();
    }
}
} // namespace

BENCHMARK (paintWholeEditor)->Arg (610)->Arg (1320)->Unit (benchmark::kMillisecond);
BENCHMARK (refreshTickWithRepaint)->Arg (610)->Arg (1320)->Unit (benchmark::kMicrosecond);
BENCHMARK (refreshTickOnly)->Unit (benchmark::kNanosecond);

int main (int argc, char** argv)
{
    // The message manager must exist before any component does.
    const juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
