/*
 * Runs a modem link test. A timer on the user-interface thread sends a frame of frameSize bytes
 * counting up from 0 every periodMs and records it, while a receiver thread appends whatever comes
 * back to the shared ModemTestBuffer. Show copies both records out of the buffer and renders them
 * one letter per byte. The raw port is opened in OnInitDialog and closed in OnDestroy, after
 * OnStop has stopped the timer and joined the receiver.
 */
#include "dialogs/ModemTestDlg.h"

#include "core/CLocale.h"
#include "dialogs/DialogSupport.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <vector>

namespace {

QString Letters(const std::vector<std::uint8_t>& bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::uint8_t byte : bytes)
        text += QChar(ModemTestBuffer::Letter(byte));
    return text;
}

} // namespace

CModemTestDlg::CModemTestDlg(Protocol& protocol, RS232& port, QWidget* parent)
    : Dialog(parent)
    , raw(protocol, port)
{
    setWindowTitle("Modem test");
    auto* outgoing = SetId(new QPlainTextEdit(this), OutgoingText);
    auto* incoming = SetId(new QPlainTextEdit(this), IncomingText);
    for (QPlainTextEdit* text : {outgoing, incoming}) {
        text->setReadOnly(true);
        text->setMinimumSize(420, 110);
    }
    auto* size = SetId(new QSlider(Qt::Horizontal, this), SizeSlider);
    auto* period = SetId(new QSlider(Qt::Horizontal, this), PeriodSlider);
    size->setRange(1, 100);
    period->setRange(1, 100);

    auto* grid = new QGridLayout;
    grid->addWidget(SetId(new QLabel(this), SizeLabel), 0, 0);
    grid->addWidget(size, 0, 1);
    grid->addWidget(SetId(new QLabel(this), PeriodLabel), 1, 0);
    grid->addWidget(period, 1, 1);
    grid->addWidget(SetId(new QLabel(this), SpeedLabel), 2, 0, 1, 2);
    auto* buttons = new QGridLayout;
    buttons->addWidget(SetId(new QPushButton("Start Test", this), StartButton), 0, 0);
    buttons->addWidget(SetId(new QPushButton("Stop Test", this), StopButton), 0, 1);
    buttons->addWidget(SetId(new QPushButton("Clear List", this), ClearButton), 0, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SetId(new QLabel(this), OutgoingLabel));
    layout->addWidget(outgoing);
    layout->addWidget(SetId(new QLabel(this), IncomingLabel));
    layout->addWidget(incoming);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(CloseButtons(this));

    connect(&timer, &QTimer::timeout, this, [this] { OnTick(); });
    for (QSlider* slider : {size, period})
        connect(slider, &QSlider::valueChanged, this, [this] { UpdateSettings(); });
    OnClicked(StartButton, [this] { OnStart(); });
    OnClicked(StopButton, [this] { OnStop(); });
    OnClicked(ClearButton, [this] {
        buffer.Clear();
        Show();
    });
}

CModemTestDlg::~CModemTestDlg()
{
    // Stopping here as well joins the receiver before the buffer and raw members it uses are
    // destroyed.
    OnStop();
}

bool CModemTestDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    buffer.Clear();
    Item<QSlider>(SizeSlider)->setValue(50);
    Item<QSlider>(PeriodSlider)->setValue(50);
    UpdateSettings();
    Show();
    raw.Begin();
    GetDlgItem(StopButton)->setEnabled(false);
    return true;
}

void CModemTestDlg::OnDestroy()
{
    OnStop();
    raw.End();
}

void CModemTestDlg::UpdateSettings()
{
    frameSize = Item<QSlider>(SizeSlider)->value();
    // The slider range 1..100 gives periods of 10..1000 ms, never 0, so the speed division is
    // defined. Example: size 50 and period slider 50 give 500 ms and 50 * 1000 / 500 = 100.0 b/s.
    periodMs = Item<QSlider>(PeriodSlider)->value() * 10;
    SetDlgItemText(SizeLabel, QStringLiteral("Frame size = %1").arg(frameSize));
    SetDlgItemText(PeriodLabel, QStringLiteral("Frame period = %1 ms").arg(periodMs));
    SetDlgItemText(SpeedLabel, QString::fromStdString(clocale::Format("Speed = %.1f b/s", frameSize * 1000.0 / periodMs)));
    if (timer.isActive())
        timer.start(periodMs);
}

void CModemTestDlg::Show()
{
    const ModemTestBuffer::Snapshot shown = buffer.Take();
    Item<QPlainTextEdit>(OutgoingText)->setPlainText(Letters(shown.outgoing));
    Item<QPlainTextEdit>(IncomingText)->setPlainText(Letters(shown.incoming));
    SetDlgItemText(OutgoingLabel, QStringLiteral("Outgoing data = %1").arg(shown.outgoing.size()));
    SetDlgItemText(IncomingLabel, QStringLiteral("Incoming data = %1").arg(shown.incoming.size()));
}

void CModemTestDlg::OnStart()
{
    if (Running())
        return;
    GetDlgItem(StartButton)->setEnabled(false);
    GetDlgItem(StopButton)->setEnabled(true);
    // stopped is reset before the thread starts; otherwise ReceiveLoop would return at once.
    stopped.store(false);
    receiver = std::thread([this] { ReceiveLoop(); });
    timer.start(periodMs);
}

void CModemTestDlg::OnStop()
{
    timer.stop();
    stopped.store(true);
    // join waits until the receiver's current Read returns, because stopped is checked only
    // between reads.
    if (receiver.joinable())
        receiver.join();
    // GetDlgItem may return null here, so the buttons are changed only when the start button is
    // found.
    if (QWidget* start = GetDlgItem(StartButton)) {
        start->setEnabled(true);
        GetDlgItem(StopButton)->setEnabled(false);
    }
}

void CModemTestDlg::OnTick()
{
    // Ends a tick that fires after stopped was set and stops the timer itself.
    if (stopped.load()) {
        timer.stop();
        return;
    }
    // Example: a size of 3 sends the bytes 0, 1 and 2, which are shown as "ABC".
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(frameSize));
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(i);
    // A wrap needs no separate handling, because Show below renders the emptied records.
    buffer.AddOutgoing(frame);
    // A closed port is not reported: the texts still show what would have gone out.
    raw.Write(frame.data(), frame.size());
    // Incoming bytes appear only when Show runs, on each tick or after Clear; the receiver thread
    // never touches the widgets.
    Show();
}

void CModemTestDlg::ReceiveLoop()
{
    std::uint8_t bytes[100];
    while (!stopped.load()) {
        // Each read takes at most 100 bytes; a zero count just loops back to check stopped again.
        const std::size_t count = raw.Read(bytes, sizeof bytes, 1);
        if (count > 0)
            buffer.AddIncoming(std::span<const std::uint8_t>(bytes, count));
    }
}
