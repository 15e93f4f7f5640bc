#pragma once

#include "platform/framework/Dialog.h"

#include <QPoint>
#include <QString>

#include <array>
#include <vector>

class ModemData;
class Protocol;
class QTreeWidget;
class QWidget;

// "Mixer": the arm angle (degrees, 0 forward, positive to the right) and length (mm) of up to
// twelve motors, four preset layouts, a drawing of the layout; stored in FRAM 512..607 as the
// X and Y components of each arm.
class CMixerDlg : public platform::Dialog {
public:
    static constexpr int IDD = 325;
    static constexpr int Motors = 12;

    struct Rotor {
        int motor = 0; // 1..12
        QPoint centre; // in the dialog's drawing coordinates (body centre 385, 155)
        bool clockwiseArrowOnLeft = false;
    };
    struct Drawing {
        double scale = 0;
        int rotorRadius = 0;
        std::vector<Rotor> rotors;
    };
    // The drawing of a geometry: only motors with a finite length above 0 are drawn, and only
    // those count for the scale.
    static Drawing Layout(const std::array<float, Motors>& angles, const std::array<float, Motors>& lengths);

    CMixerDlg(ModemData& modem, Protocol& protocol, QWidget* parent = nullptr);

    void ReadFromAutopilot();
    void WriteToAutopilot();
    void ApplyPreset(int preset);
    float Angle(int motor) const { return angles[static_cast<std::size_t>(motor)]; }
    float Length(int motor) const { return lengths[static_cast<std::size_t>(motor)]; }
    void DrawLayout(QWidget& canvas) const;

protected:
    bool OnInitDialog() override;

private:
    void BuildControls();
    void ShowGeometry();
    void OnEdit(int motor, bool length);

    ModemData& modem;
    Protocol& protocol;
    std::array<float, Motors> angles{};
    std::array<float, Motors> lengths{};
    // A motor is known once read or set by the user; an unknown one is never written.
    std::array<bool, Motors> known{};
    int lastPreset = -1;

    QTreeWidget* presets = nullptr;
    QWidget* canvas = nullptr;
};
