/*
 * Builds and feeds the Properties pane. The constructor lays out the combo box, a toolbar and a
 * property grid, then InitGrid fills the grid with fifteen collapsed groups of items showing
 * initial texts. Each Update method formats the values it is handed with clocale::Format, turns
 * them into QStrings through Text, writes them into fixed item positions of its group and opens
 * that group. The updaters find groups by the GroupIndex constants and items by position, so the
 * order of groups and items in InitGrid is what ties the two together.
 */
#include "panes/PropertiesWnd.h"

#include "core/CLocale.h"
#include "platform/propertygrid/PropertyGrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The formatted texts arrive as UTF-8 std::string; fromStdString reads them as UTF-8, so the
// degree sign in formats such as "%.1f°" comes through intact.
QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// One item for InitGrid's group helper: its name, the text shown until the first update, and its
// description.
struct ItemText {
    const char* name;
    const char* initial;
    const char* description;
};

} // namespace

// The combo box is sorted after it is filled, so the index 0 selected here is "GPS status", which
// sorts before "SD Card".
CPropertiesWnd::CPropertiesWnd(QWidget* parent) : QWidget(parent)
{
    combo_ = new QComboBox(this);
    combo_->setObjectName(QString::number(comboId));
    combo_->addItems({"SD Card", "GPS status"});
    combo_->model()->sort(0);
    combo_->setCurrentIndex(0);

    // Each toolbar action gets its numeric id as its object name, which is how ToolBarAction later
    // finds it with findChild.
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QString::number(toolBarId));
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    auto add = [this](int id, const QIcon& icon, const QString& text) {
        QAction* action = toolBar_->addAction(icon, text);
        action->setObjectName(QString::number(id));
        return action;
    };
    QAction* expand = add(expandAllId, style()->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton), "Expand all");
    QAction* sort = add(sortId, style()->standardIcon(QStyle::SP_FileDialogListView), "Sort alphabetically");
    sort->setCheckable(true);
    add(properties1Id, QIcon(), "aaa");
    add(properties2Id, style()->standardIcon(QStyle::SP_FileDialogDetailedView), "Properties");

    grid_ = new platform::PropertyGrid(this);
    grid_->setObjectName(QString::number(gridId));

    connect(expand, &QAction::triggered, this, [this] { grid_->ExpandAll(true); });
    // The mode is toggled from the grid's own state and the check mark is copied back from it, so
    // the button cannot disagree with the grid.
    connect(sort, &QAction::triggered, this, [this, sort] {
        grid_->SetAlphabeticMode(!grid_->IsAlphabeticMode());
        sort->setChecked(grid_->IsAlphabeticMode());
    });

    // No margins or spacing; the grid gets stretch 1, so it takes all the height left below the
    // combo box and toolbar.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(combo_);
    layout->addWidget(toolBar_);
    layout->addWidget(grid_, 1);
    // Strong focus lets the pane take focus by tab or by click; focusInEvent then passes it on to
    // the grid.
    setFocusPolicy(Qt::StrongFocus);

    // Runs last because it needs grid_ to exist.
    InitGrid();
}

CPropertiesWnd::~CPropertiesWnd() = default;

QSize CPropertiesWnd::sizeHint() const
{
    // The widest texts of the updaters' formats for what the autopilot sends: angular rates
    // of up to 2000 °/s, rpm and pulse widths at the ends of their 16 bits, coordinates with
    // five decimals, the variometer with four.
    static const QStringList widest = {"-2000.000 °/s", "65535 obr/min", "-32768 us", "-179.99999°",
                                       "-99.9999 m/s", "255:255:255"};
    // Only the width is computed here; the height is whatever QWidget's default hint gives.
    return {grid_->WidthShowing(widest), QWidget::sizeHint().height()};
}

// Matches by object name, which is the decimal id set in the constructor; an unknown id yields
// null.
QAction* CPropertiesWnd::ToolBarAction(int id) const
{
    return toolBar_->findChild<QAction*>(QString::number(id));
}

// Only the point size, weight and italic come from the application's QMenu font; the grid keeps
// its own font family.
void CPropertiesWnd::UpdateGridFont()
{
    QFont font = grid_->font();
    const QFont menu = QApplication::font("QMenu");
    font.setPointSizeF(menu.pointSizeF());
    font.setWeight(menu.weight());
    font.setItalic(menu.italic());
    grid_->setFont(font);
}

// The base handler runs first; an application font change then reapplies the menu font's size,
// weight and slant to the grid.
void CPropertiesWnd::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ApplicationFontChange)
        UpdateGridFont();
}

void CPropertiesWnd::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    grid_->setFocus();
}

// Group order here must match GroupIndex: GPS 0, IMU 1, pneumatics 2, power 3, temperatures 4,
// servo inputs 5, magnetometer 6, IMU results 7, PID tuning 8, then the six loops 9 to 14.
// UpdateGridFont runs first, so the grid has its font before any item is added.
void CPropertiesWnd::InitGrid()
{
    UpdateGridFont();
    // Adds a group, then its items in list order, so the i-th entry becomes position i in the
    // group as the updaters use it; returns the group's index.
    auto group = [this](const char* name, std::initializer_list<ItemText> items) {
        const int index = grid_->AddGroup(QString::fromUtf8(name));
        for (const ItemText& item : items)
            grid_->AddItem(index, QString::fromUtf8(item.name), QString::fromUtf8(item.initial),
                           QString::fromUtf8(item.description));
        return index;
    };
    // These six entries take positions 0 to 5, which UpdateGps fills in this order through
    // SetTexts.
    const int gps = group("GPS", {{"Szerokość", "0,0000E", "Szerokość geograficzna w stopniach"},
                                  {"Długość", "0,0000N", "Długość geograficzna w stopniach"},
                                  {"Wysokość", "0,0 m", "Wysokość n.p.m."},
                                  {"Prędkość", "0,0 m", "Prędkość względem ziemi"},
                                  {"Kurs", "0,0°", "Kurs względem ziemi"},
                                  {"Czas", "00:00:00", "Bieżący czas"}});
    // Position 6 holds a bool rather than text and is set from fix in UpdateGps; position 7 holds
    // the satellite count.
    grid_->AddItem(gps, "Dane ważne", false, "Informuje o poprawności wskazań");
    grid_->AddItem(gps, "Satelity", "0", "Liczba widocznych satelitów");
    group("Pomiary IMU", {{"Przysp. X", "0,00 g", "Przyspieszenie w osi X"},
                          {"Przysp. Y", "0,00 g", "Przyspieszenie w osi Y"},
                          {"Przysp. Z", "0,00 g", "Przyspieszenie w osi Z"},
                          {"Pręd.kąt P ", "0,00 °/s", "Prędkość kątowa P (ROLL)"},
                          {"Pręd.kąt Q ", "0,00 °/s", "Prędkość kątowa Q (PITCH)"},
                          {"Pręd.kąt R ", "0,00 °/s", "Prędkość kątowa R (YAW)"}});
    group("Pneumatyka", {{"Wysokość", "0,00 m", "Wysokość nad poziomem startu"},
                         {"Prędkość", "0,00 m/s", "Prędkość instrumentalna IAS"},
                         {"Wariometr", "0,000 m/s", "Wariometr - prędkość pionowa"},
                         {"Ciśnienie", "0,00 hPa", "Ciśnienie atmosferyczne"}});
    group("Pomiary mocy", {{"Napięcie", "0,00 V", "Napięcie pakietu"},
                           {"Prąd", "0,00 A", "Prąd pakietu"},
                           {"Energia", "0,0 mAh", "Energia pobrana z pakietu"},
                           {"RC health", "0", "Szum sygnału RC"},
                           {"Vin", "0,00 V", "Napięcie zasilające"},
                           {"Prędk. obr.1", "0,00 obr/min", "Prędkość obrotowa 1"},
                           {"Prędk. obr.2", "0,00 obr/min", "Prędkość obrotowa 2"}});
    group("Temperatura", {{"TempLM335 1", "0,00 °C", "Temperatura czujnika 1 LM335"},
                          {"TempLM335 2", "0,00 °C", "Temperatura czujnika 1 LM335"},
                          {"Termopara 1", "0,00 °C", "Temperatura termopary 1"},
                          {"Termopara 2", "0,00 °C", "Temperatura termopary 2"},
                          {"Temp Referen.", "0,00 °C", "Temperatura referencyjna"}});
    // Channels 1 to 8 become positions 0 to 7, the indices UpdateServoInputs writes.
    const int servos = grid_->AddGroup("Serwo wejściowe");
    for (int channel = 1; channel <= 8; ++channel)
        grid_->AddItem(servos, QString("Kanał %1").arg(channel), "0 us", QString("Czas impusu serwa %1").arg(channel));
    group("Magnetometer", {{"Oś X", "0,000", "Sygnał w osi X"},
                           {"Oś Y", "0,000", "Sygnał w osi Y"},
                           {"Oś Z", "0,000", "Sygnał w osi Z"},
                           {"KursMagn", "0,00°", "Kurs magnetyczny"}});
    group("Wyniki IMU", {{"Phi", "0,000 °", "Kąt Eulera phi"},
                         {"Theta", "0,000 °", "Kąt Eulera theta"},
                         {"Psi", "0,000 °", "Kąt Eulera psi"}});
    group("Strojenie PID", {{"PID tune1 val", "0,00", "Wartość regulowana kanałem 6 RC"},
                            {"PID tune2 val", "0,00", "Wartość regulowana kanałem 7 RC"}});
    struct Loop {
        const char* name;
        const char* rateWord;
        const char* angleWord;
    };
    // Exactly pidLoops entries, in the order used by GroupPidLoop0 + loop in UpdatePidLoop.
    const Loop loops[pidLoops] = {{"PID Przechylenia Roll", "rate", "stab"},  {"PID Pochylenia Pitch", "rate", "stab"},
                                  {"PID Odchylenia Yaw", "rate", "stab"},     {"PID Wysokości Alti", "vario", "alti"},
                                  {"PID X Szerokości geograf.", "speed", "pos"}, {"PID Y Długości geograf.", "speed", "pos"}};
    for (const Loop& loop : loops) {
        const int index = grid_->AddGroup(QString::fromUtf8(loop.name));
        // Rate-slot items land at positions 0 to 4 (SP, P, I, D, out) and angle-slot items at 5 to
        // 9, matching rate[i] and angle[i] in UpdatePidLoop.
        for (const char* word : {loop.rateWord, loop.angleWord}) {
            const QString prefix = QString("PID %1 ").arg(word);
            grid_->AddItem(index, prefix + "SP", "0,00", "Wartość zadana");
            grid_->AddItem(index, prefix + "P", "0,0", "Składowa P regulatora");
            grid_->AddItem(index, prefix + "I", "0,0", "Składowa I regulatora");
            grid_->AddItem(index, prefix + "D", "0,0", "Składowa D regulatora");
            grid_->AddItem(index, prefix + "out", "0,00 ", "Odpowiedź regulatora PID");
        }
    }
    // Every group starts collapsed; each updater opens its own group when it is first called.
    grid_->ExpandAll(false);
}

// Writes the texts to positions 0, 1, 2 and so on in list order, then opens the group. A list
// shorter than the group leaves the later items unchanged.
void CPropertiesWnd::SetTexts(int group, const std::initializer_list<QString>& texts)
{
    int item = 0;
    for (const QString& text : texts)
        grid_->SetValue(group, item++, text);
    grid_->Expand(group, true);
}

void CPropertiesWnd::UpdateGps(float latitude, float longitude, float altitude, float speed, float course,
                               std::uint8_t hour, std::uint8_t minute, std::uint8_t second, std::uint8_t satellites,
                               int fix)
{
    using clocale::Format;
    // The validity flag is passed as a bool, so any nonzero fix shows as true.
    grid_->SetValue(GroupGps, 6, fix != 0);
    // Fills items 0 to 5 in order. Hour, minute and second are promoted to int and printed with at
    // least two digits, so 7, 5 and 9 give "07:05:09".
    SetTexts(GroupGps, {Text(Format("%.5f°", latitude)), Text(Format("%.5f°", longitude)),
                        Text(Format("%.1f m", altitude)), Text(Format("%.2f m/s", speed)),
                        Text(Format("%.1f°", course)), Text(Format("%.2d:%.2d:%.2d", hour, minute, second))});
    // The 8-bit count is promoted to int for %d, so 12 shows as "12".
    grid_->SetValue(GroupGps, 7, Text(Format("%d", satellites)));
}

void CPropertiesWnd::UpdateImu(float ax, float ay, float az, float p, float q, float r)
{
    using clocale::Format;
    // Three decimals for all six values; an az of 1 gives "1.000 g".
    SetTexts(GroupImu, {Text(Format("%.3f g", ax)), Text(Format("%.3f g", ay)), Text(Format("%.3f g", az)),
                        Text(Format("%.3f °/s", p)), Text(Format("%.3f °/s", q)), Text(Format("%.3f °/s", r))});
}

// The pressure is widened to double before it is scaled by 10, so 101.3 becomes "1013.0 hPa"; the
// variometer is printed with four decimals.
void CPropertiesWnd::UpdatePneumatics(float altitude, float speed, float vario, float pressure)
{
    using clocale::Format;
    // The decoder gives the pressure in units of 10 hPa.
    SetTexts(GroupPneumatics, {Text(Format("%.2f m", altitude)), Text(Format("%.2f m/s", speed)),
                               Text(Format("%.4f m/s", vario)),
                               Text(Format("%.1f hPa", static_cast<double>(pressure) * 10.0))});
}

void CPropertiesWnd::UpdatePower(float voltage, float current, float energy, float rcHealth, float inputVoltage,
                                 std::uint16_t rpm1, std::uint16_t rpm2)
{
    using clocale::Format;
    // %.0f rounds energy and RC health to whole numbers, so 1234.6 gives "1235 mAh"; the 16-bit
    // speeds are promoted to int for %d.
    SetTexts(GroupPower, {Text(Format("%.2f V", voltage)), Text(Format("%.1f A", current)),
                          Text(Format("%.0f mAh", energy)), Text(Format("%.0f", rcHealth)),
                          Text(Format("%.2f V", inputVoltage)), Text(Format("%d obr/min", rpm1)),
                          Text(Format("%d obr/min", rpm2))});
}

void CPropertiesWnd::UpdateTemperatures(const std::array<float, 5>& t)
{
    using clocale::Format;
    SetTexts(GroupTemperatures, {Text(Format("%.2f °C", t[0])), Text(Format("%.2f °C", t[1])),
                                 Text(Format("%.2f °C", t[2])), Text(Format("%.2f °C", t[3])),
                                 Text(Format("%.2f °C", t[4]))});
}

void CPropertiesWnd::UpdateServoInputs(const std::array<std::int16_t, 8>& pulses)
{
    // Same effect as SetTexts, done in a loop: channel i goes to position i and the group is then
    // opened. A pulse of 1500 shows as "1500 us".
    for (int channel = 0; channel < 8; ++channel)
        grid_->SetValue(GroupServoInputs, channel, Text(clocale::Format("%d us", pulses[channel])));
    grid_->Expand(GroupServoInputs, true);
}

void CPropertiesWnd::UpdateMagnetometer(float x, float y, float z, float course)
{
    using clocale::Format;
    // Each value is followed by a space and no unit; the course is printed like the axes, without
    // a degree sign.
    SetTexts(GroupMagnetometer, {Text(Format("%.3f ", x)), Text(Format("%.3f ", y)), Text(Format("%.3f ", z)),
                                 Text(Format("%.3f ", course))});
}

void CPropertiesWnd::UpdateImuAngles(float phi, float theta, float psi)
{
    using clocale::Format;
    // Two decimals and a degree sign for each Euler angle, at items 0 to 2.
    SetTexts(GroupImuAngles, {Text(Format("%.2f°", phi)), Text(Format("%.2f°", theta)), Text(Format("%.2f°", psi))});
}

void CPropertiesWnd::UpdatePidTune(float tune1, float tune2)
{
    SetTexts(GroupPidTune, {Text(clocale::Format("%.3f", tune1)), Text(clocale::Format("%.3f", tune2))});
}

void CPropertiesWnd::UpdatePidLoop(std::uint8_t loop, const std::array<float, 5>& rate,
                                   const std::array<float, 5>& angle)
{
    // A loop number of pidLoops or more is ignored; otherwise loop 2, for example, writes group 9
    // + 2 = 11.
    if (loop >= pidLoops)
        return;
    const int group = GroupPidLoop0 + loop;
    for (int i = 0; i < 5; ++i) {
        // rate[i] goes to position i and angle[i] to position 5 + i, the two slots InitGrid built.
        grid_->SetValue(group, i, Text(clocale::Format("%.2f", rate[i])));
        grid_->SetValue(group, 5 + i, Text(clocale::Format("%.2f", angle[i])));
    }
    grid_->Expand(group, true);
}
