/*
 * Each DebugStream gathers one line in its own wide stream, with no lock, and passes the text on
 * only in its destructor. One mutex guards the sink while it is replaced and while it is called,
 * so lines from several threads reach it one after another and a SetSink never swaps the sink
 * during a call. Narrow text is widened by StringToWString.
 */
#include "core/DebugStream.h"

#include <cstdio>
#include <cstdlib>
#include <locale>
#include <mutex>
#include <utility>

#include "core/StringConv.h"

namespace {

std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

DebugStream::Sink& CurrentSink()
{
    static DebugStream::Sink sink;
    return sink;
}

void WriteToStderrWhenTracing(const std::wstring& line)
{
    // Read once, at the first line written without a sink; a later change to QBRGS_TRACE has no
    // effect.
    static const bool tracing = std::getenv("QBRGS_TRACE") != nullptr;
    if (tracing)
        std::fprintf(stderr, "%s\n", WStringToString(line).c_str());
}

} // namespace

void DebugStream::SetSink(Sink sink)
{
    const std::lock_guard lock(SinkMutex());
    CurrentSink() = std::move(sink);
}

DebugStream::DebugStream()
{
    // Classic locale, so a double prints as "1.5" whatever the global locale.
    stream.imbue(std::locale::classic());
}

DebugStream::~DebugStream()
{
    const std::wstring line = stream.str();
    const std::lock_guard lock(SinkMutex());
    // The mutex is still held here, so a sink that traced would lock it a second time on the same
    // thread.
    if (CurrentSink())
        CurrentSink()(line);
    else
        WriteToStderrWhenTracing(line);
}

DebugStream& DebugStream::operator<<(std::wstring_view text)
{
    stream << text;
    return *this;
}

DebugStream& DebugStream::operator<<(const wchar_t* text)
{
    if (text != nullptr)
        stream << text;
    return *this;
}

DebugStream& DebugStream::operator<<(std::string_view text)
{
    stream << StringToWString(text);
    return *this;
}

DebugStream& DebugStream::operator<<(const char* text)
{
    if (text != nullptr)
        stream << StringToWString(text);
    return *this;
}
