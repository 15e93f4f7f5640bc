/*
 * Implements FramBlock: a fixed-size buffer tied to one FRAM address. One ReadFram fills it and
 * one WriteFram sends it back. In between, range-checked offset accessors read and change it.
 */
#include "dialogs/FramBlock.h"

#include "core/CLocale.h"
#include "link/ModemData.h"
#include "link/PayloadEncoding.h"
#include "platform/ui/UiServices.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace dialogs {

FramBlock::FramBlock(std::uint16_t address, int size)
    : address(address)
    , bytes(static_cast<std::size_t>(size), 0)
{
    // Sizes outside 1 to MaxBytes throw, so every block's size fits the one-byte length sent to
    // ReadFram and WriteFram.
    if (size <= 0 || size > MaxBytes)
        throw std::invalid_argument("FRAM block size");
}

LinkStatus FramBlock::Read(ModemData& modem, OnReadFailure onFailure)
{
    for (;;) {
        const LinkStatus status = modem.ReadFram(address, static_cast<std::uint8_t>(bytes.size()), bytes.data());
        // A status of 0 means success.
        readOk = status == 0;
        if (readOk)
            return 0;
        Fill(0);
        if (onFailure == OnReadFailure::Silent)
            return status;
        const auto answer
            = platform::uiServices().messageBox(clocale::Format("Błąd odczytu z FRAM pod adresem: 0x%X", address),
                "QBR-GS", platform::BoxButtons::AbortRetryIgnore, platform::BoxIcon::Warning);
        // Retry reads again. Any other answer ends the loop: Ignore gives Ignored and the rest
        // give Aborted.
        if (answer == platform::BoxAnswer::Retry)
            continue;
        return answer == platform::BoxAnswer::Ignore ? ModemData::Ignored : ModemData::Aborted;
    }
}

LinkStatus FramBlock::Write(ModemData& modem) const
{
    if (!readOk)
        return NotRead;
    return modem.WriteFram(address, static_cast<std::uint8_t>(bytes.size()), bytes.data());
}

void FramBlock::Fill(std::uint8_t value)
{
    std::fill(bytes.begin(), bytes.end(), value);
}

std::uint8_t* FramBlock::At(int offset, int width)
{
    // The mutable At reuses the const one, so both share one range check.
    return const_cast<std::uint8_t*>(std::as_const(*this).At(offset, width));
}

const std::uint8_t* FramBlock::At(int offset, int width) const
{
    // For example, on a 4-byte block Float(1) needs bytes 1..4; since 1 + 4 > 4, it throws.
    if (offset < 0 || offset + width > Size())
        throw std::out_of_range("FRAM block offset");
    return bytes.data() + offset;
}

std::uint16_t FramBlock::Word(int offset) const
{
    return ReadU16(At(offset, 2));
}

void FramBlock::SetWord(int offset, std::uint16_t value)
{
    WriteU16(At(offset, 2), value);
}

float FramBlock::Float(int offset) const
{
    return ReadFloat(At(offset, 4));
}

void FramBlock::SetFloat(int offset, float value)
{
    WriteFloat(At(offset, 4), value);
}

} // namespace dialogs
