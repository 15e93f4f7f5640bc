#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

// One trace line, sent to the trace sink when the object goes out of scope. The application
// sets the sink (to its logging category); without one the line goes to stderr when the
// environment variable QBRGS_TRACE is set, and nowhere otherwise.
class DebugStream {
public:
    // Receives one line without its end of line; called on the tracing thread, one line at a
    // time. It must not trace itself.
    using Sink = std::function<void(const std::wstring& line)>;
    static void SetSink(Sink sink);

    DebugStream();
    ~DebugStream();
    DebugStream(const DebugStream&) = delete;
    DebugStream& operator=(const DebugStream&) = delete;

    DebugStream& operator<<(std::wstring_view text);
    DebugStream& operator<<(const wchar_t* text);
    DebugStream& operator<<(std::string_view text); // narrow text as StringToWString reads it
    DebugStream& operator<<(const char* text);

    template <typename Number>
        requires std::is_arithmetic_v<Number>
    DebugStream& operator<<(Number value)
    {
        stream << value;
        return *this;
    }

private:
    std::wostringstream stream;
};
