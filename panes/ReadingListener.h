#pragma once

#include <string>

namespace readings {

// What a reading of the catalogue tells: its new text, for one column of a readings row. The
// readings rows implement it; the catalogue holds them by weak pointer and forgets expired ones.
class ReadingListener {
public:
    virtual ~ReadingListener() = default;
    virtual void SetColumnText(int column, const std::wstring& text) = 0;
};

} // namespace readings
