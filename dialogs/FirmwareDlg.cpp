/*
 * Runs the firmware dialog on the user-interface thread. It checks an upgrade file with
 * CheckUpgradeFile and hands the checked blocks to a firmware::Upload that runs on a worker
 * thread. The worker reports only through three queued signals. Its last signal makes
 * OnUploadEnded join it and enable the controls again. UploadRunning stays true from the thread's
 * start until that join, so Update, Read flash and OK do nothing in the meantime. Read flash runs
 * on this thread and gathers the whole dump before writing it through AtomicFileWriter.
 */
#include "dialogs/FirmwareDlg.h"

#include "core/AtomicFileWriter.h"
#include "core/CLocale.h"
#include "dialogs/DialogSupport.h"
#include "dialogs/FirmwareUpload.h"
#include "link/Commands.h"
#include "link/ModemData.h"
#include "link/Protocol.h"
#include "platform/ui/UiServices.h"

#include <QGridLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>
#include <string>
#include <system_error>

// Each widget gets its id through SetId, which is how Item, GetDlgItem and OnClicked find it
// later. The two Run buttons send their frame directly and wait for no reply.
CFirmwareDlg::CFirmwareDlg(ModemData& modem, Protocol& protocol, QWidget* parent)
    : Dialog(parent)
    , modem(modem)
    , protocol(protocol)
{
    setWindowTitle("Firmware update");
    auto* log = SetId(new QListWidget(this), Log);
    log->setMinimumSize(420, 220);
    auto* buttons = new QGridLayout;
    buttons->addWidget(SetId(new QPushButton("Update firmware", this), UpdateButton), 0, 0);
    buttons->addWidget(SetId(new QPushButton("Read flash", this), ReadFlashButton), 0, 1);
    buttons->addWidget(SetId(new QPushButton("Run user code", this), RunUserCodeButton), 1, 0);
    buttons->addWidget(SetId(new QPushButton("Run bootloader", this), RunBootloaderButton), 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(log, 1);
    layout->addWidget(SetId(new QProgressBar(this), Progress));
    layout->addLayout(buttons);
    layout->addWidget(CloseButtons(this));

    OnClicked(UpdateButton, [this] { OnUpdate(); });
    OnClicked(RunUserCodeButton, [this] { this->protocol.SendFrame(command::RunUserProgram, nullptr, 0); });
    OnClicked(RunBootloaderButton, [this] { this->protocol.SendFrame(command::StartBootloader, nullptr, 0); });
    OnClicked(ReadFlashButton, [this] { OnReadFlash(); });
    // These connections are queued because the signals are emitted on the worker thread and the
    // slots touch widgets.
    connect(this, &CFirmwareDlg::logLine, this, &CFirmwareDlg::AppendLog, Qt::QueuedConnection);
    connect(this, &CFirmwareDlg::progressChanged, Item<QProgressBar>(Progress), &QProgressBar::setValue,
            Qt::QueuedConnection);
    connect(this, &CFirmwareDlg::uploadEnded, this, &CFirmwareDlg::OnUploadEnded, Qt::QueuedConnection);
}

CFirmwareDlg::~CFirmwareDlg()
{
    // This covers a dialog destroyed without OnDestroy having run. JoinWorker does nothing if the
    // worker was already joined.
    cancel.store(true);
    JoinWorker();
}

bool CFirmwareDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    Item<QProgressBar>(Progress)->setRange(0, 1);
    Item<QProgressBar>(Progress)->setValue(0);
    protocol.SendFrame(command::StartBootloader, nullptr, 0);
    return true;
}

void CFirmwareDlg::OnOK()
{
    // OK closes only when no upload runs. Before closing, it sends the same frame as the Run user
    // code button.
    if (UploadRunning())
        return;
    protocol.SendFrame(command::RunUserProgram, nullptr, 0);
    Dialog::OnOK();
}

void CFirmwareDlg::OnDestroy()
{
    // Closing while the worker runs: it stops at its next request and is waited for, so it
    // never uses the link or this dialog after the dialog has gone.
    cancel.store(true);
    JoinWorker();
    EnableSenders(true);
}

void CFirmwareDlg::AppendLog(const QString& text)
{
    auto* log = Item<QListWidget>(Log);
    log->addItem(text);
    log->scrollToBottom();
}

void CFirmwareDlg::EnableSenders(bool enable)
{
    // These are the five controls that make the link send. All are disabled during an upload, so
    // none of them can send while the worker does.
    for (int id : {IdOk, UpdateButton, RunUserCodeButton, RunBootloaderButton, ReadFlashButton})
        GetDlgItem(id)->setEnabled(enable);
}

void CFirmwareDlg::JoinWorker()
{
    // joinable is false once the thread has been joined, so the destructor, OnDestroy and
    // OnUploadEnded may each call this in any order.
    if (worker.joinable())
        worker.join();
}

void CFirmwareDlg::OnUpdate()
{
    if (UploadRunning())
        return;
    const platform::FileDialogOptions options{"Read upgrade file", "Quelbrand Firmware Upgrade file (*.qbf)", "qbf", ""};
    const auto path = platform::uiServices().openFileName(options);
    if (!path) {
        AppendLog("Upgrade canceled");
        return;
    }
    firmware::FileCheck check = firmware::CheckUpgradeFile(*path);
    switch (check.result) {
    case firmware::FileCheck::Result::CannotOpen:
        AppendLog("Can't find file");
        return;
    case firmware::FileCheck::Result::BadSize:
        AppendLog("Incorrect file size");
        return;
    case firmware::FileCheck::Result::TooLarge:
        AppendLog(QStringLiteral("Incorrect file size: %1 blocks, the flash holds at most %2")
                      .arg(check.blocks)
                      .arg(firmware::MaxBlocks));
        return;
    case firmware::FileCheck::Result::BadCrc:
        AppendLog("Incorrect file CRC");
        return;
    case firmware::FileCheck::Result::Ok:
        break;
    }
    AppendLog("Correct file CRC");
    auto* progress = Item<QProgressBar>(Progress);
    // The range has one step for the erase and one per block. For N = 10 the file is 10302 bytes,
    // the range is 0..11, and Run's last value, 2 + 9 = 11, fills it.
    progress->setRange(0, static_cast<int>(check.size / 1024) + 1);
    progress->setValue(0);
    AppendLog(QStringLiteral("Reading file: %1").arg(QString::fromStdString(*path)));

    // A one-byte chunk write checks that the bootloader answers before any control is disabled. If
    // it fails, the dialog stays as it was.
    const std::uint8_t probe = static_cast<std::uint8_t>(check.crc & 0xFF);
    if (modem.WriteFirmwareChunk(0, 1, &probe) != linkstatus::Ok) {
        AppendLog("No communication with bootloader");
        return;
    }
    EnableSenders(false);
    cancel.store(false);
    // The thread takes the checked bytes by move and owns them for its whole run. uploadEnded, its
    // last act, brings OnUploadEnded to this thread.
    worker = std::thread([this, blocksData = std::move(check.blocksData)] {
        firmware::Upload upload(modem, protocol,
                                {[this](const std::string& text) { emit logLine(QString::fromStdString(text)); },
                                 [this](int position) { emit progressChanged(position); }});
        emit uploadEnded(upload.Run(blocksData, cancel));
    });
}

void CFirmwareDlg::OnUploadEnded()
{
    // The worker emitted uploadEnded as its last step, so the join waits only for it to return.
    // The success flag is not used here.
    JoinWorker();
    EnableSenders(true);
}

void CFirmwareDlg::OnReadFlash()
{
    if (UploadRunning())
        return;
    const platform::FileDialogOptions options{"Read flash", "Binary files (*.bin);;All files (*)", "bin",
                                              "firmware_rd.bin"};
    const auto path = platform::uiServices().saveFileName(options);
    if (!path)
        return;
    // The writer is held in an optional so that a failed construction can be logged, and so that
    // reset can drop it without Commit.
    std::optional<AtomicFileWriter> file;
    try {
        file.emplace(*path);
    } catch (const std::system_error& e) {
        AppendLog(QString::fromStdString("Can't create file " + *path + ": " + e.code().message()));
        return;
    }
    std::string dump;
    std::uint8_t buffer[ModemData::FlashChunk];
    // The range from UserCodeStart to FlashEnd, 0x3B000 bytes, is read in full before anything is
    // written.
    for (std::uint32_t address = firmware::UserCodeStart; address < firmware::FlashEnd;) {
        int count = 0;
        const LinkStatus status = modem.ReadFlash(address, buffer, count);
        // A zero count counts as a failure, because it would never advance address and the loop
        // would not end.
        if (status != linkstatus::Ok || count == 0) {
            // A dump with a hole or a stale tail would pass for the flash: keep none of it.
            file.reset();
            AppendLog(QString::fromStdString(
                clocale::Format("Read flash failed at 0x%X (Err = %d); nothing written", address, status)));
            return;
        }
        // A bootloader that reads past the end of its flash must not lengthen the dump.
        const auto kept = std::min<std::uint32_t>(static_cast<std::uint32_t>(count), firmware::FlashEnd - address);
        // For example, at 0x3FFF0 a 32-byte reply keeps 16 bytes, address becomes 0x40000, and the
        // loop ends.
        dump.append(reinterpret_cast<const char*>(buffer), kept);
        address += kept;
    }
    try {
        file->Write(dump);
        file->Commit();
    } catch (const std::system_error& e) {
        AppendLog(QString::fromStdString("Can't write file " + *path + ": " + e.code().message()));
        return;
    }
    AppendLog("Kod odczytany");
}
