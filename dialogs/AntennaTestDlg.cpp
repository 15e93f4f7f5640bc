/*
 * Places a simulated aircraft with three sliders and asks the antenna side where it would point.
 * The static formulas turn slider positions into two coordinates and an altitude, and UpdateLabels
 * shows them on every slider move. OnSend sends the altitude as a binary16 in one frame, then the
 * coordinates in a request. The 20-byte answer holds five floats, shown as pan, tilt, horizontal
 * distance and base position.
 */
#include "dialogs/AntennaTestDlg.h"

#include "core/CLocale.h"
#include "dialogs/DialogSupport.h"
#include "link/Commands.h"
#include "link/PayloadEncoding.h"
#include "link/Protocol.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <bit>
#include <cmath>

namespace {

// The float nearest 0.0001 widened to double, so slider offsets are multiples of exactly that
// single-precision value.
constexpr double Step = static_cast<double>(0.0001f);
constexpr int TimeoutMs = 600;

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

float CAntennaTestDlg::FirstCoordinate(int position)
{
    // Position 100 gives 20, and each step right adds Step: position 150 gives about 20.0050 and 0
    // about 19.99.
    return static_cast<float>(20 + (position - 100) * Step);
}

float CAntennaTestDlg::SecondCoordinate(int position)
{
    // Runs the other way: position 0, the top of the inverted slider, gives about 52.01, 100 gives
    // 52 and 200 about 51.99.
    return static_cast<float>(52 + (100 - position) * Step);
}

float CAntennaTestDlg::Altitude(int position)
{
    // Ten metres per step downward: position 0 gives 1000 m and 100 gives 0 m, all whole multiples
    // of 10 that binary16 holds exactly.
    return static_cast<float>((100 - position) * 10);
}

std::uint16_t CAntennaTestDlg::ToBinary16(float value)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint16_t sign = static_cast<std::uint16_t>(bits >> 16 & 0x8000);
    // Rebias from the float's 127 to binary16's 15; e.g. 1000.0f has biased exponent 136, which
    // gives 24.
    const int exponent = static_cast<int>(bits >> 23 & 0xFF) - 127 + 15;
    std::uint32_t mantissa = bits & 0x7FFFFF;
    if ((bits & 0x7FFFFFFF) == 0)
        return sign;
    // An unbiased exponent of 16 or more (65536 and up, and the float's infinities and NaNs)
    // becomes infinity with the sign kept.
    if (exponent >= 31)
        return static_cast<std::uint16_t>(sign | 0x7C00);
    if (exponent <= 0) {
        // Subnormal or below: shift the implicit one in, then round.
        if (exponent < -10)
            return sign;
        mantissa |= 0x800000;
        // Half subnormals count units of 2^-24, so the 24-bit significand is shifted right by 14
        // minus the exponent. Below -10 the value is under half the smallest subnormal, hence the
        // signed zero above.
        const int shift = 14 - exponent;
        std::uint32_t half = mantissa >> shift;
        const std::uint32_t rest = mantissa & ((1u << shift) - 1);
        // Round to nearest, ties to even: more than half a unit rounds up, exactly half only when
        // the kept bits are odd.
        if (rest > (1u << (shift - 1)) || (rest == (1u << (shift - 1)) && (half & 1)))
            ++half;
        return static_cast<std::uint16_t>(sign | half);
    }
    // The exponent goes into bits 10..14 with the top 10 mantissa bits below it. For 1000.0f,
    // 24<<10 is 0x6000 and 0x7A0000>>13 is 0x3D0. The dropped bits are 0, so the result is 0x63D0.
    std::uint32_t half = static_cast<std::uint32_t>(exponent) << 10 | mantissa >> 13;
    const std::uint32_t rest = mantissa & 0x1FFF;
    if (rest > 0x1000 || (rest == 0x1000 && (half & 1)))
        ++half;   // a carry into the exponent is the right result
    return static_cast<std::uint16_t>(sign | half);
}

CAntennaTestDlg::CAntennaTestDlg(Protocol& protocol, QWidget* parent)
    : Dialog(parent)
    , protocol(protocol)
{
    setWindowTitle("Test anteny kierunkowej");
    auto* first = SetId(new QSlider(Qt::Horizontal, this), FirstSlider);
    auto* second = SetId(new QSlider(Qt::Vertical, this), SecondSlider);
    auto* altitude = SetId(new QSlider(Qt::Vertical, this), AltitudeSlider);
    first->setRange(0, 200);
    second->setRange(0, 200);
    altitude->setRange(0, 100);
    second->setMinimumHeight(160);
    altitude->setMinimumHeight(160);
    // Position 0 of a vertical slider is its top, as the formulas expect.
    second->setInvertedAppearance(true);
    altitude->setInvertedAppearance(true);

    auto* grid = new QGridLayout;
    grid->addWidget(SetId(new QLabel(this), SecondLabel), 0, 0, Qt::AlignHCenter);
    grid->addWidget(SetId(new QLabel(this), AltitudeLabel), 0, 1, Qt::AlignHCenter);
    grid->addWidget(second, 1, 0, Qt::AlignHCenter);
    grid->addWidget(altitude, 1, 1, Qt::AlignHCenter);
    grid->addWidget(SetId(new QLabel(this), FirstLabel), 2, 0, 1, 2);
    grid->addWidget(first, 3, 0, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(SetId(new QLabel(this), GpsLabel));
    layout->addWidget(SetId(new QPushButton("Send", this), Send));
    layout->addWidget(SetId(new QLabel(this), AnswerLabel));
    layout->addWidget(SetId(new QLabel(this), BaseLabel));
    layout->addWidget(CloseButtons(this));
    setMinimumWidth(320);

    for (QSlider* slider : {first, second, altitude})
        connect(slider, &QSlider::valueChanged, this, [this] { UpdateLabels(); });
    OnClicked(Send, [this] { OnSend(); });
}

bool CAntennaTestDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    for (int id : {FirstSlider, SecondSlider, AltitudeSlider})
        Item<QSlider>(id)->setValue(100);
    UpdateLabels();
    return true;
}

void CAntennaTestDlg::UpdateLabels()
{
    const int first = Item<QSlider>(FirstSlider)->value();
    const int second = Item<QSlider>(SecondSlider)->value();
    const int altitude = Item<QSlider>(AltitudeSlider)->value();
    // The labels show offsets from the centre, not positions: the first slider at 150 shows 50.
    SetDlgItemText(FirstLabel, QStringLiteral("Szerokość = %1").arg(first - 100));
    SetDlgItemText(SecondLabel, QStringLiteral("Dług. = %1").arg(100 - second));
    SetDlgItemText(AltitudeLabel, Text(clocale::Format("Wys. = %.0f m", Altitude(altitude))));
    SetDlgItemText(GpsLabel, Text(clocale::Format("Wsp GPS = %.4f, %.4f", FirstCoordinate(first), SecondCoordinate(second))));
}

void CAntennaTestDlg::OnSend()
{
    const float first = FirstCoordinate(Item<QSlider>(FirstSlider)->value());
    const float second = SecondCoordinate(Item<QSlider>(SecondSlider)->value());
    const float altitude = Altitude(Item<QSlider>(AltitudeSlider)->value());

    // Only the first two bytes carry data, the binary16 altitude; the other ten stay zero. This
    // frame is sent without waiting for an answer.
    std::uint8_t position[12] = {};
    WriteU16(position, ToBinary16(altitude));
    protocol.SendFrame(command::AntennaPosition, position, sizeof position);

    // The second coordinate goes at byte 0 and the first at byte 4; the remaining nine bytes stay
    // zero.
    std::uint8_t request[17] = {};
    WriteFloat(request, second);
    WriteFloat(request + 4, first);
    std::uint8_t reply[ReplyLength] = {};
    int length = 0;
    // Waits up to 600 ms, and length receives the number of bytes answered.
    LinkStatus status = protocol.Transceive(command::ReadGps, request, sizeof request, reply, length, TimeoutMs);
    // A short answer would leave stale or zero values on screen as if they had been measured.
    if (status == linkstatus::Ok && length < ReplyLength)
        status = 3;
    if (status != linkstatus::Ok) {
        SetDlgItemText(AnswerLabel, QStringLiteral("Err = %1").arg(status));
        return;
    }
    // Five floats at offsets 0, 4, 8, 12 and 16, so ReplyLength 20 covers the last one read.
    SetDlgItemText(AnswerLabel, Text(clocale::Format("Pan=%.3f, Tilt=%.3f, OdlXY=%.0fm", ReadFloat(reply),
                                                     ReadFloat(reply + 4), ReadFloat(reply + 8))));
    SetDlgItemText(BaseLabel, Text(clocale::Format("Wsp. bazy =%.3f, %.3fm", ReadFloat(reply + 12), ReadFloat(reply + 16))));
}
