/*
 * Keeps both byte records under one mutex, so the receiver thread and the user-interface thread
 * can append to them, clear them and copy them.
 */
#include "dialogs/ModemTestBuffer.h"

bool ModemTestBuffer::AddOutgoing(std::span<const std::uint8_t> frame)
{
    std::lock_guard guard(lock);
    outgoing.insert(outgoing.end(), frame.begin(), frame.end());
    // Example: 1350 bytes plus a 60-byte frame make 1410, so both records are emptied, that frame
    // included.
    if (outgoing.size() <= WrapAt)
        return false;
    outgoing.clear();
    incoming.clear();
    return true;
}

void ModemTestBuffer::AddIncoming(std::span<const std::uint8_t> bytes)
{
    std::lock_guard guard(lock);
    incoming.insert(incoming.end(), bytes.begin(), bytes.end());
}

void ModemTestBuffer::Clear()
{
    std::lock_guard guard(lock);
    outgoing.clear();
    incoming.clear();
}

ModemTestBuffer::Snapshot ModemTestBuffer::Take() const
{
    std::lock_guard guard(lock);
    return {outgoing, incoming};
}
