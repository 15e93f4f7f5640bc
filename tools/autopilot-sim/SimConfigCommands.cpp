#include "tools/autopilot-sim/SimCommands.h"

#include "link/PayloadEncoding.h"

namespace sim {

void SimCommands::DropFramRequests(std::uint16_t address, bool writes, int count)
{
    std::lock_guard guard(lock);
    framDrops[{address, writes}] = count;
}

bool SimCommands::FramRequestDropped(std::uint8_t cmd, std::span<const std::uint8_t> payload)
{
    if ((cmd != command::ReadFram && cmd != command::WriteFram) || payload.size() < 2)
        return false;
    std::lock_guard guard(lock);
    const auto found = framDrops.find({ReadU16(payload.data()), cmd == command::WriteFram});
    if (found == framDrops.end() || found->second <= 0)
        return false;
    --found->second;
    return true;
}

void SimCommands::SetFixedReply(std::uint8_t cmd, std::optional<std::vector<std::uint8_t>> reply)
{
    std::lock_guard guard(lock);
    if (reply)
        fixedReplies[cmd] = std::move(*reply);
    else
        fixedReplies.erase(cmd);
}

SimCommands::Reply SimCommands::FixedReply(std::uint8_t cmd) const
{
    std::lock_guard guard(lock);
    const auto found = fixedReplies.find(cmd);
    if (found == fixedReplies.end())
        return std::nullopt;
    return found->second;
}

void LoadConfigFixture(SimCommands& commands)
{
    std::vector<std::uint8_t> image(command::FramSize, 0);
    const auto putFloat = [&image](std::size_t address, float value) { WriteFloat(&image[address], value); };
    const auto putWord = [&image](std::size_t address, std::uint16_t value) { WriteU16(&image[address], value); };

    // The pressure-to-altitude table that the barometric dialog's "Oblicz" computes at 15.0 °C,
    // so that "Czytaj" shows what "Zapisz" would write. The simulator stands in for the
    // autopilot and links no dialog: these are the floats of CAltitudeDlg::ComputeSegments(15.0)
    // written once with "%.9g", which gives each back exactly (the dialog's tests compare them
    // bit for bit). Segments 13 to 19 lie on the USB link's telemetry periods of groups 0 to 27,
    // so those periods are what the table makes of them.
    constexpr float altitudeTable[20][2] = {
        {84.2587738f, -0.813033223f}, {86.3678207f, -7.27472734f}, {88.5986099f, -20.8027554f},
        {90.96241f, -42.2298813f},    {93.4719696f, -72.508194f},  {96.141716f, -112.729843f},
        {98.9881134f, -164.153671f},  {102.029999f, -228.23674f},  {105.289032f, -306.673676f},
        {108.790283f, -401.446442f},  {112.562881f, -514.884766f}, {116.640953f, -649.746033f},
        {121.06469f, -809.31366f},    {125.881828f, -997.527771f}, {131.149475f, -1219.15283f},
        {136.93663f, -1480.00366f},   {143.327408f, -1787.24316f}, {150.425552f, -2149.79492f},
        {158.360565f, -2578.90991f},  {167.29628f, -3088.96631f},
    };
    for (std::size_t i = 0; i < 20; ++i) {
        putFloat(8 * i, altitudeTable[i][0]);
        putFloat(8 * i + 4, altitudeTable[i][1]);
    }
    // Telemetry of the modem link: GPS, IMU, pneumatics and the RC channels.
    putWord(168 + 2 * 0, 35);
    putWord(168 + 2 * 2, 5);
    putWord(168 + 2 * 4, 10);
    putWord(168 + 2 * 13, 10);
    image[232] = 0;
    image[233] = 1;
    // RC channel limits.
    for (int i = 0; i < 8; ++i) {
        putWord(256 + 2 * i, static_cast<std::uint16_t>(1100 + i));
        putWord(272 + 2 * i, static_cast<std::uint16_t>(1900 + i));
    }
    // A quadcopter X, 250 mm arms.
    const float arm = 176.77669f;
    const float xs[4] = {arm, -arm, -arm, arm};
    const float ys[4] = {arm, arm, -arm, -arm};
    for (int i = 0; i < 4; ++i) {
        putFloat(512 + 4 * i, xs[i]);
        putFloat(560 + 4 * i, ys[i]);
    }
    putFloat(656, 10.5f);
    putFloat(660, 9.9f);
    putFloat(668, 0.1f);
    putFloat(672, 2.0f);
    image[676] = 1;
    putFloat(680, 0.5f);
    putFloat(684, 10.0f);
    image[688] = 49;
    image[689] = 0xA4;
    putFloat(693, 5.8f);
    for (int i = 0; i < 12; ++i) {
        putFloat(768 + 16 * i, 0.5f + 0.25f * i);
        putFloat(772 + 16 * i, 0.1f * i);
        putFloat(776 + 16 * i, 0.01f * i);
        putFloat(780 + 16 * i, 20.0f + i);
        image[960 + i] = static_cast<std::uint8_t>(10 + i);
        putFloat(992 + 4 * i, 0.5f + 0.1f * i);
    }
    image[972] = 3;
    image[973] = 3;
    image[974] = 2;
    image[975] = 1;
    putWord(984, 1100);
    putWord(986, 1450);
    putWord(988, 1150);
    putWord(990, 1900);
    for (int axis = 0; axis < 3; ++axis) {
        putFloat(1280 + 4 * axis, 0.01f * (axis + 1));
        putFloat(1292 + 4 * axis, 1.0f + 0.01f * axis);
        putFloat(1304 + 4 * axis, -0.5f * (axis + 1));
        putFloat(1316 + 4 * axis, 1.02f);
    }
    for (std::size_t a : {1328, 1332, 1336, 1512, 1516, 1520, 1532})
        putFloat(a, 0.25f);
    for (std::size_t a = 1340; a < 1388; a += 4)
        putFloat(a, 0.002f);
    for (std::size_t a = 1536; a < 1552; a += 4)
        putFloat(a, -0.03f);
    for (std::size_t a = 1672; a < 1696; a += 4)
        putFloat(a, 0.001f);
    for (std::size_t block : {1576, 1648, 1724, 1756}) {
        for (int axis = 0; axis < 3; ++axis) {
            putFloat(block + 4 * axis, 1.05f + 0.01f * axis);
            putFloat(block + 12 + 4 * axis, -120.5f + 50 * axis);
        }
    }
    commands.SetFram(0, image);
}

} // namespace sim
