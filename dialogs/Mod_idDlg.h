#pragma once

#include "platform/framework/Dialog.h"

#include <QString>

#include <cstdint>

class ModemData;

// "Module Identification": the module the autopilot detected in each of its seven sockets
// (command 32), read when the dialog opens and on "Refresh".
class CMod_idDlg : public platform::Dialog {
    Q_OBJECT
public:
    static constexpr int DialogId = 346;
    static constexpr int List = 1339;
    static constexpr int Refresh = 1240;
    // Our own: "Err = n" after a failed read (the list keeps what it showed).
    static constexpr int Status = 1241;

    explicit CMod_idDlg(ModemData& modem, QWidget* parent = nullptr);

    // The text of a module type code; empty for a code the program does not know.
    static QString ModuleName(std::uint8_t code);

protected:
    bool OnInitDialog() override;

private:
    void OnRefresh();

    ModemData& modem;
};
