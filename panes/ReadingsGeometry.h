#pragma once

namespace readings {

// The three column edges of the readings window and their drag rules, free of widgets.
struct Splitters {
    static constexpr int grabDistance = 7;
    static constexpr int minimumColumn = 80;

    // The splitter (1 to 3) a press at client x px grabs (and the resize cursor shows for), 0 for
    // none; the first in order wins.
    int Grab(int px) const;
    // Moves splitter k towards px, keeping columns at least 80 wide and splitters 2 and 3 at
    // least 80 pixels left of the window's right edge (windowWidth).
    void Drag(int k, int px, int windowWidth);
    int& At(int k) { return k == 1 ? s1 : k == 2 ? s2 : s3; }
    int At(int k) const { return k == 1 ? s1 : k == 2 ? s2 : s3; }

    int s1 = 0;
    int s2 = 0;
    int s3 = 0;
};

// Wheel deltas to pixels: 15 delta units a pixel, the rest carried to the next turn, so one
// notch (120) scrolls 8 pixels however it arrives.
class WheelAccumulator {
public:
    // Pixels to scroll up (negative: down) for this delta.
    int Take(int delta);
    int Remainder() const { return remainder; }

private:
    int remainder = 0;
};

} // namespace readings
