#pragma once

#include "platform/framework/Dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QString>

// The range check of the dialogs' number fields: out of range, the framework's message, the
// focus on the field, and the exchange (so OnOK) stops. The value is a double so that a typed
// number too large for an int is checked as what it is.
inline void DDV_MinMaxInt(platform::DataExchange& dx, int id, double value, int minimum, int maximum)
{
    if (dx.SaveAndValidate() && (value < minimum || value > maximum))
        dx.Fail(id, QStringLiteral("Please enter an integer between %1 and %2.").arg(minimum).arg(maximum));
}

// The dialog's closing buttons: "OK" (1, default) and, unless okOnly, "Cancel" (2).
inline QDialogButtonBox* CloseButtons(platform::Dialog* dialog, bool okOnly = false)
{
    auto* box = new QDialogButtonBox(dialog);
    auto* ok = platform::Dialog::SetId(new QPushButton("OK", dialog), platform::Dialog::IdOk);
    ok->setDefault(true);
    box->addButton(ok, QDialogButtonBox::AcceptRole);
    if (!okOnly)
        box->addButton(platform::Dialog::SetId(new QPushButton("Cancel", dialog), platform::Dialog::IdCancel),
                       QDialogButtonBox::RejectRole);
    return box;
}
