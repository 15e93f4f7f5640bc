#pragma once

#include "document/ValueEvent.h"

#include <boost/signals2/signal.hpp>

// A value with a synchronous signal that fires, with the new and the old value, whenever
// Set changes it. Used for the two cursor times of a document and the active view.
// Equality is the type's own ==, so for doubles setting NaN always fires.
template <typename T>
class ObservableValue {
public:
    using Event = ValueEvent<T>;
    using Signal = boost::signals2::signal<void(const Event&)>;

    ObservableValue() = default;
    ObservableValue(const ObservableValue&) = delete;
    ObservableValue& operator=(const ObservableValue&) = delete;

    const T& Get() const { return value; }

    void Set(const T& newValue)
    {
        if (newValue == value)
            return;
        const T oldValue = value;
        value = newValue;
        changed(Event{value, oldValue});
    }

    Signal changed;

private:
    T value{};
};
