#pragma once

#include "ButterworthCascade.h"
#include "SlidingMeanSquare.h"

/** One analysis band: a steep band-pass made of two Butterworth cascades, and the window
    that measures the weighted band signal's mean square. */
struct AnalysisBand final
{
    /** Clears both cascades' states (keeping their coefficients) and empties the window. */
    void reset() noexcept;

    /** High-pass at the band's lower edge. */
    ButterworthCascade lowerEdge;

    /** Low-pass at the band's upper edge. */
    ButterworthCascade upperEdge;

    /** Mean square of the weighted band signal. */
    SlidingMeanSquare window;

    /** Linear amplitude factor applied to the band signal before squaring. */
    float weight = 1.0f;
};
