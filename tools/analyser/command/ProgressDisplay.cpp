/*
 * Draws the bars as one block of lines and redraws it by moving the cursor up over the previous
 * block. Each update reads the workers' atomic records, builds the whole frame as a string and
 * writes it in one go. linesDrawn ties the calls together, so other output to the same terminal
 * should come after finish, not between two updates.
 */
#include "command/ProgressDisplay.h"

#include "reports/DurationText.h"
#include "reports/ReportFormatter.h"

namespace
{
constexpr int barWidth = 28;
constexpr int nameWidth = 32;

// A longer name keeps its last 31 characters behind an ellipsis, 32 in all, so the columns stay
// aligned and the file name's end stays visible.
std::string shortName (const juce::String& name)
{
    if (name.length() <= nameWidth)
        return name.toStdString();

    return (juce::String::fromUTF8 ("…") + name.getLastCharacters (nameWidth - 1)).toStdString();
}

} // namespace

// Keeps references to the jobs and records, which must outlive the display and match index by
// index.
ProgressDisplay::ProgressDisplay (std::ostream& s, const std::vector<AnalysisJob>& j, const std::vector<JobProgress>& p)
    : stream (s)
    , jobs (j)
    , progress (p)
    , startMs (juce::Time::getMillisecondCounterHiRes())
{
    // Files differ in length and format; their sizes are the best early guess of how much of
    // the batch each is.
    for (const auto& job : jobs)
    {
        // At least 1, so an empty file still has a weight and totalBytes is not zero when update
        // divides by it.
        fileSizes.push_back (juce::jmax ((juce::int64) 1, job.file.getSize()));
        totalBytes += fileSizes.back();
    }
}

std::string ProgressDisplay::describe (const juce::String& name, juce::int64 done, juce::int64 total, double sampleRate, double elapsedSeconds)
{
    const auto fraction = total > 0 ? juce::jlimit (0.0, 1.0, (double) done / (double) total) : 0.0;
    // The bar rounds while the percentage is cut: at 0.995 all 28 cells are filled beside 99 %.
    const auto filled = (int) std::round (fraction * barWidth);

    std::string bar = "[";
    for (int i = 0; i < barWidth; ++i)
        bar += i < filled ? "#" : "-";
    bar += "]";

    auto line = ReportFormatter::padRight (shortName (name), nameWidth) + " " + bar + ReportFormatter::format (" %3d %%", (int) (fraction * 100.0));

    // Leaves out the first moments, when the speed would be erratic or divide by zero. With 30 s
    // of a 90 s file done after 2 s, the speed is 15x and the 60 s left take 4 s.
    if (sampleRate > 0.0 && elapsedSeconds > 0.05 && done > 0)
    {
        const auto audioSeconds = (double) done / sampleRate;
        const auto speed = audioSeconds / elapsedSeconds;
        const auto leftSeconds = (double) (total - done) / sampleRate / speed;
        line += ReportFormatter::format ("  %.1fx tiempo real  quedan ", speed) + DurationText::minutesSecondsLeft (leftSeconds);
    }

    return line;
}

std::string ProgressDisplay::describeBatch (size_t finished, size_t total, double audioSecondsDone, double elapsedSeconds, double shareDone)
{
    auto line = ReportFormatter::format ("%zu de %zu archivos terminados", finished, total);

    // The time left assumes a steady pace: a quarter done after 10 s leaves 10 × 0.75 / 0.25 = 30
    // s.
    if (elapsedSeconds > 0.05 && audioSecondsDone > 0.0 && shareDone > 0.0)
        line += ReportFormatter::format ("  %.1fx tiempo real  quedan ", audioSecondsDone / elapsedSeconds)
                + DurationText::minutesSecondsLeft (elapsedSeconds * (1.0 - juce::jmin (1.0, shareDone)) / shareDone);

    return line;
}

void ProgressDisplay::update()
{
    std::string frame;

    // Moves to the start of the line that many lines up; the first frame has nothing to go back
    // over.
    if (linesDrawn > 0)
        frame += ReportFormatter::format ("\x1b[%dF", linesDrawn);

    int lines = 0;
    size_t finished = 0;
    double audioSecondsDone = 0.0, bytesDone = 0.0;
    const auto now = juce::Time::getMillisecondCounterHiRes();

    for (size_t i = 0; i < jobs.size(); ++i)
    {
        const auto& p = progress[i];
        const auto total = p.total.load();

        // Placed before the finished test so that completed files keep counting towards the
        // batch's speed.
        if (p.sampleRate > 0.0)
            audioSecondsDone += (double) p.done / p.sampleRate;

        if (p.finished)
        {
            ++finished;
            // The full size counts whatever done says, so a file whose analysis ended early still
            // lets the share reach 1.
            bytesDone += (double) fileSizes[i];
            continue;
        }

        if (! p.started)
            continue;

        if (total > 0)
            bytesDone += (double) fileSizes[i] * (double) p.done / (double) total;

        // Erasing the line first keeps the end of a longer old text from showing after a shorter
        // one.
        frame += "\x1b[2K" + describe (jobs[i].name, p.done, p.total, p.sampleRate, (now - p.startMs) / 1000.0) + "\n";
        ++lines;
    }

    if (jobs.size() > 1)
    {
        frame += "\x1b[2K" + describeBatch (finished, jobs.size(), audioSecondsDone, (now - startMs) / 1000.0, bytesDone / (double) totalBytes) + "\n";
        ++lines;
    }

    // Lines left over from a taller previous frame are cleared.
    frame += "\x1b[J";
    stream << frame << std::flush;
    // Has to equal the number of newlines in the frame, or the next one starts on the wrong line.
    linesDrawn = lines;
}

void ProgressDisplay::finish()
{
    if (linesDrawn > 0)
        stream << ReportFormatter::format ("\x1b[%dF\x1b[J", linesDrawn) << std::flush;

    // A second finish then writes nothing, and a later update starts a fresh block below.
    linesDrawn = 0;
}
