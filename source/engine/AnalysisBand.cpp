/*
 * Clears one band's filter history and its window together, so neither outlives the other.
 */
#include "AnalysisBand.h"

void AnalysisBand::reset() noexcept
{
    lowerEdge.reset();
    upperEdge.reset();
    window.clear();
}
