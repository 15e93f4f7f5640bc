#pragma once

#include "link/LinkStatus.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

class ModemData;

namespace dialogs {

// One configuration value in the FRAM as a dialog holds it.
struct FramField {
    enum class Type { Float, Word, Byte };
    // Ranged: the typed float read with its box, out of range (NaN and Inf included) or
    // failed gives the default. Unchecked: the float read with its box, 0 on failure.
    // Boxed: the typed word read (a failure keeps the value). Raw: bytes without a box.
    enum class Read { Ranged, Unchecked, Boxed, Raw };

    std::uint16_t address = 0;
    Type type = Type::Float;
    Read read = Read::Ranged;
    float minimum = 0;
    float maximum = 0;
    float defaultValue = 0;
    const char* format = "%.3f";
    int editId = 0; // the edit that shows it, 0 for none

    double value = 0;
    bool dirty = false; // changed by the user since the last read or write
    bool readOk = false; // the last read of it succeeded

    QString Text() const;
};

// The FRAM fields of one dialog: bulk reads in the dialog's own order, writes of the dirty
// ones. Widget-free; the dialog moves values between the fields and its edits.
class FramFields {
public:
    struct WriteReport {
        int written = 0; // write requests made
        int failed = 0; // of which failed (Ignored, Aborted or a raw failure)
        bool aborted = false;
    };
    enum class OnAbort { Stop, Continue };

    int Add(const FramField& field);
    FramField& operator[](int index) { return fields[static_cast<std::size_t>(index)]; }
    const FramField& operator[](int index) const { return fields[static_cast<std::size_t>(index)]; }
    int size() const { return static_cast<int>(fields.size()); }

    // Reads one field; 0, Aborted or Ignored for the boxed reads, the link status for raw ones.
    LinkStatus ReadOne(ModemData& modem, int index);
    // Reads the fields in order (all of them when order is empty); an Abort ends the reading
    // at once and is returned, else 0.
    LinkStatus Read(ModemData& modem, std::span<const int> order = {});
    // Writes one field (typed writes with their box, bytes raw) and clears its dirty flag.
    LinkStatus WriteOne(ModemData& modem, int index);
    // Writes the dirty fields in order (all when empty).
    WriteReport WriteDirty(ModemData& modem, std::span<const int> order, OnAbort onAbort);

    // A user's edit: the value and its dirty flag.
    void SetByUser(int index, double value);
    void ClearDirty();

private:
    std::vector<FramField> fields;
};

} // namespace dialogs
