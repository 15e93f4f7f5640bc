#pragma once

// Payload of ObservableValue::changed: the value after the change and the one before.
template <typename T>
struct ValueEvent {
    T newValue;
    T oldValue;
};
