/*
 * Turns one analysed file's report into a bitmap: a header with a verdict card per band, one
 * deviation curve per band, an input level curve and a legend. Control starts in render(), which
 * settles the statistics, asks Layout::forSize for the rectangles and then paints from back to
 * front. Curve data goes from the result's blocks through columnsFor, which reduces it to one
 * envelope entry per pixel, and on to strokeEnvelope. The yFor functions handed to the helpers
 * wrap Layout's mappings, so curve, grid, tolerance band and reference line share one scale. The
 * helpers also share the graphics context, whose colour, font and fill stay as the last call left
 * them.
 */
#include "reports/ReportImage.h"

#include "reports/DurationText.h"
#include "reports/NumberText.h"
#include "text/TextUtf8.h"

#if GRUNDVIK_HAS_BINARY_DATA
    #include <BinaryData.h>
#endif

namespace ReportImage
{
namespace
{
    // The panel's palette: the LEDs' green, red and unlit lens, the meter's blue.
    const juce::Colour ledGreen { 0xff2ecc71 };
    const juce::Colour ledRed { 0xffe74c3c };
    const juce::Colour ledOff { 0xff121416 };
    const juce::Colour meterBlue { 0xff04508a };
    const juce::Colour quietTint { 0xff5dade2 };
    const juce::Colour referenceAmber { 0xfff5b041 };
    const juce::Colour plateTop { 0xff2a2c2f };
    const juce::Colour plateBottom { 0xff17191b };
    const juce::Colour laneBackground { 0xff0e1011 };
    const juce::Colour textBright { 0xfff2f2f2 };
    const juce::Colour textDim { 0xffa6abb0 };

    // Pixel sizes that do not grow with the image: Layout::forSize scales most vertical distances
    // by the height but uses these three as they stand.
    constexpr float margin = 28.0f;
    // Where the lanes begin, measured from the image's left edge, so it includes the margin. The
    // label column starts at 28 + 8 = 36 and is 150 - 28 - 12 = 110 wide, ending 4 pixels short of
    // the lanes.
    constexpr float gutter = 150.0f;
    // The strip to the right of each lane for its dB labels. They start 8 pixels in, which leaves
    // 54 for the text.
    constexpr float scaleWidth = 62.0f;

    /** The panel's Source Sans 3 faces, made once; the default face where they are missing. */
    struct Fonts final
    {
        // These stay null when the binary data is not built in; make() relies on that to choose
        // the fallback.
        juce::Typeface::Ptr regular, semiBold, bold;

        static const Fonts& get()
        {
            // A function-local static is built on the first call, and only once even if several
            // threads arrive together. The faces then live until the program ends.
            static const Fonts fonts;
            return fonts;
        }

        // An embedded face already carries its weight, so fallbackStyle matters only when face is
        // null and the default face has to imitate it.
        juce::Font make (const juce::Typeface::Ptr& face, float height, int fallbackStyle) const
        {
            if (face != nullptr)
                return juce::Font (juce::FontOptions (face).withHeight (height));

            return juce::Font (juce::FontOptions (height, fallbackStyle));
        }

    private:
        Fonts()
        {
#if GRUNDVIK_HAS_BINARY_DATA
            regular = juce::Typeface::createSystemTypefaceFor (BinaryData::SourceSans3Regular_ttf, (size_t) BinaryData::SourceSans3Regular_ttfSize);
            semiBold = juce::Typeface::createSystemTypefaceFor (BinaryData::SourceSans3SemiBold_ttf, (size_t) BinaryData::SourceSans3SemiBold_ttfSize);
            bold = juce::Typeface::createSystemTypefaceFor (BinaryData::SourceSans3Bold_ttf, (size_t) BinaryData::SourceSans3Bold_ttfSize);
#endif
        }
    };

    juce::Font regularFont (float h) { return Fonts::get().make (Fonts::get().regular, h, juce::Font::plain); }
    juce::Font semiBoldFont (float h) { return Fonts::get().make (Fonts::get().semiBold, h, juce::Font::bold); }
    juce::Font boldFont (float h) { return Fonts::get().make (Fonts::get().bold, h, juce::Font::bold); }

    // With tenths the text can tell apart grid lines half a second apart, which whole seconds
    // would label alike.
    juce::String clockText (double seconds, bool tenths)
    {
        return tenths ? DurationText::minutesTenths (seconds) : DurationText::minutesSeconds (seconds);
    }

    // Takes a share from 0 to 1, not a percentage: 0.934 becomes 93.4 and is printed without
    // decimals.
    juce::String percentText (double share)
    {
        return juce::String (NumberText::fixed (share * 100.0, 0)) + " %";
    }

    juce::String signedDb (double value)
    {
        return NumberText::signedDb (value);
    }

    void drawScrew (juce::Graphics& g, juce::Point<float> centre)
    {
        const auto r = 7.0f;
        const juce::Rectangle<float> head (centre.x - r, centre.y - r, 2 * r, 2 * r);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff8a8d90), head.getX(), head.getY(), juce::Colour (0xff2b2d2f), head.getRight(), head.getBottom(), false));
        g.fillEllipse (head);
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.drawEllipse (head, 1.0f);
        g.drawLine (centre.x - r * 0.6f, centre.y + r * 0.35f, centre.x + r * 0.6f, centre.y - r * 0.35f, 1.6f);
    }

    // Fills the whole of bounds with opaque colour before adding grain, frame and screws, so it
    // has to run before anything else is drawn there.
    void drawPlate (juce::Graphics& g, juce::Rectangle<float> bounds)
    {
        g.setGradientFill (juce::ColourGradient (plateTop, 0, bounds.getY(), plateBottom, 0, bounds.getBottom(), false));
        g.fillRect (bounds);

        // Fine horizontal grain, like brushed metal, kept faint so text stays crisp.
        juce::Random grain (0x6772756e);

        // Every second pixel row gets a white line of random strength, at most 1.8 % opaque. The
        // generator starts from a constant seed, so two images of the same size get the same grain
        // and can be compared pixel by pixel.
        for (float y = bounds.getY(); y < bounds.getBottom(); y += 2.0f)
        {
            g.setColour (juce::Colours::white.withAlpha (grain.nextFloat() * 0.018f));
            g.fillRect (bounds.getX(), y, bounds.getWidth(), 1.0f);
        }

        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawRect (bounds.reduced (1.0f), 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.drawRect (bounds, 1.0f);

        const auto inset = 14.0f;
        drawScrew (g, { bounds.getX() + inset, bounds.getY() + inset });
        drawScrew (g, { bounds.getRight() - inset, bounds.getY() + inset });
        drawScrew (g, { bounds.getX() + inset, bounds.getBottom() - inset });
        drawScrew (g, { bounds.getRight() - inset, bounds.getBottom() - inset });
    }

    /** A small lamp like the panel's: lens with glow, bezel and highlight. */
    void drawLamp (juce::Graphics& g, juce::Rectangle<float> lens, juce::Colour colour, float glow)
    {
        // The halo is six overlapping discs, the largest reaching 9.6 pixels beyond the lens. At
        // glow 1 its outer edge has one layer at 8 %, while just outside the bezel five layers add
        // up to about 34 %, which gives the soft falloff. It must come before the bezel and lens,
        // which cover its middle.
        if (glow > 0.0f)
        {
            g.setColour (colour.withAlpha (0.08f * glow));

            for (int i = 1; i <= 6; ++i)
                g.fillEllipse (lens.expanded (1.6f * (float) i));
        }

        g.setColour (juce::Colours::black);
        g.fillEllipse (lens.expanded (3.0f));
        g.setGradientFill (juce::ColourGradient (colour.brighter (0.4f), lens.getCentreX(), lens.getY(), colour.darker (0.4f), lens.getCentreX(), lens.getBottom(), false));
        g.fillEllipse (lens);
        // The highlight fades from half-transparent white at the top of the lens to nothing at its
        // centre; its ellipse is narrower than the lens and ends just above the middle.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x8cffffff), lens.getCentreX(), lens.getY(), juce::Colour (0x00ffffff), lens.getCentreX(), lens.getCentreY(), false));
        g.fillEllipse (lens.getX() + 0.125f * lens.getWidth(), lens.getY() + 0.075f * lens.getHeight(), 0.75f * lens.getWidth(), 0.45f * lens.getHeight());
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.drawEllipse (lens, 1.5f);
    }

    // Paints an opaque background slightly larger than the lane, so it has to precede the zones,
    // grid and curve.
    void drawLaneFrame (juce::Graphics& g, juce::Rectangle<float> lane)
    {
        g.setColour (laneBackground);
        g.fillRoundedRectangle (lane.expanded (2.0f), 4.0f);
        g.setColour (juce::Colours::black);
        g.drawRoundedRectangle (lane.expanded (2.0f), 4.0f, 1.2f);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.drawRoundedRectangle (lane.expanded (3.0f), 5.0f, 1.0f);
    }

    /** Per pixel column of a lane: the smallest, largest and last value of the blocks that
            fall into it, so long files draw as an envelope rather than a smear of lines. */
    struct Column final
    {
        float minimum = 0.0f, maximum = 0.0f, last = 0.0f;
        // False until a block reaches the column; until then the three values are placeholders,
        // not a level of 0 dB, and readers must skip the column.
        bool used = false;
    };

    // Spreads the blocks over numColumns by their position in the file. valueOf picks the figure
    // to plot, which lets the band lanes and the input lane share this code. Blocks must be in
    // time order, because each one is taken to start where the previous one ended.
    template <typename ValueOf>
    std::vector<Column> columnsFor (const AnalysisResult& r, int numColumns, ValueOf valueOf)
    {
        std::vector<Column> columns ((size_t) juce::jmax (1, numColumns));
        // At least 1, so that an empty file does not divide by zero below.
        const auto total = (double) juce::jmax ((juce::int64) 1, r.samples);
        juce::int64 previousEnd = 0;

        for (const auto& block : r.blocks)
        {
            // The start rounds down and the end rounds up, so a block marks each column it
            // touches. With 1000 samples and 100 columns, a block ending at 25 covers columns 0 to
            // 2, and the next, ending at 50, covers 2 to 4; column 2 merges both. With 10 columns
            // the first block covers just column 0.
            const auto first = (int) ((double) previousEnd / total * numColumns);
            const auto last = juce::jmax (first, (int) std::ceil ((double) block.end / total * numColumns) - 1);
            previousEnd = block.end;
            const auto v = valueOf (block);

            // The limits keep rounding, or a block that ends past the sample count, from writing
            // outside the vector. With numColumns at 0 the loop does not run, although the vector
            // still holds one unused entry.
            for (int c = juce::jmax (0, first); c <= juce::jmin (numColumns - 1, last); ++c)
            {
                auto& col = columns[(size_t) c];
                // The first block in a column replaces the placeholder zeros instead of being
                // compared with them; otherwise a column whose values are all negative would
                // report a maximum of 0.
                col.minimum = col.used ? juce::jmin (col.minimum, v) : v;
                col.maximum = col.used ? juce::jmax (col.maximum, v) : v;
                col.last = v;
                col.used = true;
            }
        }

        return columns;
    }

    // Draws one continuous line: within each column it runs to the minimum, up to the maximum and
    // then to the last value, from where it continues to the next column. A column with many
    // blocks becomes a vertical stroke, and one with a single value adds just a point.
    void strokeEnvelope (juce::Graphics& g, const std::vector<Column>& columns, float left, const std::function<float (float)>& yFor, const juce::FillType& fill)
    {
        juce::Path path;
        bool started = false;

        for (size_t c = 0; c < columns.size(); ++c)
        {
            const auto& col = columns[c];

            // An unused column does not break the path; the line goes straight from the column
            // before it to the one after.
            if (! col.used)
                continue;

            // Half a pixel in, so that the stroke is centred on its pixel column.
            const auto x = left + (float) c + 0.5f;

            if (! started)
                path.startNewSubPath (x, yFor (col.minimum));

            started = true;
            path.lineTo (x, yFor (col.minimum));
            path.lineTo (x, yFor (col.maximum));
            path.lineTo (x, yFor (col.last));
        }

        g.setFillType (fill);
        g.strokePath (path, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The duration has to be above zero, since positions are divided by it; both lane functions
    // raise it to at least 1e-9 first. Only the input lane asks for labels, as the lanes share one
    // time axis and it is the lowest.
    void drawTimeGrid (juce::Graphics& g, juce::Rectangle<float> lane, double duration, bool labels)
    {
        static const double steps[] { 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600 };
        // The longest step is the fallback for files over 12 hours, which then get more than 12
        // intervals. Otherwise the loop takes the smallest step that gives 12 or fewer: for 200 s,
        // 15 s would give 13.3, so 30 s is chosen, with lines from 0:00 to 3:00.
        double step = steps[std::size (steps) - 1];

        for (auto s : steps)
            if (duration / s <= 12.0)
            {
                step = s;
                break;
            }

        g.setFont (regularFont (17.0f));

        // The small allowance keeps the line at the very end of the file when rounding puts t a
        // trace above the duration.
        for (double t = 0.0; t <= duration + 1.0e-9; t += step)
        {
            const auto x = lane.getX() + (float) (t / duration) * lane.getWidth();
            g.setColour (juce::Colours::white.withAlpha (0.07f));
            g.fillRect (x, lane.getY(), 1.0f, lane.getHeight());

            if (labels)
            {
                // Tenths appear only with the half-second step, that is for files of up to 6
                // seconds. The label is an 80 pixel box centred on its line.
                g.setColour (textDim);
                g.drawText (clockText (t, step < 1.0), juce::Rectangle<float> (x - 40.0f, lane.getBottom() + 6.0f, 80.0f, 20.0f), juce::Justification::centredTop);
            }
        }
    }

    void drawDbScale (juce::Graphics& g, juce::Rectangle<float> lane, std::initializer_list<float> values, const std::function<float (float)>& yFor)
    {
        g.setFont (regularFont (17.0f));

        for (auto v : values)
        {
            const auto y = yFor (v);
            // The 0 dB line is drawn stronger than the others, as the level the curve is read
            // against.
            g.setColour (juce::Colours::white.withAlpha (v == 0.0f ? 0.16f : 0.06f));
            g.fillRect (lane.getX(), y, lane.getWidth(), 1.0f);
            g.setColour (textDim);
            g.drawText (juce::String::formatted (v > 0 ? "+%g" : "%g", (double) v), juce::Rectangle<float> (lane.getRight() + 8.0f, y - 9.0f, scaleWidth - 8.0f, 18.0f), juce::Justification::centredLeft);
        }
    }

    struct VerdictLook final
    {
        juce::Colour colour;
        float glow;
        juce::String word;
    };

    // Maps a verdict to the lamp and word of its card. Only the two lit verdicts have a glow, and
    // drawHeader also uses the glow to choose the colour of the word.
    VerdictLook lookFor (BandStatistics::Verdict verdict)
    {
        switch (verdict)
        {
            case BandStatistics::Verdict::within:
                return { ledGreen, 1.0f, "correcto" };
            case BandStatistics::Verdict::tooLoud:
                return { ledRed, 1.0f, "demasiado fuerte" };
            case BandStatistics::Verdict::tooQuiet:
                return { ledOff.interpolatedWith (ledGreen, 0.12f), 0.0f, utf8 ("demasiado débil") };
            case BandStatistics::Verdict::noData:
                // Leaves the switch for the grey look below, which also serves any value the cases
                // do not name.
                break;
        }

        return { juce::Colour (0xff6c7073), 0.0f, "sin datos" };
    }

    // Divides the header by cutting strips off it, so the order of the removeFrom calls is the
    // layout: the cards come off the right first, and the title, file name and settings share what
    // is left.
    void drawHeader (juce::Graphics& g, const Layout& layout, const FileReport& report, const FileStatistics& stats, const ReportOptions& options)
    {
        const auto& r = report.result;
        auto area = layout.header;

        // Fixed, like the row heights inside the cards, so a narrower image takes its space from
        // the title side.
        const auto cardWidth = 178.0f;
        auto cards = area.removeFromRight (cardWidth * Bands::count);
        area.removeFromRight (20.0f);

        auto titleRow = area.removeFromTop (50.0f);
        auto subtitleRow = area.removeFromTop (24.0f);

        g.setColour (textBright);
        g.setFont (boldFont (46.0f));
        g.drawText ("GRUNDVIK", titleRow.withTrimmedLeft (2.0f), juce::Justification::centredLeft);

        g.setColour (textDim);
        g.setFont (semiBoldFont (20.0f));
        g.drawText (utf8 ("INFORME DE GRAVES"), subtitleRow, juce::Justification::centredLeft);
        area.removeFromTop (8.0f);

        // The loudness, when measured, stands beside the title: the first number a mastering
        // engineer looks for.
        if (r.loudness && r.loudness->complete)
        {
            // Loudness that is absent or not complete is left out altogether. Complete loudness
            // whose integrated value is not finite shows the word for silence instead of a number.
            const auto& l = *r.loudness;
            g.setColour (textBright);
            g.setFont (semiBoldFont (32.0f));
            g.drawText (std::isfinite (l.integratedLufs) ? juce::String (NumberText::fixed (l.integratedLufs, 1)) + " LUFS" : utf8 ("silencio"), titleRow, juce::Justification::bottomRight);

            g.setColour (textDim);
            g.setFont (regularFont (18.0f));
            g.drawText (utf8 ("rango ") + juce::String (NumberText::fixed (l.rangeLu, 1)) + utf8 (" LU  ·  pico ") + ReportFormatter::decibels (l.samplePeakDbfs)
                            + utf8 (" dBFS  ·  pico real ") + ReportFormatter::decibels (l.truePeakDbtp) + " dBTP",
                        subtitleRow,
                        juce::Justification::centredRight);
        }

        g.setColour (textBright);
        g.setFont (semiBoldFont (28.0f));
        // juce::File is used here just to cut the name out of a path; nothing is opened, so the
        // file need not exist any longer.
        g.drawText (juce::File::createFileWithoutCheckingPath ("/" + r.fileName).getFileName(), area.removeFromTop (34.0f), juce::Justification::centredLeft, true);

        g.setColour (textDim);
        g.setFont (regularFont (19.0f));
        const auto settings = "Modo " + r.settings.calibrationModeName() + utf8 ("  ·  Reacción ") + r.settings.reactionPositionName()
                              + utf8 ("  ·  Ganancia ") + signedDb (r.effectiveInputGainDb);
        g.drawText (settings, area.removeFromTop (24.0f), juce::Justification::centredLeft, true);
        const auto format = juce::String (r.sampleRate, 0) + " Hz  " + utf8 ("·  ") + juce::String (r.channels) + (r.channels == 1 ? " canal" : " canales")
                            + utf8 ("  ·  ") + clockText (r.durationSeconds(), true) + utf8 ("  ·  bloques de ") + juce::String (r.settings.blockSize);
        g.drawText (format, area.removeFromTop (24.0f), juce::Justification::centredLeft, true);

        for (size_t band = 0; band < Bands::count; ++band)
        {
            // Each card takes its slice from the left of the strip. At the default height a card
            // has 160 - 4 - 20 = 136 pixels inside, and its rows need up to 44 + 4 + 22 + 3 x 20 =
            // 130, so another row would not fit.
            auto card = cards.removeFromLeft (cardWidth).reduced (6.0f, 2.0f);
            const auto& b = stats.bands[band];
            const auto look = lookFor (b.verdict (options.requiredShare));

            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.fillRoundedRectangle (card, 6.0f);
            g.setColour (juce::Colours::white.withAlpha (0.07f));
            g.drawRoundedRectangle (card, 6.0f, 1.0f);

            auto inner = card.reduced (12.0f, 10.0f);
            auto top = inner.removeFromTop (44.0f);
            drawLamp (g, top.removeFromLeft (44.0f).reduced (6.0f), look.colour, look.glow);
            top.removeFromLeft (10.0f);
            g.setColour (textBright);
            g.setFont (boldFont (30.0f));
            g.drawText (Bands::labels[band], top, juce::Justification::centredLeft);

            inner.removeFromTop (4.0f);
            // A lit lamp lends its colour to the word. The colour of an unlit lens is nearly black
            // and could not be read on the dark card, so those verdicts use the dim text colour.
            g.setColour (look.glow > 0.0f || look.word == "correcto" ? look.colour.brighter (0.2f) : textDim);
            g.setFont (semiBoldFont (19.0f));
            g.drawText (look.word, inner.removeFromTop (22.0f), juce::Justification::centredLeft);

            g.setColour (textDim);
            g.setFont (regularFont (17.0f));

            // Without judged time a share means nothing, so the row is skipped and the ones below
            // move up.
            if (b.analysedSeconds > 0.0)
                g.drawText (percentText (b.withinShare) + " dentro", inner.removeFromTop (20.0f), juce::Justification::centredLeft);

            if (b.medianDb)
                g.drawText ("mediana " + signedDb (*b.medianDb), inner.removeFromTop (20.0f), juce::Justification::centredLeft);

            if (report.reference != nullptr)
            {
                // This row appears whenever there is a reference, even if the band has no
                // difference to show, so that a gap in the data is not mistaken for a missing
                // comparison.
                const auto& d = report.reference->shownDifferenceDb()[band];
                g.setColour (referenceAmber);
                g.drawText (d ? signedDb (*d) + " vs. ref." : juce::String ("ref. sin datos"), inner.removeFromTop (20.0f), juce::Justification::centredLeft);
            }
        }
    }

    // Draws in layers: frame, tolerance range, grid, excess fills, settling veil, curve, reference
    // line. Each covers the ones before it, so moving a step changes what stays visible.
    void drawBandLane (juce::Graphics& g, const Layout& layout, int band, const FileReport& report, const BandStatistics& stats)
    {
        const auto& r = report.result;
        const auto lane = layout.bandLanes[(size_t) band];
        // Kept above zero for a file without samples, because the grid divides by it.
        const auto duration = juce::jmax (1.0e-9, r.durationSeconds());
        const auto yFor = [&layout, band] (float d)
        { return layout.yForDeviation (band, d); };

        drawLaneFrame (g, lane);

        // The tolerance range the LED shows green.
        const auto top = yFor (stats.tolerance.aboveDb);
        // belowDb is a positive distance below zero, hence the minus sign here and in the
        // comparison further down. As y grows downwards, bottom is the larger number and the
        // height is bottom - top.
        const auto bottom = yFor (-stats.tolerance.belowDb);
        g.setColour (ledGreen.withAlpha (0.13f));
        g.fillRect (lane.getX(), top, lane.getWidth(), bottom - top);
        g.setColour (ledGreen.withAlpha (0.45f));
        g.fillRect (lane.getX(), top, lane.getWidth(), 1.0f);
        g.fillRect (lane.getX(), bottom, lane.getWidth(), 1.0f);

        drawTimeGrid (g, lane, duration, false);
        drawDbScale (g, lane, { -15.0f, -9.0f, -3.0f, 0.0f, 6.0f, 12.0f }, yFor);

        // Too loud in red, too quiet in a cold blue, filled between the curve and the edge of
        // the tolerance range it crossed.
        const auto columns = columnsFor (r, (int) lane.getWidth(), [band] (const BlockMeasurement& m)
                                         { return m.bandDeviationDb[(size_t) band]; });

        // One column is one pixel of the lane. A column can hold both excesses when its blocks
        // swing across the whole range, so the two tests are independent.
        for (size_t c = 0; c < columns.size(); ++c)
        {
            const auto& col = columns[c];
            const auto x = lane.getX() + (float) c;

            if (! col.used)
                continue;

            if (col.maximum > stats.tolerance.aboveDb)
            {
                g.setColour (ledRed.withAlpha (0.85f));
                // yFor limits the value to the lane's scale, so a peak beyond it fills up to the
                // edge and not past it. The 5 pixel mark at the lane's edge makes even a very
                // short or slight excess easy to spot.
                g.fillRect (x, yFor (col.maximum), 1.0f, top - yFor (col.maximum));
                g.fillRect (x, lane.getY(), 1.0f, 5.0f);
            }

            if (col.minimum < -stats.tolerance.belowDb)
            {
                g.setColour (quietTint.withAlpha (0.55f));
                g.fillRect (x, bottom, 1.0f, yFor (col.minimum) - bottom);
                g.fillRect (x, lane.getBottom() - 5.0f, 1.0f, 5.0f);
            }
        }

        // Before the meter has settled the values do not count: veil that stretch.
        const auto settleX = layout.xForTime (juce::jmin (stats.settleSeconds, duration), duration);
        // Lies over the fills but under the curve, which therefore stays bright while the excesses
        // beneath it are dimmed.
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRect (lane.getX(), lane.getY(), settleX - lane.getX(), lane.getHeight());

        strokeEnvelope (g, columns, lane.getX(), yFor, juce::FillType (textBright.withAlpha (0.95f)));

        if (report.reference != nullptr)
            if (const auto& median = report.reference->stats.bands[(size_t) band].medianDb)
            {
                // At equal loudness the reference is drawn where it would read at the mix's
                // loudness, so the gap to the mix's line is the difference on the card.
                const auto& reference = *report.reference;
                // levelMatched must imply that loudnessDifferenceLu has a value, since it is read
                // here without a check. Example: medians of +2 dB for the file and +5 dB for the
                // reference, with the file 4 LU quieter, put the line at 5 - 4 = +1. The gap to +2
                // is +1 dB, the same as (2 - 5) - (-4).
                const auto shift = reference.levelMatched ? (float) *reference.loudnessDifferenceLu : 0.0f;
                const auto y = yFor (*median + shift);
                juce::Path line;
                line.startNewSubPath (lane.getX(), y);
                line.lineTo (lane.getRight(), y);
                juce::Path dashed;
                const float dashes[] { 10.0f, 7.0f };
                // Dashes of 10 pixels with gaps of 7. The last argument is the number of entries
                // in dashes, which have to come in pairs of dash and gap.
                juce::PathStrokeType (2.0f).createDashedStroke (dashed, line, dashes, 2);
                g.setColour (referenceAmber.withAlpha (0.9f));
                g.fillPath (dashed);
            }

        // The label gutter: band name, tolerance and verdict share.
        auto label = juce::Rectangle<float> (margin + 8.0f, lane.getY(), gutter - margin - 12.0f, lane.getHeight()).reduced (0.0f, 6.0f);
        g.setColour (textBright);
        g.setFont (boldFont (34.0f));
        g.drawText (Bands::labels[(size_t) band], label.removeFromTop (36.0f), juce::Justification::centredLeft);
        g.setColour (textDim);
        g.setFont (regularFont (17.5f));
        g.drawText (juce::String (NumberText::fixed (-stats.tolerance.belowDb, 1, true)) + " / " + signedDb (stats.tolerance.aboveDb), label.removeFromTop (21.0f), juce::Justification::centredLeft);

        if (stats.analysedSeconds > 0.0)
        {
            g.setColour (ledGreen);
            g.drawText (percentText (stats.withinShare) + " dentro", label.removeFromTop (21.0f), juce::Justification::centredLeft);
            g.setColour (ledRed.brighter (0.2f));
            g.drawText (percentText (stats.tooLoudShare) + " fuerte", label.removeFromTop (21.0f), juce::Justification::centredLeft);
            g.setColour (quietTint);
            g.drawText (percentText (stats.tooQuietShare) + utf8 (" débil"), label.removeFromTop (21.0f), juce::Justification::centredLeft);
        }
    }

    // Follows the band lanes' scheme with a fixed target zone instead of a tolerance, and it
    // carries the time labels for all of them.
    void drawInputLane (juce::Graphics& g, const Layout& layout, const AnalysisResult& r)
    {
        const auto lane = layout.inputLane;
        const auto duration = juce::jmax (1.0e-9, r.durationSeconds());
        const auto yFor = [&layout] (float v)
        { return layout.yForInputLevel (v); };

        drawLaneFrame (g, lane);

        const auto zoneTop = yFor (targetZoneHighDb);
        const auto zoneBottom = yFor (targetZoneLowDb);
        g.setColour (ledGreen.withAlpha (0.13f));
        g.fillRect (lane.getX(), zoneTop, lane.getWidth(), zoneBottom - zoneTop);
        g.setColour (juce::Colours::white.withAlpha (0.55f));
        g.fillRect (lane.getX(), zoneTop, lane.getWidth(), 1.0f);
        g.fillRect (lane.getX(), zoneBottom, lane.getWidth(), 1.0f);

        drawTimeGrid (g, lane, duration, true);
        drawDbScale (g, lane, { -30.0f, -24.0f, -6.0f, 0.0f }, yFor);

        // The zone's edges lie close together: one label above its line, the other below.
        g.setColour (textBright.withAlpha (0.8f));
        // The font is still the one drawDbScale set, so these labels have to follow it. Their text
        // is literal and must be changed along with targetZoneHighDb and targetZoneLowDb.
        g.drawText ("-12", juce::Rectangle<float> (lane.getRight() + 8.0f, zoneTop - 19.0f, scaleWidth - 8.0f, 18.0f), juce::Justification::bottomLeft);
        g.drawText ("-16", juce::Rectangle<float> (lane.getRight() + 8.0f, zoneBottom + 1.0f, scaleWidth - 8.0f, 18.0f), juce::Justification::topLeft);

        // Coloured like the meter's bar: blue below the zone, green in it, red above -9 dB.
        const juce::ColourGradient meterColours = [&]
        {
            // The gradient runs vertically from -28 dB (0) to 0 dB (1), so a level sits at (level
            // + 28) / 28: -19 at 9/28, -16 at 12/28, -12 at 16/28 and -9 at 19/28. The colour
            // blends between -19 and -16 and again between -12 and -9. Taking both ends from yFor
            // ties the colours to the lane's scale.
            juce::ColourGradient grad (meterBlue.brighter (0.6f), 0, yFor (-28.0f), ledRed, 0, yFor (0.0f), false);
            grad.addColour (9.0 / 28.0, meterBlue.brighter (0.6f));
            grad.addColour (12.0 / 28.0, ledGreen);
            grad.addColour (16.0 / 28.0, ledGreen);
            grad.addColour (19.0 / 28.0, ledRed);
            return grad;
        }();

        const auto columns = columnsFor (r, (int) lane.getWidth(), [] (const BlockMeasurement& m)
                                         { return m.inputLevelDb; });
        g.setGradientFill (meterColours);
        // Has to come after setGradientFill, because a new fill brings its own opacity.
        // strokeEnvelope sets the gradient again, so the curve is drawn at full strength over this
        // faint area.
        g.setOpacity (0.28f);

        for (size_t c = 0; c < columns.size(); ++c)
            if (columns[c].used)
            {
                // Fills from the column's loudest value down to the bottom of the lane, so short
                // peaks survive in long files.
                const auto y = yFor (columns[c].maximum);
                g.fillRect (lane.getX() + (float) c, y, 1.0f, lane.getBottom() - y);
            }

        strokeEnvelope (g, columns, lane.getX(), yFor, juce::FillType (meterColours));

        auto label = juce::Rectangle<float> (margin + 8.0f, lane.getY(), gutter - margin - 12.0f, lane.getHeight()).reduced (0.0f, 6.0f);
        g.setColour (textBright);
        g.setFont (boldFont (24.0f));
        g.drawText ("Entrada", label.removeFromTop (30.0f), juce::Justification::centredLeft);
        g.setColour (textDim);
        g.setFont (regularFont (17.5f));
        g.drawText ("zona -16 a -12 dB", label.removeFromTop (21.0f), juce::Justification::centredLeft);
    }

    void drawLegend (juce::Graphics& g, juce::Rectangle<float> area, const ReferenceComparison* reference)
    {
        g.setFont (regularFont (17.0f));

        // Each call cuts its swatch, gap and text off the left of area, so the entries appear in
        // the order of the calls. The text is measured in the current font, which must be set
        // beforehand; the extra 30 pixels separate it from the next entry.
        const auto item = [&] (juce::Colour colour, const juce::String& text, bool line)
        {
            auto swatch = area.removeFromLeft (22.0f).withSizeKeepingCentre (18.0f, line ? 3.0f : 12.0f);
            g.setColour (colour);
            g.fillRect (swatch);
            area.removeFromLeft (8.0f);
            g.setColour (textDim);
            const auto width = juce::GlyphArrangement::getStringWidth (g.getCurrentFont(), text) + 30.0f;
            g.drawText (text, area.removeFromLeft (width), juce::Justification::centredLeft);
        };

        item (ledGreen.withAlpha (0.5f), "tolerancia del LED", false);
        item (ledRed, "demasiado fuerte", false);
        item (quietTint.withAlpha (0.8f), utf8 ("demasiado débil"), false);
        item (juce::Colours::black.withAlpha (0.6f), utf8 ("asentamiento (no cuenta)"), false);

        if (reference != nullptr)
            item (referenceAmber, "mediana de la referencia" + juce::String (reference->levelMatched ? " a igual sonoridad" : "") + " (" + juce::File::createFileWithoutCheckingPath ("/" + reference->fileName).getFileName() + ")", true);
    }
} // namespace

float Layout::xForTime (double seconds, double durationSeconds) const noexcept
{
    // The input lane stands for all lanes: forSize gives them the same left edge and width, and
    // drawBandLane relies on that when it places the settling veil.
    const auto& lane = inputLane;
    return lane.getX() + (float) juce::jlimit (0.0, 1.0, seconds / juce::jmax (1.0e-9, durationSeconds)) * lane.getWidth();
}

float Layout::yForDeviation (int band, float deviationDb) const noexcept
{
    const auto& lane = bandLanes[(size_t) juce::jlimit (0, Bands::count - 1, band)];
    const auto t = (juce::jlimit (laneMinDb, laneMaxDb, deviationDb) - laneMinDb) / (laneMaxDb - laneMinDb);
    return lane.getBottom() - t * lane.getHeight();
}

// The same mapping for the input lane, with its own limits; levels outside them are held at the
// edge.
float Layout::yForInputLevel (float levelDb) const noexcept
{
    const auto t = (juce::jlimit (inputMinDb, inputMaxDb, levelDb) - inputMinDb) / (inputMaxDb - inputMinDb);
    return inputLane.getBottom() - t * inputLane.getHeight();
}

Layout Layout::forSize (int width, int height)
{
    Layout layout;
    const auto w = (float) width, h = (float) height;
    // 1 at the default height. It stretches heights and vertical gaps only; widths follow from the
    // image width and the fixed side strips.
    const auto scale = h / (float) defaultHeight;

    layout.header = { margin + 12.0f, margin, w - 2.0f * margin - 24.0f, 160.0f * scale };

    const auto plotLeft = gutter;
    // Never less than 10 pixels, so a very narrow image still gives a lane with a positive width.
    const auto plotWidth = juce::jmax (10.0f, w - gutter - scaleWidth - margin);
    const auto top = layout.header.getBottom() + 26.0f * scale;
    // Leaves room under the lanes for the time labels and the legend. At the default height the
    // labels end 44 pixels above the image's edge and the legend starts 34 above it.
    const auto bottom = h - 70.0f * scale;
    const auto gap = 16.0f * scale;
    const auto inputHeight = 118.0f * scale;
    // The bands share equally what the input lane and the gaps leave over. There is one gap per
    // band, because the last one separates the bands from the input lane, which then ends exactly
    // at bottom. On very small images the 10 pixel minimum takes over and the lanes run past it.
    const auto bandHeight = juce::jmax (10.0f, (bottom - top - inputHeight - gap * Bands::count) / Bands::count);

    auto y = top;

    for (auto& lane : layout.bandLanes)
    {
        lane = { plotLeft, y, plotWidth, bandHeight };
        y += bandHeight + gap;
    }

    layout.inputLane = { plotLeft, y, plotWidth, inputHeight };
    return layout;
}

// Draws into memory with JUCE's software renderer, so no window is needed. The report holds
// references and pointers, and what they point to must stay alive until this returns.
juce::Image render (const FileReport& report, const ReportOptions& options, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    // Without statistics from the caller they are computed here, so header and lanes can count on
    // having them. Both read this one copy, which keeps the shares on the cards and beside the
    // lanes in agreement.
    const auto stats = report.stats != nullptr ? *report.stats : FileStatistics::compute (report.result, std::nullopt);
    const auto layout = Layout::forSize (width, height);

    // First, because the plate covers the whole image.
    drawPlate (g, image.getBounds().toFloat());
    drawHeader (g, layout, report, stats, options);

    for (int band = 0; band < Bands::count; ++band)
        drawBandLane (g, layout, band, report, stats.bands[(size_t) band]);

    drawInputLane (g, layout, report.result);
    // Placed from the image's lower edge with the same height scale as forSize, so it stays inside
    // the strip reserved there. Without a reference the pointer is null and its entry is omitted.
    drawLegend (g, { gutter, (float) height - 34.0f * ((float) height / (float) defaultHeight), (float) width - gutter - margin, 26.0f }, report.reference);

    return image;
}
} // namespace ReportImage
