/*
 * Checks PropertiesData, a catalogue of live readings grouped under headings. Each Item classifies
 * its printf-style format into a kind. The Update calls format incoming values into item texts in
 * the C locale, and changed texts are pushed to the listeners, which are held weakly. AddGroup and
 * AddItem extend the catalogue.
 */
#include "panes/PropertiesData.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

using readings::PropertiesData;

namespace {

// Records every pushed text together with its column.
class Row : public readings::ReadingListener {
public:
    void SetColumnText(int column, const std::wstring& text) override { texts.push_back({column, text}); }
    std::vector<std::pair<int, std::wstring>> texts;
};

// Returns (none) for an unknown index, so a missing item cannot pass as an empty text.
std::wstring TextOf(const PropertiesData& data, int index)
{
    const PropertiesData::Item* item = data.Find(index);
    return item ? item->text : L"(none)";
}

} // namespace

// Names need not be unique (items 27 and 28 share one), so items are told apart by index.
TEST(PropertiesData, HoldsSixtyOneReadingsInTenGroupsToldApartByIndex)
{
    const PropertiesData data;
    EXPECT_EQ(data.Groups().size(), 10u);
    EXPECT_EQ(data.Items().size(), 61u);
    for (const auto& [index, item] : data.Items()) {
        EXPECT_NE(item->kind, PropertiesData::kindUnusable) << index;
        EXPECT_TRUE(item->text.empty()) << index;
    }
    EXPECT_EQ(data.Find(27)->name, data.Find(28)->name);
    EXPECT_EQ(data.Find(52)->name, L"Pid P");
    EXPECT_EQ(data.Groups().at(5)->items.size(), 8u);
    EXPECT_EQ(data.Find(37)->name, L"Channel 8");
    EXPECT_EQ(data.Groups().at(9)->description, L"Pneumatics noise");
}

// A format is usable only with one plain %d or float conversion, or three %.2d joined by colons
// for a time. Escaped %%, flags, other conversions, mixed or repeated conversions and the empty
// string are all unusable.
TEST(PropertiesData, ClassifyFormatAcceptsOnlyPlainIntegerAndFloatConversions)
{
    struct Case {
        const wchar_t* format;
        int kind;
    } cases[] = {
        {L"%d 1/min", PropertiesData::kindInt},    {L"%.2d:%.2d:%.2d", PropertiesData::kindTime},
        {L"%.5f°", PropertiesData::kindFloat},     {L"%10.3F", PropertiesData::kindFloat},
        {L"100%% %d", PropertiesData::kindUnusable}, {L"%s", PropertiesData::kindUnusable},
        {L"%-5d", PropertiesData::kindUnusable},    {L"%x", PropertiesData::kindUnusable},
        {L"", PropertiesData::kindUnusable},        {L"%d %f", PropertiesData::kindUnusable},
        {L"%d:%d", PropertiesData::kindUnusable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PropertiesData::Item(0, L"n", L"d", c.format).kind, c.kind) << std::wstring(c.format).size();
}

// Updates run under the Polish locale, yet the expected texts use dots. Readings that no update
// touches, such as 8, stay empty.
TEST(PropertiesData, UpdatesFormatInTheCLocale)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool polish = std::setlocale(LC_ALL, "pl_PL.UTF-8") != nullptr;
    PropertiesData data;
    data.UpdateGps(50.12345f, 19.5f, 250.0f, 12.25f, 180.0f, 0, 5, 7, 9, true);
    data.UpdatePneumatics(12.5f, 20.0f, 0.125f, 101.3f);
    data.UpdatePower(12.6f, 3.5f, 1200.0f, 3.0f, 5.02f, 65535, 0);
    data.UpdateServoInputs({-1, 1500, 0, 0, 0, 0, 0, 0});
    data.UpdatePidTilt(1, 2, 3, 4, 5, 0.125f, 6);
    data.UpdatePneumaticsNoise(0.5f, 0.25f, 0.125f);
    std::setlocale(LC_ALL, saved.c_str());
    if (!polish)
        ADD_FAILURE() << "pl_PL.UTF-8 is not installed; the locale half of this test did not run";

    struct Case {
        int index;
        const wchar_t* text;
    } cases[] = {
        {0, L"50.12345°"}, {5, L"00:05:07"}, {6, L"1"},        {7, L"9"},          {14, L"12.50 m"},
        {17, L"101.3 hPa"}, {23, L"65535 1/min"}, {30, L"-1 us"}, {31, L"1500 us"}, {51, L"1.00"},
        {55, L"5.00"},     {56, L"0.125"},    {60, L"0.1250"},   {8, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextOf(data, c.index), c.text) << c.index;
}

// All three updates give 12.50 m, since 12.504 rounds to the same text, so each live listener
// hears it once. The expired listener is removed and the order of the others is kept.
TEST(PropertiesData, ListenersHearChangedTextsOnlyAndExpiredOnesAreDropped)
{
    PropertiesData data;
    PropertiesData::Item& height = *data.Find(14);
    auto first = std::make_shared<Row>();
    auto second = std::make_shared<Row>();
    auto gone = std::make_shared<Row>();
    height.listeners = {first, gone, second};
    gone.reset();

    data.UpdatePneumatics(12.5f, 0, 0, 0);
    data.UpdatePneumatics(12.5f, 1, 1, 1);
    data.UpdatePneumatics(12.504f, 1, 1, 1);
    const std::vector<std::pair<int, std::wstring>> heard = {{1, L"12.50 m"}};
    EXPECT_EQ(first->texts, heard) << "an equal text tells nobody";
    EXPECT_EQ(second->texts, heard);
    ASSERT_EQ(height.listeners.size(), 2u);
    EXPECT_EQ(height.listeners[0].lock(), first);
    EXPECT_EQ(height.listeners[1].lock(), second);
}

// AddItem ignores an index already taken (14 keeps Height) and an unknown group (11), so only item
// 61 is added. An integer set on an unusable format or on a float reading gives formatterError.
TEST(PropertiesData, AWrongKindGivesTheFormatterErrorAndBadAddsAddNothing)
{
    PropertiesData data;
    data.AddGroup(10, L"Extra", L"Extra");
    data.AddItem(L"Percent", 10, 61, L"", L"%d %%");
    data.AddItem(L"Taken", 10, 14, L"", L"%d");
    data.AddItem(L"Lost", 11, 62, L"", L"%d");
    EXPECT_EQ(data.Items().size(), 62u);
    EXPECT_EQ(data.Find(14)->name, L"Height");
    EXPECT_EQ(data.Find(62), nullptr);
    data.Find(61)->SetInt(3);
    EXPECT_EQ(TextOf(data, 61), PropertiesData::formatterError);
    data.Find(14)->SetInt(3);
    EXPECT_EQ(TextOf(data, 14), PropertiesData::formatterError) << "a float reading set with an integer";
}
