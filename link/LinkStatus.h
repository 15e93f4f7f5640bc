#pragma once

#include <cstdint>

// The result of every serial and protocol operation; 0 is success. The numbers are part of
// what callers show and compare (message texts print them, 3 and 5 double as box answers),
// so they must never be renumbered.
using LinkStatus = std::uint8_t;

namespace linkstatus {

inline constexpr LinkStatus Ok = 0;
inline constexpr LinkStatus NotOpen = 1;
inline constexpr LinkStatus OpenFailed = 2;
inline constexpr LinkStatus PayloadTooLong = 3;   // more than 61 payload bytes
inline constexpr LinkStatus CommandTooHigh = 4;   // command number above 100
inline constexpr LinkStatus WriteFailed = 5;
inline constexpr LinkStatus ReadFailed = 6;
inline constexpr LinkStatus NoSync = 7;           // a byte other than the sync byte between frames
inline constexpr LinkStatus BadChecksum = 9;
inline constexpr LinkStatus BadParserState = 10;
inline constexpr LinkStatus NoReply = 15;         // no matching reply within the attempts
inline constexpr LinkStatus DeviceNotCreated = 18;
inline constexpr LinkStatus AlreadyOpen = 19;

} // namespace linkstatus
