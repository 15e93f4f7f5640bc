/*
 * Shows each RC receiver channel's live pulse width and tracks its minimum and maximum, which Save
 * writes to FRAM. While the dialog is open it raises the telemetry rate through the period word at
 * PeriodAddress, and it writes the stored period back on close. A 10 ms timer consumes the modem's
 * servoInputs whenever servoInputsUpdated is set.
 */
#include "dialogs/RC_CalibDlg.h"

#include "dialogs/DialogText.h"
#include "dialogs/DialogWidgets.h"
#include "link/ModemData.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int FirstBar = 1343;
constexpr int FirstLabel = 1351;
// Minimum and maximum both start here, so each channel's range widens out from 1500 as samples
// arrive.
constexpr std::uint16_t Centre = 1500;
constexpr std::uint16_t RcPeriod = 17; // 175 / 17 = 10.3 Hz
constexpr std::uint16_t SlowestPeriod = 87; // 2 Hz

} // namespace

CRC_CalibDlg::CRC_CalibDlg(ModemData& modem, Protocol&, QWidget* parent)
    : platform::Dialog(parent)
    , modem(modem)
{
    using namespace dialogs;
    setWindowTitle("RC Receiver calibration");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (int channel = 0; channel < Channels; ++channel) {
        grid->addWidget(new QLabel(QString("CH%1").arg(channel + 1), this), channel, 0);
        auto* bar = Progress(this, FirstBar + channel, 800, 2200);
        bar->setMinimumWidth(260);
        grid->addWidget(bar, channel, 1);
        auto* label = Label(this, FirstLabel + channel);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance("Min = 2200us, Max = 2200us") + 8);
        grid->addWidget(label, channel, 2);
    }
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button(this, 1318, "Save"));
    buttons->addWidget(Button(this, 1186, "Reset data"));
    buttons->addStretch();
    buttons->addWidget(Button(this, IdOk, "OK"));
    buttons->addWidget(Button(this, IdCancel, "Cancel"));
    layout->addLayout(buttons);

    timer = new QTimer(this);
    timer->setInterval(10);
    connect(timer, &QTimer::timeout, this, [this] { OnTimer(); });
    OnClicked(1318, [this] { SaveLimits(); });
    OnClicked(1186, [this] { ResetData(); });
}

bool CRC_CalibDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    timer->start();
    ResetData();
    // A return of 0 counts as a successful read; only then is the period changed or later
    // restored.
    periodRead = modem.ReadFramWord(savedPeriod, PeriodAddress) == 0;
    // Without the stored period there is nothing to restore, so it is left alone.
    if (periodRead && (savedPeriod == 0 || savedPeriod > SlowestPeriod)) {
        modem.WriteFramWord(RcPeriod, PeriodAddress);
        modem.ApplyTelemetryConfig();
    }
    return true;
}

void CRC_CalibDlg::OnDestroy()
{
    timer->stop();
    // Only a period that was read is written back, undoing the change made at opening or rewriting
    // the same value.
    if (periodRead) {
        modem.WriteFramWord(savedPeriod, PeriodAddress);
        modem.ApplyTelemetryConfig();
    }
    Dialog::OnDestroy();
}

void CRC_CalibDlg::ResetData()
{
    minimum.fill(Centre);
    maximum.fill(Centre);
}

void CRC_CalibDlg::OnTimer()
{
    // The flag is cleared after the loop, so each update is taken once, however often the timer
    // fires.
    if (!modem.servoInputsUpdated)
        return;
    for (int channel = 0; channel < Channels; ++channel) {
        const auto i = static_cast<std::size_t>(channel);
        current[i] = static_cast<std::uint16_t>(modem.servoInputs[i]);
        minimum[i] = std::min(minimum[i], current[i]);
        maximum[i] = std::max(maximum[i], current[i]);
        dialogs::ShowProgress(Item<QProgressBar>(FirstBar + channel), current[i]);
        SetDlgItemText(FirstLabel + channel, QString("Min = %1us, Max = %2us").arg(minimum[i]).arg(maximum[i]));
    }
    modem.servoInputsUpdated = false;
}

void CRC_CalibDlg::SaveLimits()
{
    for (int channel = 0; channel < Channels; ++channel) {
        const auto i = static_cast<std::size_t>(channel);
        // A channel that never moved gets the full standard range.
        if (minimum[i] >= maximum[i]) {
            minimum[i] = 1000;
            maximum[i] = 2000;
        }
        // Minimum words sit at 256 + 2·channel and maxima at 272 + 2·channel (channel 2 uses 260
        // and 276). An Aborted write ends the loop, so later channels are not saved.
        if (modem.WriteFramWord(minimum[i], static_cast<std::uint16_t>(256 + 2 * channel)) == ModemData::Aborted
            || modem.WriteFramWord(maximum[i], static_cast<std::uint16_t>(272 + 2 * channel)) == ModemData::Aborted)
            return;
    }
}
