// render-panel: draws the plug-in's editor, without a display, into a PNG file.
//
//   render-panel OUTPUT.png [--width N] [--side front|back] [--bands d30,d50,d70,d90]
//                [--input DB] [--reaction 0|1|2] [--calibration 0|1|2] [--flat]
//                [--gain DB] [--update]

#include "editor/ZarvAudioProcessorEditor.h"
#include "engine/ZarvAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <optional>

namespace
{
// Carries one run's settings from the command line to the picture: parseArguments overwrites these
// defaults, and renderPanel loads the result into a processor and an editor, ticks the canvas once
// and takes a snapshot that main writes as a PNG.
struct PanelState
{
    juce::File output;
    int width = ZarvCanvas::designWidth;
    bool back = false;
    std::array<float, 4> bandDeviationsDb { 0.0f, 0.0f, 0.0f, 0.0f };
    float inputLevelDb = -14.0f;
    int reaction = 1;
    int calibration = 1;
    float gainDb = 0.0f;
    bool updateAvailable = false;
};

void printUsage()
{
    std::cerr << "usage: render-panel OUTPUT.png [options]\n"
                 "  --width N              window width in pixels, 440 to 1320 (height is half); default 1320\n"
                 "  --side front|back      side of the panel; default front\n"
                 "  --bands a,b,c,d        deviations of the 30/50/70/90 Hz bands in dB; default 0,0,0,0\n"
                 "  --input DB             input level in dBFS; default -14\n"
                 "  --reaction 0|1|2       lit reaction key (Rapida, Normal, Lenta); default 1\n"
                 "  --calibration 0|1|2    lit calibration key (Plano, Balanceado, Extremo); default 1\n"
                 "  --flat                 same as --calibration 0 (flat tolerances on the LEDs)\n"
                 "  --gain DB              input gain, -10 to 6 dB; default 0\n"
                 "  --update               an update is available (red logo, red strip on the back)\n";
}

// Reads the arguments from left to right, so a repeated option keeps its last value: "--flat
// --calibration 2" ends with 2. Returns nullopt for an unknown option, an option without its value
// or a second output path. Any --side value other than "back" gives the front.
std::optional<PanelState> parseArguments (const juce::StringArray& args)
{
    PanelState state;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto hasValue = i + 1 < args.size();
        // Moves i on to the value, so the loop does not read it again as an option. Call it once
        // per option, and only after hasValue is known to be true.
        auto next = [&]
        { return args[++i]; };

        if (arg == "--width" && hasValue)
            state.width = next().getIntValue();
        else if (arg == "--side" && hasValue)
            state.back = next() == "back";
        else if (arg == "--bands" && hasValue)
        {
            const auto values = juce::StringArray::fromTokens (next(), ",", {});

            // Exactly four numbers are needed, one per band in order: "-3,0,2.5,6" sets band 0 to
            // -3 and band 3 to 6.
            if (values.size() != 4)
                return std::nullopt;

            for (int band = 0; band < 4; ++band)
                state.bandDeviationsDb[(size_t) band] = values[band].getFloatValue();
        }
        else if (arg == "--input" && hasValue)
            state.inputLevelDb = next().getFloatValue();
        else if (arg == "--reaction" && hasValue)
            state.reaction = next().getIntValue();
        else if (arg == "--calibration" && hasValue)
            state.calibration = next().getIntValue();
        else if (arg == "--flat")
            state.calibration = 0;
        else if (arg == "--gain" && hasValue)
            state.gainDb = next().getFloatValue();
        else if (arg == "--update")
            state.updateAvailable = true;
        else if (! arg.startsWith ("--") && state.output == juce::File())
            state.output = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
        else
            return std::nullopt;
    }

    // Checked before the width is limited: 0 or text that is not a number (read as 0) is refused,
    // while 1 passes and is raised to the minimum width.
    if (state.output == juce::File() || state.width < 1)
        return std::nullopt;

    // The same limits as the plug-in's window.
    state.width = juce::jlimit (ZarvAudioProcessorEditor::minimumWidth, ZarvAudioProcessorEditor::maximumWidth, state.width);
    // Positions outside the three keys move to the nearest one: 7 becomes 2, -1 becomes 0.
    state.reaction = juce::jlimit (0, 2, state.reaction);
    state.calibration = juce::jlimit (0, 2, state.calibration);
    return state;
}

// Takes the value in the parameter's own units, such as dB, and converts it, because
// setValueNotifyingHost expects 0 to 1. A null parameter is skipped.
void setParameter (juce::RangedAudioParameter* parameter, float value)
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::Image renderPanel (const PanelState& state)
{
    ZarvAudioProcessor processor;
    setParameter (processor.reactionPositionParam, (float) state.reaction);
    setParameter (processor.calibrationModeParam, (float) state.calibration);
    setParameter (processor.inputGainParam, state.gainDb);

    // The measurements are stored directly, since no audio is processed here to produce them.
    for (size_t band = 0; band < 4; ++band)
        processor.bandDeviationDb[band].store (state.bandDeviationsDb[band]);

    processor.inputLevelDb.store (state.inputLevelDb);

    ZarvAudioProcessorEditor editor (processor, ZarvAudioProcessorEditor::UpdateCheck::disabled);
    // Integer division: 1320 gives 660, and an odd 441 gives 220.
    editor.setSize (state.width, state.width / 2);

    auto& canvas = editor.getCanvas();
    canvas.updateAvailable = state.updateAvailable;

    if (state.updateAvailable)
        canvas.updateDownloadUrl = "https://orvenhal.com/descargas/grundvik";

    // One refresh tick carries the measurements and the parameters to the widgets.
    canvas.timerCallback();

    // The back is reached by a click in the middle of the logo, after the tick has updated the
    // widgets.
    if (state.back)
        canvas.handleClickAt (canvas.getLogoBounds().getCentre());

    // Scale 1.0 keeps one image pixel per editor unit, so the picture has the size set above.
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // Parsed before JUCE's GUI starts, so wrong arguments end with the usage text and exit code 2
    // without creating an editor.
    const auto state = parseArguments (args);

    if (! state.has_value())
    {
        printUsage();
        return 2;
    }

    // Must exist before renderPanel creates the editor and stay alive until it is destroyed.
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto image = renderPanel (*state);

    // FileOutputStream appends to an existing file, so without this the new PNG would land behind
    // the old bytes.
    state->output.deleteFile();
    juce::FileOutputStream stream (state->output);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "render-panel: cannot write " << state->output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << state->output.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return 0;
}
