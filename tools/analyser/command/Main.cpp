#include "command/AnalyserApp.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

int main (int argc, char* argv[])
{
    // The processor's parameter tree starts a timer, which wants a message manager to exist.
    const juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    return AnalyserApp::run (arguments, std::cin, std::cout, std::cerr, isatty (STDERR_FILENO) != 0);
}
