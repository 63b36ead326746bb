#pragma once

#include "command/AnalyserOptions.h"

/** How the analyser's options that take more than a file name read their values: each stores
    the value in the options and returns why it is refused (one line naming the option), or an
    empty string. The option table points at these. */
namespace OptionValueReaders
{
/** --mode: plano, balanceado or extremo, in any case. */
juce::String mode (AnalyserOptions& options, const juce::String& value);

/** --reaction: rápida (or rapida), normal or lenta, in any case. */
juce::String reaction (AnalyserOptions& options, const juce::String& value);

/** --gain: decibels within the panel's range. */
juce::String gain (AnalyserOptions& options, const juce::String& value);

/** --block: a whole number of samples within the block sizes the analysis takes. */
juce::String block (AnalyserOptions& options, const juce::String& value);

/** --settle: seconds, from 0 to a day. */
juce::String settle (AnalyserOptions& options, const juce::String& value);

/** --check-share: a percentage, with or without its sign. */
juce::String checkShare (AnalyserOptions& options, const juce::String& value);

/** --jobs: a whole number of workers, from 1 to AnalyserOptions::maxJobs. */
juce::String jobs (AnalyserOptions& options, const juce::String& value);

/** --html: a file; the page never goes to standard output. */
juce::String html (AnalyserOptions& options, const juce::String& value);
} // namespace OptionValueReaders
