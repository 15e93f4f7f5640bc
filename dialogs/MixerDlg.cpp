/*
 * Edits and draws the arm geometry of up to twelve motors, and moves that geometry to and from the
 * autopilot's FRAM. The angles, lengths and known arrays hold all of the state. ReadFromAutopilot
 * and ApplyPreset fill them and copy them into the edits through ShowGeometry, while OnEdit writes
 * each edited value back. Every change asks the canvas to repaint, and the repaint calls
 * DrawLayout and through it the static Layout. WriteToAutopilot turns each known motor into X and
 * Y floats, writes them, and then sends the apply command.
 */
#include "dialogs/MixerDlg.h"

#include "core/CLocale.h"
#include "dialogs/DialogText.h"
#include "dialogs/DialogWidgets.h"
#include "link/Commands.h"
#include "link/ModemData.h"
#include "link/Protocol.h"
#include "platform/ui/UiServices.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <span>

namespace {

constexpr double Pi = 3.141592653589793;
// Equal to 180 / Pi; it turns atan2's radians into the degrees the edits show.
constexpr double DegreesPerRadian = 57.29577951308232;
constexpr int DrawSize = 290;
// The body centre sits at the middle of the DrawSize square, so DrawLayout's translation by
// -DrawOrigin places it at canvas point (145, 145).
const QPoint BodyCentre(385, 155);
constexpr int BodyRadius = 36;
// The drawing's own coordinates start at this corner of the dialog's drawing area.
const QPoint DrawOrigin(BodyCentre.x() - DrawSize / 2, BodyCentre.y() - DrawSize / 2);

int AngleEdit(int motor)
{
    return 1298 + motor;
}

int LengthEdit(int motor)
{
    // Motors 1..8 use ids 1310..1317 and motors 9..12 use 1319..1322, skipping 1318, which is the
    // "Save to QBR" button.
    return motor < 8 ? 1310 + motor : 1319 + (motor - 8);
}

struct Preset {
    const char* name;
    std::vector<float> angles;
    float length;
};
// In ApplyPreset, motors beyond a preset's angle count get angle 0 and length 0, so they are not
// drawn.
const Preset Presets[4] = {
    {"Quadrokopter X", {45, 135, -135, -45}, 250},
    {"Quadrokopter +", {0, 90, 180, -90}, 250},
    {"Hexakopter X", {30, 90, 150, -150, -90, -30}, 300},
    {"Oktokopter X", {22.5f, 67.5f, 112.5f, 157.5f, 202.5f, 247.5f, 292.5f, 337.5f}, 380},
};

// A NaN, infinite, zero or negative length means no motor is drawn.
bool Drawn(float length)
{
    return std::isfinite(length) && length > 0;
}

// The canvas paints what the dialog describes.
class LayoutCanvas : public QWidget {
public:
    LayoutCanvas(const CMixerDlg& dialog, QWidget* parent)
        : QWidget(parent)
        , dialog(dialog)
    {
        setFixedSize(DrawSize + 1, DrawSize + 1);
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, Qt::white);
        setPalette(colours);
    }

protected:
    // The canvas keeps no geometry of its own and reads the dialog's arrays on every paint.
    void paintEvent(QPaintEvent*) override { dialog.DrawLayout(*this); }

private:
    const CMixerDlg& dialog;
};

} // namespace

CMixerDlg::Drawing CMixerDlg::Layout(const std::array<float, Motors>& angles, const std::array<float, Motors>& lengths)
{
    float longest = 0;
    for (float length : lengths)
        if (Drawn(length))
            longest = std::max(longest, length);
    Drawing drawing;
    // The 120 mm margin leaves room for a rotor beyond the longest arm: longest * scale + 120 *
    // scale equals DrawSize / 2 exactly. Example: four 250 mm arms give scale 290 / 740 ≈ 0.392
    // and a rotor radius of 47. With no motor drawn, longest stays 0 and scale becomes 290 / 240.
    drawing.scale = DrawSize / ((longest + 120.0) * 2);
    drawing.rotorRadius = static_cast<int>(drawing.scale * 120 + 0.5);
    for (int i = 0; i < Motors; ++i) {
        const float length = lengths[static_cast<std::size_t>(i)];
        const double a = angles[static_cast<std::size_t>(i)] * Pi / 180;
        if (!Drawn(length) || !std::isfinite(a))
            continue;
        Rotor rotor;
        rotor.motor = i + 1;
        // Angle 0 points up the screen and positive angles turn to the right. Example: 45° at 250
        // mm with scale 0.392 gives offsets of 69, so the centre is at (454, 86).
        rotor.centre = QPoint(BodyCentre.x() + static_cast<int>(std::sin(a) * length * drawing.scale),
            BodyCentre.y() - static_cast<int>(std::cos(a) * length * drawing.scale));
        // Motors 2, 4, 6 and so on get the arrow head on the left; motors 1, 3, 5 and so on get it
        // on the right.
        rotor.clockwiseArrowOnLeft = i % 2 == 1;
        drawing.rotors.push_back(rotor);
    }
    return drawing;
}

CMixerDlg::CMixerDlg(ModemData& modem, Protocol& protocol, QWidget* parent)
    : platform::Dialog(parent)
    , modem(modem)
    , protocol(protocol)
{
    BuildControls();
}

void CMixerDlg::BuildControls()
{
    using namespace dialogs;
    setWindowTitle("Mixer");
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Motor", this), 0, 0);
    grid->addWidget(new QLabel("Angle [°]", this), 0, 1);
    grid->addWidget(new QLabel("Length [mm]", this), 0, 2);
    for (int motor = 0; motor < Motors; ++motor) {
        grid->addWidget(new QLabel(QString::number(motor + 1), this), motor + 1, 0);
        grid->addWidget(Edit(this, AngleEdit(motor), 7), motor + 1, 1);
        grid->addWidget(Edit(this, LengthEdit(motor), 7), motor + 1, 2);
        OnEditChange(AngleEdit(motor), [this, motor] { OnEdit(motor, false); });
        OnEditChange(LengthEdit(motor), [this, motor] { OnEdit(motor, true); });
    }
    left->addLayout(grid);
    left->addStretch();
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    canvas = new LayoutCanvas(*this, this);
    right->addWidget(canvas);
    QStringList names;
    for (const Preset& preset : Presets)
        names << preset.name;
    presets = ReportList(this, 1323, {{"Configuration", 200}}, names);
    presets->setMouseTracking(true);
    right->addWidget(presets);
    auto* io = new QHBoxLayout;
    io->addWidget(Button(this, 1125, "Read from QBR"));
    io->addWidget(Button(this, 1318, "Save to QBR"));
    right->addLayout(io);
    right->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button(this, IdOk, "OK"));
    buttons->addWidget(Button(this, IdCancel, "Cancel"));
    right->addLayout(buttons);
    layout->addLayout(right);

    // A row is applied only when it differs from the last applied preset. ReadFromAutopilot resets
    // lastPreset to -1, so after a read any row counts as new.
    connect(presets, &QTreeWidget::currentItemChanged, this, [this] {
        const int row = presets->indexOfTopLevelItem(presets->currentItem());
        if (row >= 0 && row != lastPreset)
            ApplyPreset(row);
    });
    OnClicked(1125, [this] { ReadFromAutopilot(); });
    OnClicked(1318, [this] { WriteToAutopilot(); });
}

bool CMixerDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    ReadFromAutopilot();
    return true;
}

void CMixerDlg::ShowGeometry()
{
    for (int motor = 0; motor < Motors; ++motor) {
        SetDlgItemText(AngleEdit(motor), dialogs::FormatNumber("%.1f", Angle(motor)));
        SetDlgItemText(LengthEdit(motor), dialogs::FormatNumber("%.1f", Length(motor)));
    }
    canvas->update();
}

void CMixerDlg::OnEdit(int motor, bool length)
{
    // The mixer's edits have always taken the point only.
    const float value
        = static_cast<float>(dialogs::EditNumber(GetDlgItemText(length ? LengthEdit(motor) : AngleEdit(motor)), false));
    (length ? lengths : angles)[static_cast<std::size_t>(motor)] = value;
    known[static_cast<std::size_t>(motor)] = true;
    canvas->update();
}

void CMixerDlg::ApplyPreset(int preset)
{
    const Preset& p = Presets[preset];
    for (int motor = 0; motor < Motors; ++motor) {
        const bool used = motor < static_cast<int>(p.angles.size());
        angles[static_cast<std::size_t>(motor)] = used ? p.angles[static_cast<std::size_t>(motor)] : 0;
        lengths[static_cast<std::size_t>(motor)] = used ? p.length : 0;
    }
    // Every motor becomes known, including the zeroed ones, so saving after a preset overwrites
    // all twelve slots.
    known.fill(true);
    lastPreset = preset;
    ShowGeometry();
}

void CMixerDlg::ReadFromAutopilot()
{
    for (int motor = 0; motor < Motors; ++motor) {
        float x = 0;
        float y = 0;
        // Motor m's X is at 512 + 4m and its Y at 560 + 4m, so the X floats fill 512..559 and the
        // Y floats fill 560..607.
        const LinkStatus xStatus = modem.ReadFramFloatUnchecked(x, static_cast<std::uint16_t>(512 + 4 * motor));
        // An aborted read leaves the later motors as they were, keeps lastPreset, and does not
        // refresh the edits.
        if (xStatus == ModemData::Aborted)
            return;
        const LinkStatus yStatus = modem.ReadFramFloatUnchecked(y, static_cast<std::uint16_t>(560 + 4 * motor));
        if (yStatus == ModemData::Aborted)
            return;
        const auto i = static_cast<std::size_t>(motor);
        // A motor is written back later only if both of its reads succeeded.
        known[i] = xStatus == 0 && yStatus == 0;
        // A stored X of exactly 0 is shown as no motor, with angle and length 0, whatever its Y.
        if (x == 0) {
            angles[i] = 0;
            lengths[i] = 0;
        } else {
            // Example: X and Y both 176.78 give atan2 of 45° and a length of 250, which reverses
            // WriteToAutopilot's cos and sin products.
            angles[i] = static_cast<float>(std::atan2(y, x) * DegreesPerRadian);
            lengths[i] = std::sqrt(x * x + y * y);
        }
    }
    lastPreset = -1;
    ShowGeometry();
}

void CMixerDlg::WriteToAutopilot()
{
    QStringList skipped;
    for (int motor = 0; motor < Motors; ++motor) {
        const auto i = static_cast<std::size_t>(motor);
        if (!known[i]) {
            skipped << QString::number(motor + 1);
            continue;
        }
        const double a = angles[i] * Pi / 180;
        const float x = static_cast<float>(lengths[i] * std::cos(a));
        const float y = static_cast<float>(lengths[i] * std::sin(a));
        // Only an Aborted status stops the loop, and it stops before the apply command is sent;
        // any other status lets the loop go on to the next motor.
        if (modem.WriteFramFloat(x, static_cast<std::uint16_t>(512 + 4 * motor)) == ModemData::Aborted
            || modem.WriteFramFloat(y, static_cast<std::uint16_t>(560 + 4 * motor)) == ModemData::Aborted)
            return;
    }
    // The apply command goes out once after all writes, and its result is left in
    // modem.lastStatus.
    modem.lastStatus = protocol.Transceive(
        command::ApplyMixerOrPid, nullptr, 0, std::span(modem.replyBuffer), modem.replyLength, 150);
    // The warning lists the 1-based numbers of the motors skipped because they were never read
    // successfully.
    if (!skipped.isEmpty())
        platform::uiServices().messageBox(
            "Nie odczytano silników " + skipped.join(", ").toStdString() + "; ich geometria nie została zapisana.",
            "Błąd!", platform::BoxButtons::Ok, platform::BoxIcon::Warning);
}

void CMixerDlg::DrawLayout(QWidget& target) const
{
    const Drawing drawing = Layout(angles, lengths);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    // The translation maps the drawing coordinates from Layout onto the canvas, whose top-left
    // corner is DrawOrigin.
    painter.translate(-DrawOrigin);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawEllipse(BodyCentre, BodyRadius, BodyRadius);
    const int r = drawing.rotorRadius;
    for (const Rotor& rotor : drawing.rotors) {
        const QPoint c = rotor.centre;
        painter.setPen(QPen(Qt::black, 1));
        painter.drawEllipse(c, r, r);
        painter.drawText(
            QRect(c.x() - 4, c.y() - 6, 24, 14), Qt::AlignLeft | Qt::AlignTop, QString::number(rotor.motor));
        // The rotation arrow: two upper half-arcs joined into a head at 20° above the horizontal.
        painter.setPen(QPen(QColor(0, 90, 200), 1));
        // Qt measures arc angles in sixteenths of a degree, so 0 to 180 * 16 draws the upper half
        // of each circle, at 0.7r and 0.8r.
        for (double k : {0.7, 0.8}) {
            const int radius = static_cast<int>(k * r);
            painter.drawArc(QRect(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius), 0, 180 * 16);
        }
        const double side = rotor.clockwiseArrowOnLeft ? -1 : 1;
        const double rad = 20 * Pi / 180;
        // The tip lies between the two arcs, 0.75r from the centre at 20° above the horizontal.
        // The lines from both arc ends on the horizontal meet at the tip to form the head, and a
        // final 3-pixel stroke runs up and back toward the rotor centre.
        const QPointF tip(c.x() + side * std::cos(rad) * 0.75 * r, c.y() - std::sin(rad) * 0.75 * r);
        const QPointF inner(c.x() + side * 0.7 * r, c.y());
        const QPointF outer(c.x() + side * 0.8 * r, c.y());
        painter.drawLine(inner, tip);
        painter.drawLine(outer, tip);
        painter.drawLine(tip, tip + QPointF(-side * 3, -3));
    }
}
