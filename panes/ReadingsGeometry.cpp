/*
 * Widget-free geometry for the readings window: splitter hit testing, clamped splitter dragging,
 * and wheel deltas turned into pixels.
 */
#include "panes/ReadingsGeometry.h"

#include <algorithm>
#include <cstdlib>

namespace readings {

int Splitters::Grab(int px) const
{
    for (int k = 1; k <= 3; ++k)
        if (std::abs(px - At(k)) <= grabDistance)
            return k;
    return 0;
}

void Splitters::Drag(int k, int px, int windowWidth)
{
    switch (k) {
    case 1: s1 = std::min(s2 - minimumColumn, std::max(px, minimumColumn)); break;
    case 2: s2 = std::min({windowWidth - minimumColumn, s3 - minimumColumn, std::max(px, s1 + minimumColumn)}); break;
    case 3: s3 = std::min(windowWidth - minimumColumn, std::max(px, s2 + minimumColumn)); break;
    default: break;
    }
}

int WheelAccumulator::Take(int delta)
{
    const int a = delta + remainder;
    // Division truncates and leaves a signed remainder: deltas of 100 then 20 give 6 pixels with
    // 10 kept, then 2 pixels with 0 kept.
    remainder = a - 15 * (a / 15);
    return a / 15;
}

} // namespace readings
