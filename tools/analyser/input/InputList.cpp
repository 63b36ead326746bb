/*
 * Turns command-line inputs and path lists into one ordered series of analysis jobs.
 * ExpandedInputs::from() walks the inputs and slots each list in at its place; addList() reads a
 * list through readTextSource() and passes its lines to addInput(), so a folder named in a list is
 * searched like one given directly. All of them append to the same ExpandedInputs, so the order of
 * calls is the order of the jobs. An input that yields nothing is recorded in problems and the
 * rest carry on.
 */
#include "input/InputList.h"

#include "measurement/FileAnalysis.h"
#include "text/TextUtf8.h"

#include <iterator>
#include <sstream>

namespace
{
// Relative inputs are resolved against the working directory, and absolute ones are taken as they
// are. The name kept for reports is built from the input as typed.
void addInput (ExpandedInputs& expanded, const juce::String& input, const juce::StringArray& extensions)
{
    const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (input);

    if (! path.isDirectory())
    {
        expanded.jobs.push_back ({ path, input });
        return;
    }

    expanded.isBatch = true;
    juce::Array<juce::File> found;

    // Linked folders are followed, but never round a loop.
    for (const auto& entry : juce::RangedDirectoryIterator (path, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::noCycles))
    {
        // The extension is compared without regard to case, so "TAKE.WAV" matches ".wav".
        const auto& file = entry.getFile();

        // Hidden files include the resource forks ("._name.wav") that copies from macOS leave.
        if (! entry.isHidden() && ! file.getFileName().startsWith (".")
            && extensions.contains (file.getFileExtension(), true))
            found.add (file);
    }

    if (found.isEmpty())
    {
        expanded.problems.emplace_back (input, utf8 ("la carpeta no contiene archivos de audio"));
        return;
    }

    // Directory iteration has no dependable order, so sorting keeps the order of the jobs the same
    // from run to run.
    std::sort (found.begin(), found.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName() < b.getFullPathName(); });
    // Avoids a doubled slash: "music" and "music/" both report "music/a/b.wav" for the file
    // a/b.wav inside.
    const auto prefix = input.endsWith ("/") ? input : input + "/";

    for (const auto& file : found)
        expanded.jobs.push_back ({ file, prefix + file.getRelativePathFrom (path) });
}

void addList (ExpandedInputs& expanded, const juce::String& listPath, std::istream& standardInput, const juce::StringArray& extensions)
{
    // Set before reading, so a list that cannot be read still makes the output a batch.
    expanded.isBatch = true;
    std::string text;
    juce::String error;
    const auto listName = listPath == "-" ? utf8 ("la entrada estándar") : listPath;

    if (! readTextSource (listPath, standardInput, text, error))
    {
        expanded.problems.emplace_back ("--files-from " + listName, error);
        return;
    }

    // One path per line; the newline that ends the last line does not start another one.
    int lineNumber = 0;

    for (size_t start = 0; start < text.size();)
    {
        auto end = text.find ('\n', start);
        end = end == std::string::npos ? text.size() : end;
        ++lineNumber;

        // Lists written on Windows end their lines with a carriage return too.
        auto length = end - start;

        // The length check keeps an empty line from looking at the character before it. A line
        // holding only a carriage return becomes empty and is reported as such.
        if (length > 0 && text[start + length - 1] == '\r')
            --length;

        const auto line = juce::String::fromUTF8 (text.data() + start, (int) length);
        start = end + 1;

        if (line.isEmpty())
            expanded.problems.emplace_back (listName + ":" + juce::String (lineNumber), utf8 ("línea vacía en la lista de archivos"));
        else
            addInput (expanded, line, extensions);
    }
}
} // namespace

// The error must be empty on entry, because the result is judged by whether it still is.
bool readTextSource (const juce::String& path, std::istream& standardInput, std::string& text, juce::String& error)
{
    if (path == "-")
    {
        text.assign (std::istreambuf_iterator<char> (standardInput), std::istreambuf_iterator<char>());

        if (standardInput.bad())
            error = utf8 ("no se puede leer la entrada estándar");

        return error.isEmpty();
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    // The stream opened in one condition stays in scope for the branches after it, so the next one
    // reads from it. The text is assigned only once the whole file has been read.
    if (file.isDirectory())
        error = "es una carpeta, no una lista";
    else if (! file.existsAsFile())
        error = "no existe";
    else if (juce::FileInputStream in (file); ! in.openedOk())
        error = "no se puede leer (" + in.getStatus().getErrorMessage() + ")";
    else if (juce::MemoryBlock data; in.readIntoMemoryBlock (data) != in.getTotalLength())
        error = "no se puede leer hasta el final";
    else
        text.assign (static_cast<const char*> (data.getData()), data.getSize());

    return error.isEmpty();
}

ExpandedInputs ExpandedInputs::from (const juce::StringArray& inputs, const std::vector<AnalyserOptions::FileList>& lists, std::istream& standardInput)
{
    ExpandedInputs expanded;
    expanded.isBatch = inputs.size() > 1;
    const auto extensions = FileAnalysis::supportedExtensions();
    auto nextList = lists.begin();

    // Runs one step past the last input so that lists given after it are read too. With inputs a
    // and b and a list whose inputsBefore is 1, the order is a, the list, b. The lists must come
    // sorted by inputsBefore, since nextList only moves forward on an exact match.
    for (int i = 0; i <= inputs.size(); ++i)
    {
        for (; nextList != lists.end() && nextList->inputsBefore == i; ++nextList)
            addList (expanded, nextList->path, standardInput, extensions);

        if (i < inputs.size())
            addInput (expanded, inputs[i], extensions);
    }

    return expanded;
}

ExpandedInputs ExpandedInputs::from (const juce::StringArray& inputs)
{
    // Only there to satisfy the signature: without lists, nothing is read from it.
    std::istringstream nothing;
    return from (inputs, {}, nothing);
}
