#pragma once

// One decoded telemetry value: a variable key of the variable catalogue and its
// value. The name points at a static text, so samples are cheap to copy and keep.
struct TelemetrySample {
    const char* name;
    double value;
};
