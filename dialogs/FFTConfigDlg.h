#pragma once

#include "config/SettingsTree.h"
#include "platform/framework/Dialog.h"

#include <cstdint>

// "FFT Config": the two limits of the FFT transform cache ("FFT/Cache/MaxMemUsageMB",
// "FFT/Cache/MaxEntriesCount") and its present usage. OK stores both in the settings tree;
// the caller then makes the cache reload its limits and trim itself.
class CFFTConfigDlg : public platform::Dialog {
    Q_OBJECT
public:
    static constexpr int DialogId = 345;
    static constexpr int MaxMemoryEdit = 1329;
    static constexpr int MaxEntriesEdit = 1330;
    static constexpr int ActualMemoryEdit = 1331;
    static constexpr int ActualEntriesEdit = 1332;

    static constexpr int MaxMemoryMB = 2048;
    static constexpr int MaxEntries = 65535;

    explicit CFFTConfigDlg(SettingsTree& settings, QWidget* parent = nullptr);

    // The cache's usage shown beside the limits; bytes are shown as MB rounded up. 64-bit
    // throughout: the 2048 MB limit is 2^31 bytes, past a 32-bit int.
    void SetCacheUsage(std::uint64_t bytes, std::uint64_t entries);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(platform::DataExchange& dx) override;

private:
    SettingsTree& settings;
    int maxMemory = 64;
    int maxEntries = 128;
    std::uint64_t usedBytes = 0;
    std::uint64_t usedEntries = 0;
};
