#pragma once

// A closed interval. No order is enforced between the ends: the dialogs that take a range
// from the user check start < stop themselves, and a loaded layout may hold anything.
template <typename T>
struct Range {
    T start{};
    T stop{};

    friend bool operator==(const Range&, const Range&) = default;
};
