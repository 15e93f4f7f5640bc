/*
 * Checks that a DebugStream gathers narrow, wide, numeric and character pieces and hands the sink
 * one joined wide line only when the stream is destroyed.
 */
#include "core/DebugStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(DebugStream, SendsOneLineToTheSinkWhenItGoesOutOfScope)
{
    std::vector<std::wstring> lines;
    DebugStream::SetSink([&](const std::wstring& line) { lines.push_back(line); });
    {
        DebugStream trace;
        trace << "Ramka " << 5 << L" łącze " << 1.5 << ' ' << std::string("zażółć");
        EXPECT_TRUE(lines.empty());
    }
    DebugStream() << L"second";
    // Clearing the sink keeps later writes from reaching this test's local vector.
    DebugStream::SetSink(nullptr);

    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"Ramka 5 łącze 1.5 zażółć");
    EXPECT_EQ(lines[1], L"second");
}
