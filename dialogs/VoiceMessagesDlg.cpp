/*
 * Turns a WAV file into pages of the autopilot's voice memory, sets the playback rate and triggers
 * speech, and offers raw test buttons for the voice buffer and pages. Telemetry is switched off in
 * OnInitDialog and back on in OnDestroy, around all of these requests. Button handlers go straight
 * to Protocol::Transceive or ModemData, with replies landing in modem.replyBuffer. Uploads run
 * through the voice namespace: size limits, CheckWave, then Upload8 or Upload10, with the outcome
 * shown in the result label and, on failure, also in a box.
 */
#include "dialogs/VoiceMessagesDlg.h"

#include "core/CLocale.h"
#include "dialogs/DialogSupport.h"
#include "dialogs/VoiceUpload.h"
#include "link/Commands.h"
#include "link/ModemData.h"
#include "link/PayloadEncoding.h"
#include "link/Protocol.h"
#include "platform/ui/UiServices.h"

#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <array>

namespace {

// Reply timeout in milliseconds for every Transceive this dialog sends.
constexpr int TimeoutMs = 150;

// Modal message box with a single OK button.
void Box(const std::string& text, const char* caption, platform::BoxIcon icon)
{
    platform::uiServices().messageBox(text, caption, platform::BoxButtons::Ok, icon);
}

} // namespace

CVoiceMessagesDlg::CVoiceMessagesDlg(ModemData& modem, Protocol& protocol, QWidget* parent)
    : Dialog(parent)
    , modem(modem)
    , protocol(protocol)
{
    setWindowTitle("Voice Messages");
    auto* upload = new QGroupBox("Upload", this);
    auto* uploadLayout = new QGridLayout(upload);
    uploadLayout->addWidget(SetId(new QPushButton("Write 8-bit file", upload), Write8), 0, 0);
    uploadLayout->addWidget(SetId(new QPushButton("Write 10-bit file", upload), Write10), 0, 1);
    auto* result = SetId(new QLabel(upload), ResultLabel);
    result->setWordWrap(true);
    uploadLayout->addWidget(result, 1, 0, 1, 2);

    auto* playback = new QGroupBox("Playback", this);
    auto* playbackLayout = new QGridLayout(playback);
    auto* slider = SetId(new QSlider(Qt::Horizontal, playback), RateSlider);
    // Position 4 gives 80000 / 5 = 16000 Hz, the rate CheckWave demands of a file; 254 gives about
    // 313.7 Hz.
    slider->setRange(4, 254);
    playbackLayout->addWidget(SetId(new QLabel(playback), RateLabel), 0, 0);
    playbackLayout->addWidget(slider, 1, 0);
    playbackLayout->addWidget(SetId(new QPushButton("Pronounce", playback), Pronounce), 1, 1);

    auto* tests = new QGroupBox("Test", this);
    auto* testLayout = new QGridLayout(tests);
    testLayout->addWidget(SetId(new QPushButton("Write buf", tests), WriteBuffer), 0, 0);
    testLayout->addWidget(SetId(new QPushButton("Read buf", tests), ReadBuffer), 0, 1);
    testLayout->addWidget(SetId(new QPushButton("Write Page", tests), WritePage), 1, 0);
    testLayout->addWidget(SetId(new QPushButton("Read page", tests), ReadPage), 1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(upload);
    layout->addWidget(playback);
    layout->addWidget(tests);
    layout->addWidget(CloseButtons(this));
    setMinimumWidth(340);

    OnClicked(Write8, [this] { UploadFile(8); });
    // The 10-bit upload takes 16-bit files, which Upload10 packs down to ten bits per sample.
    OnClicked(Write10, [this] { UploadFile(16); });
    connect(slider, &QSlider::valueChanged, this, [this](int position) { SendRate(position); });
    OnClicked(Pronounce, [this] {
        const std::uint8_t one = 1;
        this->protocol.Transceive(command::VoicePronounce, &one, 1, std::span(this->modem.replyBuffer),
                                  this->modem.replyLength, TimeoutMs);
    });
    OnClicked(WriteBuffer, [this] {
        const std::uint8_t bytes[] = {55, 65, 7, 8};
        this->modem.WriteVoiceBlock(5, 4, bytes);
    });
    OnClicked(ReadBuffer, [this] {
        std::array<std::uint8_t, 4> bytes{};
        this->modem.ReadVoiceBuffer(bytes);
    });
    OnClicked(WritePage, [this] {
        // A failed page commit shows its status in an error box.
        if (const LinkStatus status = this->modem.WriteVoicePage(1); status != linkstatus::Ok)
            Box(clocale::Format("Err = %d", status), "Err", platform::BoxIcon::Error);
    });
    OnClicked(ReadPage, [this] {
        const std::uint8_t page[] = {1, 0};
        this->protocol.Transceive(command::ReadVoicePage, page, 2, std::span(this->modem.replyBuffer),
                                  this->modem.replyLength, TimeoutMs);
    });
}

bool CVoiceMessagesDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    modem.SetTelemetryMode(0);
    auto* slider = Item<QSlider>(RateSlider);
    {
        // Blocked so that moving the slider to its minimum sends nothing; the single SendRate
        // below then sends the rate once, whether or not the value moved.
        const QSignalBlocker quiet(slider);
        slider->setValue(slider->minimum());
    }
    SendRate(slider->value());
    return true;
}

void CVoiceMessagesDlg::OnDestroy()
{
    modem.SetTelemetryMode(1);
}

void CVoiceMessagesDlg::SendRate(int position)
{
    // The label shows 80000 / (position + 1) Hz, while the value sent is the slider position
    // itself as a four-byte float.
    SetDlgItemText(RateLabel, QString::fromStdString(clocale::Format("Częstotliwość = %.1f Hz", 80000.0 / (position + 1))));
    std::uint8_t bytes[4];
    WriteFloat(bytes, static_cast<float>(position));
    protocol.Transceive(command::VoicePlaybackRate, bytes, 4, std::span(modem.replyBuffer), modem.replyLength, TimeoutMs);
}

void CVoiceMessagesDlg::UploadFile(int bits)
{
    const platform::FileDialogOptions options{"Find wave file", "Wave file (*.wav)", "wav", ""};
    const auto path = platform::uiServices().openFileName(options);
    if (!path)
        return;
    QFile file(QString::fromStdString(*path));
    if (!file.open(QIODevice::ReadOnly)) {
        Box("No such file", "Error", platform::BoxIcon::Error);
        return;
    }
    // Sound beyond the voice memory would wrap onto its first pages: a file larger than an
    // upload can take is refused before it is read, and a device, which has no size, is read
    // no further than that.
    const auto tooLarge = [&] { Box(voice::TooLargeText(*path, bits), "Błąd!", platform::BoxIcon::Error); };
    // For 8-bit files this is 35651584 bytes, for 16-bit ones 56098816.
    const auto limit = static_cast<qint64>(voice::MaxFileSize(bits));
    if (file.size() > limit) {
        tooLarge();
        return;
    }
    // Reading one byte past the limit lets the next check tell a device that holds too much from
    // one that ends exactly at the limit.
    const QByteArray contents = file.isSequential() ? file.read(limit + 1) : file.readAll();
    if (contents.size() > limit) {
        tooLarge();
        return;
    }
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(contents.constData()),
                                 static_cast<std::size_t>(contents.size()));
    const voice::WaveCheck check = voice::CheckWave(bytes, bits);
    // A file without a data chunk only updates the label; every other failed check raises a box.
    if (check.error == voice::WaveCheck::Error::NoData) {
        SetDlgItemText(ResultLabel, "No sound data in the file; nothing was sent.");
        return;
    }
    if (check.error != voice::WaveCheck::Error::None) {
        Box(voice::WaveErrorText(check.error, *path, bits), "Błąd!", platform::BoxIcon::Error);
        return;
    }
    // A file can be within the size limit while its data chunk still needs more than MaxPages
    // pages, so the page count is checked on its own.
    if (voice::PagesFor(check.dataSize, bits) > voice::MaxPages) {
        tooLarge();
        return;
    }
    // CheckWave keeps dataOffset within the file and cuts dataSize to what follows it, so this
    // subspan stays inside bytes.
    const auto samples = bytes.subspan(check.dataOffset, check.dataSize);
    const voice::Result result = bits == 8 ? voice::Upload8(modem, samples) : voice::Upload10(modem, samples);
    // pagesCommitted counts the pages committed before the request that failed.
    if (result.status != linkstatus::Ok) {
        const std::string text = clocale::Format("Upload failed after %d pages (Err = %d)", result.pagesCommitted,
                                                 result.status);
        SetDlgItemText(ResultLabel, QString::fromStdString(text));
        Box(text, "Voice Messages", platform::BoxIcon::Error);
        return;
    }
    SetDlgItemText(ResultLabel, QString::fromStdString(clocale::Format("Uploaded %d pages", result.pagesCommitted)));
}
