#pragma once

#include "command/AnalyserOptions.h"

#include <juce_core/juce_core.h>

#include <istream>
#include <string>
#include <vector>

/** One file to analyse. */
struct AnalysisJob final
{
    juce::File file;

    /** The name to report it by: as given, or the folder as given plus the path inside it. */
    juce::String name;
};

/** The files the command line names, with folders searched recursively and lists of paths
    (--files-from) read in the place they were given. */
struct ExpandedInputs final
{
    /** The files, in the order given; a folder's files sorted by path. */
    std::vector<AnalysisJob> jobs;

    /** Inputs that yielded nothing to analyse (a folder without audio files, a list that
        cannot be read, an empty line in a list), each with what to call it and the reason. */
    std::vector<std::pair<juce::String, juce::String>> problems;

    /** True when the output is a batch: several inputs, any folder or any list. */
    bool isBatch = false;

    /** Expands the inputs; a list named "-" is read from standardInput. A name that is not a
        folder becomes a job whatever it is, so that the analysis reports a missing or
        unreadable file by name. */
    static ExpandedInputs from (const juce::StringArray& inputs, const std::vector<AnalyserOptions::FileList>& lists, std::istream& standardInput);

    /** Same, for paths alone. */
    static ExpandedInputs from (const juce::StringArray& inputs);
};

/** Reads a file of lines, or standard input for "-", as UTF-8 bytes; false with a one-line
    reason when it cannot. */
bool readTextSource (const juce::String& path, std::istream& standardInput, std::string& text, juce::String& error);
