/*
 * Writes reports through one helper, which lets a callback fill a temporary file and swaps it in
 * for the target once the flushed stream reports no error. The text, PNG and general writers
 * differ in the callback they pass. The two naming functions stand apart: they tell folders from
 * files and pick names that do not clash within a run.
 */
#include "command/OutputFiles.h"

#include "text/TextUtf8.h"

namespace OutputFiles
{
namespace
{
    // Every early return leaves the target as it was and sets error; the TemporaryFile destructor
    // then removes the temporary.
    template <typename WriteFunction>
    bool writeThroughTemporary (const juce::File& target, juce::String& error, WriteFunction&& write)
    {
        if (target.isDirectory())
        {
            error = "es una carpeta";
            return false;
        }

        // Creates missing parent folders too, and succeeds when the folder already exists.
        if (! target.getParentDirectory().createDirectory())
        {
            error = "no se puede crear la carpeta " + target.getParentDirectory().getFullPathName();
            return false;
        }

        juce::TemporaryFile temporary (target);

        {
            // The inner scope closes the stream before the replacement below, which some systems
            // refuse for an open file.
            juce::FileOutputStream out (temporary.getFile());

            if (! out.openedOk() || ! write (out))
            {
                error = utf8 ("no se puede escribir (") + out.getStatus().getErrorMessage() + ")";
                return false;
            }

            // The stream buffers its data, so a full disk may show up as late as this flush; the
            // status has to be read after it.
            out.flush();

            if (out.getStatus().failed())
            {
                error = "no se puede escribir (" + out.getStatus().getErrorMessage() + ")";
                return false;
            }
        }

        if (! temporary.overwriteTargetFileWithTemporary())
        {
            error = "no se puede reemplazar el archivo";
            return false;
        }

        return true;
    }
} // namespace

bool writeText (const juce::File& target, const std::string& text, juce::String& error)
{
    return writeThroughTemporary (target, error, [&text] (juce::OutputStream& out)
                                  { return out.write (text.data(), text.size()); });
}

bool writeWith (const juce::File& target, const std::function<bool (juce::OutputStream&, juce::String& reason)>& write, juce::String& error)
{
    juce::String reason;
    const auto written = writeThroughTemporary (target, error, [&] (juce::OutputStream& out)
                                                { return write (out, reason); });

    // The callback's reason replaces the helper's general one. It is empty when the failure came
    // from elsewhere, such as the folder, and the helper's text then stands.
    if (! written && reason.isNotEmpty())
        error = reason;

    return written;
}

bool writePng (const juce::File& target, const juce::Image& image, juce::String& error)
{
    return writeThroughTemporary (target, error, [&image] (juce::OutputStream& out)
                                  {
            juce::PNGImageFormat png;
            return png.writeImageToStream (image, out); });
}

bool namesFolder (const juce::String& path)
{
    // The slash decides even when nothing exists there yet. getChildFile resolves relative paths
    // and takes absolute ones as they are.
    return path.endsWith ("/") || juce::File::getCurrentWorkingDirectory().getChildFile (path).isDirectory();
}

juce::File fileInFolder (const juce::File& folder, const juce::String& audioName, const juce::String& extension, juce::StringArray& usedNames)
{
    // "mixes/Song.v2.wav" gives "Song.v2": the folders and the last extension go.
    const auto stem = juce::File::createLegalFileName (audioName.fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false));
    auto name = stem + extension;

    // Song.wav and Song.flac with ".html" give Song.html and Song-2.html. Files on disk are not
    // consulted, so a later run picks the same names again.
    for (int n = 2; usedNames.contains (name); ++n)
        name = stem + "-" + juce::String (n) + extension;

    usedNames.add (name);
    return folder.getChildFile (name);
}
} // namespace OutputFiles
