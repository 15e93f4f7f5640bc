#pragma once

#include "link/LinkStatus.h"
#include "link/LoggerConfig.h"
#include "link/Protocol.h"
#include "link/TelemetrySample.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The autopilot as the ground station sees it: the latest telemetry values, the
// telemetry frame decoder and one request method per autopilot command.
//
// Requests run one at a time (the exchange serves one request at a time and the
// request and reply buffers are shared); callers guarantee that. Decoding and the
// latest values belong to the user-interface thread.
//
// Request methods check the length of every reply before they unpack it: a reply
// shorter than the values they read is a failure (status 3, as for a time-slot
// reply of the wrong length), never a read of stale bytes.
class ModemData {
public:
    // The reply payload of command 11 unpacked.
    struct GpsReading {
        float latitude = 0;
        float longitude = 0;
        float altitude = 0;   // m
        float speed = 0;      // m/s
        float course = 0;     // degrees
        std::uint8_t byte14 = 0;
        std::uint8_t byte15 = 0;
        std::uint8_t satellites = 0;
        int fix = 0;          // 128 or 0
    };

    // The reply payload of command 88 unpacked; the ground station does not know
    // what the fields mean.
    struct SdCardStatus {
        std::array<std::uint8_t, 11> bytes0to10{};
        std::uint32_t counter16 = 0;
        std::uint8_t byte20 = 0;
        std::uint8_t byte21 = 0;
        std::uint32_t counter24 = 0;
        std::array<std::uint8_t, 4> bytes28to31{};
    };

    // The status that marks a reply that is too short (or of a wrong fixed length).
    static constexpr LinkStatus BadReply = 3;
    // Box answers returned by the methods with the warning box.
    static constexpr LinkStatus Aborted = 3;
    static constexpr LinkStatus Ignored = 5;

    static constexpr int BufferSize = 64;
    static constexpr int PowerChannels = 4;
    static constexpr int PidSlots = 12;
    static constexpr int PidLoops = 6;
    static constexpr int FlashChunk = 62;

    explicit ModemData(Protocol& protocol);
    virtual ~ModemData();
    ModemData(const ModemData&) = delete;
    ModemData& operator=(const ModemData&) = delete;

    // --- Telemetry ---

    // Decodes one telemetry frame into the latest values and samples (headed by
    // "Local time" except for types 7 and 12); returns the frame's type. A frame
    // shorter than its layout, a power channel above 3 or a PID loop above 5
    // changes nothing and yields no samples.
    int DecodeFrame(const Protocol::Frame& frame, std::vector<TelemetrySample>& samples);

    // --- Requests without a message box; each returns the exchange's status ---

    // Copies the count FRAM bytes into buffer (which holds at least count bytes).
    LinkStatus ReadFram(std::uint16_t address, std::uint8_t count, std::uint8_t* buffer);
    // count at most 58; a larger one returns 3 and sends nothing.
    LinkStatus WriteFram(std::uint16_t address, std::uint8_t count, const std::uint8_t* data);
    LinkStatus ReadGps(GpsReading& gps);
    LinkStatus ReadModuleIds(std::array<std::uint8_t, 7>& ids);
    LinkStatus ReadSdCardStatus(SdCardStatus& status);
    // selector 1 current, 2 maximum, 3 maximum and reset; a reply of another length than 44
    // bytes gives BadReply, a failed exchange its own status.
    LinkStatus ReadTimeSlots(std::uint8_t selector, std::array<std::uint16_t, 22>& slots);
    void ResetImuAndPneumaticsModes();
    LinkStatus SyncRtc();
    LinkStatus SyncRtc(std::chrono::system_clock::time_point now);
    LinkStatus ReadThermometers(std::array<float, 7>& values);
    // length at most 60; a larger one returns 3 and sends nothing.
    LinkStatus WriteVoiceBlock(std::uint16_t address, std::uint16_t length, const std::uint8_t* data);
    LinkStatus ReadVoiceBuffer(std::array<std::uint8_t, 4>& bytes);
    LinkStatus WriteVoicePage(std::uint16_t page);
    // length at most 58; a larger one returns 3 and sends nothing.
    LinkStatus WriteFirmwareChunk(std::uint16_t offset, std::uint8_t length, const std::uint8_t* data);
    // Asks for FlashChunk bytes at address; buffer holds FlashChunk bytes; count
    // receives the number of bytes the reply carried (0 on failure and for an empty reply).
    LinkStatus ReadFlash(std::uint32_t address, std::uint8_t* buffer, int& count);
    // text is empty when the request failed; length is the reply length.
    LinkStatus ReadFirmwareVersion(std::string& text, int& length);
    LinkStatus ReadLoggerConfig(LoggerConfig& config);
    LinkStatus WriteLoggerConfig(const LoggerConfig& config);
    // At most 12 characters, up to the first NUL of the reply.
    LinkStatus ReadModelName(std::string& name);
    // Sends the first 12 characters (up to a NUL), zero padded to 12 bytes.
    LinkStatus WriteModelName(const std::string& name);

    // --- Requests with the Abort/Retry/Ignore warning box ---
    // Each returns 0 on success, Aborted (3) or Ignored (5); Retry repeats the request.

    LinkStatus ReadPneumaticData(std::array<float, 4>& values);
    LinkStatus ReadImuData(std::array<float, 6>& values);
    LinkStatus ReadTemperatureData(std::array<float, 7>& values);
    LinkStatus ReadPneumaticValues(std::array<float, 3>& values);
    LinkStatus SetTelemetryMode(std::uint8_t mode);
    LinkStatus ApplyTelemetryConfig();
    LinkStatus SetImuMode(std::uint8_t mode);
    LinkStatus SetPneumaticsMode(std::uint8_t mode);
    LinkStatus SetMagnetometerMode(std::uint8_t step);
    // value is 0 after a failed exchange.
    LinkStatus ReadFramFloatUnchecked(float& value, std::uint16_t address);
    // value is defaultValue after a failed exchange or outside [minimum, maximum];
    // a NaN passes unchanged.
    LinkStatus ReadFramFloat(float& value, std::uint16_t address, float minimum, float maximum,
                             float defaultValue);
    LinkStatus WriteFramFloat(float value, std::uint16_t address);
    // value is left unchanged after a failed exchange.
    LinkStatus ReadFramWord(std::uint16_t& value, std::uint16_t address);
    LinkStatus WriteFramWord(std::uint16_t value, std::uint16_t address);

    // --- Request and reply buffers, shared by every request (dialogs use them too) ---
    std::uint8_t replyBuffer[BufferSize] = {};
    std::uint8_t requestBuffer[BufferSize] = {};
    int replyLength = 0;
    // Payload bytes the last reply carried on the wire; replyLength counts an empty reply as
    // its one padding byte.
    int replyWireLength = 0;
    int lastStatus = 0;

    // --- Latest telemetry values (all zero until a frame carries them) ---
    float gpsLatitude = 0;
    float gpsLongitude = 0;
    std::array<float, 3> frame12Values{};
    std::uint8_t gpsSatellites = 0;
    float gpsAltitude = 0;
    float gpsSpeed = 0;
    float gpsCourse = 0;
    std::uint8_t gpsSpare = 0;
    std::uint8_t gpsByte14 = 0;
    std::uint8_t gpsByte15 = 0;
    int gpsFix = 0;
    std::array<float, 3> acceleration{};
    std::array<float, 3> gyroRates{};
    float altitude = 0;
    float pressure = 0;
    float speed = 0;
    float vario = 0;
    std::array<float, PowerChannels> voltage{};
    std::array<float, PowerChannels> current{};
    std::array<float, PowerChannels> energy{};
    std::uint8_t powerChannel = 0;
    std::array<std::uint8_t, 7> moduleIds{};
    float rcHealth = 0;
    float inputVoltage = 0;
    // Temp3, Temp4, Temp1, Temp2, TCRef, TmpGyPQ, TmpGyR.
    std::array<float, 7> temperatures{};
    std::array<float, 3> magnetometerA{};
    std::array<float, 3> magnetometer{};
    float magneticCourse = 0;
    // APhi, ATheta, APsi, GPhi, GTheta, GPsi, Phi, Theta, Psi.
    std::array<float, 9> attitude{};
    std::array<float, 3> accelerationA{};
    std::array<float, 3> gyroRatesA{};
    float altitudeA = 0;
    float pressureA = 0;
    // TmpImu, TmpPne, TmpADIO.
    std::array<float, 3> moduleTemperatures{};
    std::uint8_t pidLoopIndex = 0;
    // PID slots: 0 RoR, 1 PiR, 2 YaR, 3 AlR, 4 Rol, 5 Pit, 6 Yaw, 7 Alt, 8 SpX,
    // 9 SpY, 10 PoX, 11 PoY.
    std::array<float, PidSlots> pidP{};
    std::array<float, PidSlots> pidI{};
    std::array<float, PidSlots> pidD{};
    std::array<float, PidSlots> pidOutput{};
    std::array<float, PidSlots> pidSetpoint{};
    float navAltitude = 0;
    float navVario = 0;
    float navSpeed = 0;
    std::array<float, 3> navAcceleration{};
    std::array<float, 3> navGyroRates{};
    std::array<float, 3> navMagnetometer{};
    std::array<float, 2> pidTuning{};
    std::array<float, 9> testValues{};
    // AK_ZGlob, KFalti, KFvari, AK_K00, AK_K01, AK_K10, AK_K11, AK_P00, AK_P01,
    // AK_P10, AK_P11, Free1, Free2.
    std::array<float, 13> altitudeFilter{};
    // EsWayX/Y/Z, EsSpdX/Y/Z, EsAccX/Y/Z.
    std::array<float, 9> estimator{};
    std::array<std::int16_t, 8> servoInputs{};   // pulse widths, us
    bool servoInputsUpdated = false;             // set by every type-30 frame
    std::array<std::int16_t, 12> servoOutputs{};
    std::array<std::uint16_t, 2> rpm{};

    // The rate and angle slots of PID loop L (0..5): 0/4, 1/5, 2/6, 3/7, 8/10, 9/11.
    static int PidRateSlot(int loop);
    static int PidAngleSlot(int loop);

private:
    // One exchange of the request buffer's first n bytes; the reply lands in
    // replyBuffer and replyLength. With needed > 0, a successful reply shorter than
    // needed bytes gives BadReply.
    LinkStatus Exchange(std::uint8_t cmd, int n, int timeoutMs, int needed = 0);
    // Runs attempt until it succeeds or the user answers the warning box (text of
    // the failed status) with Abort or Ignore; returns 0, Aborted or Ignored.
    LinkStatus WithWarningBox(const std::function<LinkStatus()>& attempt,
                              const std::function<std::string(LinkStatus)>& text, bool records);
    LinkStatus ReadFloatsWithBox(std::uint8_t cmd, int timeoutMs, float* values, int count, const char* text);
    LinkStatus SetModeWithBox(std::uint8_t cmd, std::uint8_t mode, const char* text, bool records);
    LinkStatus ReadFramWithBox(std::uint16_t address, std::uint8_t count, const std::function<void()>& onFailure,
                               const std::function<void(const std::uint8_t*)>& onSuccess);
    LinkStatus WriteFramWithBox(std::uint16_t address, std::uint8_t count, const std::uint8_t* bytes);
    void FillFramHeader(std::uint16_t address, std::uint8_t count);

    Protocol& protocol;
};
