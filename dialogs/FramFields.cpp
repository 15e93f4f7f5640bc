/*
 * Implements FramField's text and the FramFields container, which keeps fields in the order added
 * and addresses them by the index Add returns. ReadOne picks the modem call by type and read mode
 * and sets readOk. Read and WriteDirty walk a list of indices, or every field when the list is
 * empty. They stop early only on an Aborted answer from a boxed call.
 */
#include "dialogs/FramFields.h"

#include "dialogs/DialogText.h"
#include "link/ModemData.h"
#include "link/PayloadEncoding.h"

#include <cmath>
#include <numeric>

namespace dialogs {

QString FramField::Text() const
{
    if (type == Type::Float)
        return FormatNumber(format, value);
    // Word and Byte values are formatted as integers, truncating the double.
    return FormatInt(format, static_cast<int>(value));
}

int FramFields::Add(const FramField& field)
{
    fields.push_back(field);
    return size() - 1;
}

LinkStatus FramFields::ReadOne(ModemData& modem, int index)
{
    FramField& field = (*this)[index];
    LinkStatus status = 0;
    switch (field.type) {
    case FramField::Type::Float: {
        float value = 0;
        if (field.read == FramField::Read::Raw) {
            std::uint8_t bytes[4];
            status = modem.ReadFram(field.address, 4, bytes);
            if (status == 0)
                value = ReadFloat(bytes);
        } else if (field.read == FramField::Read::Unchecked) {
            status = modem.ReadFramFloatUnchecked(value, field.address);
        } else {
            status = modem.ReadFramFloat(value, field.address, field.minimum, field.maximum, field.defaultValue);
            // Erased FRAM reads as NaN; a NaN or Inf is no setting.
            if (!std::isfinite(value))
                value = field.defaultValue;
        }
        // A raw float keeps its old value on failure. The boxed reads always store theirs, which
        // is the default or 0 after a failure.
        if (status == 0 || field.read != FramField::Read::Raw)
            field.value = value;
        break;
    }
    case FramField::Type::Word: {
        if (field.read == FramField::Read::Raw) {
            std::uint8_t bytes[2];
            status = modem.ReadFram(field.address, 2, bytes);
            if (status == 0)
                field.value = ReadU16(bytes);
        } else {
            // A failed read keeps the value (it may be a user's edit no word can hold).
            std::uint16_t value = 0;
            status = modem.ReadFramWord(value, field.address);
            if (status == 0)
                field.value = value;
        }
        break;
    }
    case FramField::Type::Byte: {
        std::uint8_t byte = 0;
        status = modem.ReadFram(field.address, 1, &byte);
        if (status == 0)
            field.value = byte;
        break;
    }
    }
    field.readOk = status == 0;
    return status;
}

LinkStatus FramFields::Read(ModemData& modem, std::span<const int> order)
{
    std::vector<int> all;
    if (order.empty()) {
        all.resize(fields.size());
        std::iota(all.begin(), all.end(), 0);
        order = all;
    }
    for (int index : order) {
        const LinkStatus status = ReadOne(modem, index);
        // Only a boxed read's Aborted ends the loop; a raw status, whatever its value, never does.
        // Other failures stay in each field's readOk, and the call returns 0.
        if ((*this)[index].read != FramField::Read::Raw && status == ModemData::Aborted)
            return ModemData::Aborted;
    }
    return 0;
}

LinkStatus FramFields::WriteOne(ModemData& modem, int index)
{
    FramField& field = (*this)[index];
    // dirty is cleared before the write, so a failed write also leaves the field clean.
    field.dirty = false;
    switch (field.type) {
    case FramField::Type::Float:
        return modem.WriteFramFloat(static_cast<float>(field.value), field.address);
    case FramField::Type::Word:
        return modem.WriteFramWord(static_cast<std::uint16_t>(field.value), field.address);
    case FramField::Type::Byte: {
        const std::uint8_t byte = static_cast<std::uint8_t>(field.value);
        return modem.WriteFram(field.address, 1, &byte);
    }
    }
    return 0;
}

FramFields::WriteReport FramFields::WriteDirty(ModemData& modem, std::span<const int> order, OnAbort onAbort)
{
    std::vector<int> all;
    if (order.empty()) {
        all.resize(fields.size());
        std::iota(all.begin(), all.end(), 0);
        order = all;
    }
    WriteReport report;
    for (int index : order) {
        if (!(*this)[index].dirty)
            continue;
        const LinkStatus status = WriteOne(modem, index);
        ++report.written;
        if (status != 0)
            ++report.failed;
        // Byte fields are written raw, so their status is never taken as an Abort answer.
        if (status == ModemData::Aborted && (*this)[index].type != FramField::Type::Byte) {
            report.aborted = true;
            // For example, order {2, 0} with both fields dirty and field 2 aborted under Stop
            // gives written 1, failed 1 and aborted, and field 0 stays dirty.
            if (onAbort == OnAbort::Stop)
                break;
        }
    }
    return report;
}

void FramFields::SetByUser(int index, double value)
{
    FramField& field = (*this)[index];
    // There is no range check here. The value is kept as given until WriteOne casts it to the
    // field's type.
    field.value = value;
    field.dirty = true;
}

void FramFields::ClearDirty()
{
    for (FramField& field : fields)
        field.dirty = false;
}

} // namespace dialogs
