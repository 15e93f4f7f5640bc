/*
 * Checks the variable catalogue table and its lookups against a TSV fixture and against fixed
 * facts about it: unique keys, one logger word and bit per loggable entry, the free bits left in
 * each word, and how the entry constructors derive the group. Lookups go through
 * FindVariableDictionaryEntry by key and through the map from GetVariableDictionary, and both must
 * agree with the table.
 */
#include "core/VariableCatalogue.h"

#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/StringConv.h"

using logger::VariableDictionaryEntry;
using logger::VariableDictionaryTable;
using logger::VariableType;

// The whole catalogue, entry for entry, against an independent copy of it: key, path, type,
// format, logger word and bit and description, TAB-separated, one entry a line.
TEST(VariableCatalogue, TableMatchesTheCatalogueEntryForEntry)
{
    // QBRGS_FIXTURES_DIR comes from the build, so the fixture is found whatever directory the test
    // runs in.
    std::ifstream in(std::string(QBRGS_FIXTURES_DIR) + "/catalogue.tsv");
    ASSERT_TRUE(in.is_open());
    std::vector<std::vector<std::string>> expected;
    for (std::string line; std::getline(in, line);) {
        // Lines starting with '#' are comments in the fixture and are skipped, so they do not
        // count toward the expected entry count.
        if (line.starts_with("#"))
            continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        // A line with any field count other than seven stops the test and prints the line, so a
        // bad fixture row cannot shift the columns compared below.
        ASSERT_EQ(fields.size(), 7u) << line;
        expected.push_back(fields);
    }
    // The sizes must match first, because the loop indexes the table by the fixture's position and
    // would read past its end otherwise.
    ASSERT_EQ(VariableDictionaryTable.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const VariableDictionaryEntry& entry = VariableDictionaryTable[i];
        const std::vector<std::string>& e = expected[i];
        EXPECT_EQ(entry.name, e[0]) << i;
        // The path and description are wide strings, so they are converted before being compared
        // with the narrow fixture text.
        EXPECT_EQ(WStringToString(entry.path), e[1]) << i;
        EXPECT_EQ(static_cast<int>(entry.type), std::stoi(e[2])) << i;
        EXPECT_EQ(entry.format, e[3]) << i;
        EXPECT_EQ(entry.loggerWord, std::stoi(e[4])) << i;
        EXPECT_EQ(entry.loggerBit, std::stoi(e[5])) << i;
        EXPECT_EQ(WStringToString(entry.description), e[6]) << i;
    }
}

TEST(VariableCatalogue, TableHoldsUniqueKeysAndLoggerBitsWithTheKnownFreeBits)
{
    std::set<std::string> keys;
    std::set<std::pair<int, int>> wordBits;
    // Indexes 1 to 7 hold the loggable words, and index 0 stays empty.
    std::array<std::bitset<32>, 8> used; // index = loggerWord
    std::set<std::string> notLoggable;
    for (const auto& entry : VariableDictionaryTable) {
        EXPECT_TRUE(keys.insert(entry.name).second) << "duplicate key " << entry.name;
        // Either field set to notLoggable requires both to be, so an entry cannot be half
        // loggable.
        if (entry.loggerWord == logger::notLoggable || entry.loggerBit == logger::notLoggable) {
            EXPECT_EQ(entry.loggerWord, logger::notLoggable) << entry.name;
            EXPECT_EQ(entry.loggerBit, logger::notLoggable) << entry.name;
            notLoggable.insert(entry.name);
            continue;
        }
        // These are ASSERTs rather than EXPECTs because a word or bit out of range would index
        // outside used or the bitset below.
        ASSERT_GE(entry.loggerWord, 1) << entry.name;
        ASSERT_LE(entry.loggerWord, 7) << entry.name;
        ASSERT_LE(entry.loggerBit, 31) << entry.name;
        // The pair of word and bit must be unique, so no two entries write to the same logger bit.
        EXPECT_TRUE(wordBits.insert({entry.loggerWord, entry.loggerBit}).second)
            << "word/bit shared by " << entry.name;
        used[entry.loggerWord].set(entry.loggerBit);
    }

    EXPECT_EQ(notLoggable, (std::set<std::string>{"VarioTheoretical", "ModID1", "ModID2", "ModID3",
                                                  "ModID4", "ModID5", "ModID6", "ModID7"}));

    // This sets every bit in each inclusive range, so {{9, 11}} sets bits 9, 10 and 11, and an
    // empty list gives no free bits.
    const auto freeBits = [](std::initializer_list<std::pair<int, int>> ranges) {
        std::bitset<32> bits;
        for (const auto& [first, last] : ranges)
            for (int b = first; b <= last; ++b)
                bits.set(b);
        return bits;
    };
    // Inverting the bits in use gives the free bits. Words 1, 5 and 6 must be full, and word 2 may
    // have only bits 9 to 11 free.
    EXPECT_EQ(~used[1], freeBits({}));
    EXPECT_EQ(~used[2], freeBits({{9, 11}}));
    EXPECT_EQ(~used[3], freeBits({{12, 12}, {16, 19}, {24, 29}}));
    EXPECT_EQ(~used[4], freeBits({{14, 19}}));
    EXPECT_EQ(~used[5], freeBits({}));
    EXPECT_EQ(~used[6], freeBits({}));
    // Word 7 uses only bits 0 to 8, so everything from bit 9 up is free.
    EXPECT_EQ(~used[7], freeBits({{9, 31}}));
}

TEST(VariableCatalogue, EntriesCarryTheirGroupTypeFormatAndLoggerBit)
{
    struct Case {
        const char* key;
        const wchar_t* group;
        VariableType type;
        const char* format;
        int word;
        int bit;
    };
    const Case cases[] = {
        {"Local time", L"Time", VariableType::TimeOfDay, "custom", 1, 0},
        {"RoR_SP", L"PID/RollR", VariableType::Real, "%.2f", 5, 2},
        {"GSats", L"GPS", VariableType::Integer, "%.1d", 2, 5},
        {"GLong", L"GPS", VariableType::NonZeroReal, "%.5f", 2, 0},
        {"GLati", L"GPS", VariableType::NonZeroReal, "%.5f", 2, 1},
        {"BasLon", L"GPS", VariableType::NonZeroReal, "%.5f", 3, 30},
        {"BasLat", L"GPS", VariableType::NonZeroReal, "%.5f", 3, 31},
        {"EsWayX", L"AHRS", VariableType::NonZeroReal, "%.2f", 4, 20},
        {"EsSpdZ", L"AHRS", VariableType::NonZeroReal, "%.2f", 4, 25},
        {"EsAccZ", L"AHRS", VariableType::NonZeroReal, "%.2f", 4, 28},
        {"ErCode", L"System", VariableType::Integer, "%d", 1, 31},
        {"Test3Z", L"Test", VariableType::Real, "%.2f", 7, 8},
        {"AK_ZGlob", L"Alti kalman", VariableType::Real, "%.2f", 3, 11},
    };
    for (const auto& c : cases) {
        // Each lookup goes by exact key and must find its entry before the fields are compared.
        const VariableDictionaryEntry* entry = logger::FindVariableDictionaryEntry(c.key);
        ASSERT_NE(entry, nullptr) << c.key;
        EXPECT_EQ(entry->group, c.group) << c.key;
        EXPECT_EQ(entry->type, c.type) << c.key;
        EXPECT_EQ(entry->format, c.format) << c.key;
        EXPECT_EQ(entry->loggerWord, c.word) << c.key;
        EXPECT_EQ(entry->loggerBit, c.bit) << c.key;
    }
    // These pin a few entries to fixed positions in the table, so reordering the table breaks this
    // test as well as the fixture comparison.
    EXPECT_EQ(VariableDictionaryTable[0].name, "Local time");
    EXPECT_EQ(VariableDictionaryTable[1].description, L"wysokość barometryczna");
    EXPECT_EQ(VariableDictionaryTable[97].path, L"PID/RollR/SP");
    EXPECT_EQ(VariableDictionaryTable[188].name, "AK_ZGlob");
}

TEST(VariableCatalogue, LookupIsExactAndCaseSensitive)
{
    // The lookup returns the table's own element, not a copy, which is why the pointers compare
    // equal.
    EXPECT_EQ(logger::FindVariableDictionaryEntry("Alti"), &VariableDictionaryTable[1]);
    EXPECT_EQ(logger::FindVariableDictionaryEntry("alti"), nullptr);
    EXPECT_EQ(logger::FindVariableDictionaryEntry("Alti "), nullptr);
    // The empty key finds nothing.
    EXPECT_EQ(logger::FindVariableDictionaryEntry(""), nullptr);
}

TEST(VariableCatalogue, ConstructorsDeriveTheGroupFromThePath)
{
    // A default entry has type Unset, is not loggable, and has empty strings.
    const VariableDictionaryEntry empty;
    EXPECT_EQ(empty.type, VariableType::Unset);
    EXPECT_EQ(empty.loggerWord, logger::notLoggable);
    EXPECT_EQ(empty.loggerBit, logger::notLoggable);
    EXPECT_TRUE(empty.name.empty() && empty.group.empty() && empty.format.empty());

    // With no slash in the path, the whole path becomes the group. The short constructor defaults
    // the type to Real, the format to "%.2f", and the entry to not loggable.
    const VariableDictionaryEntry plain("X", L"NoSlash", L"opis");
    EXPECT_EQ(plain.group, L"NoSlash");
    EXPECT_EQ(plain.type, VariableType::Real);
    EXPECT_EQ(plain.format, "%.2f");
    EXPECT_EQ(plain.loggerWord, logger::notLoggable);

    // The group is everything before the last slash, so "A/B/C" gives "A/B", and the path is kept
    // whole.
    const VariableDictionaryEntry nested("Y", L"A/B/C", L"", VariableType::Integer, "%d", 2, 3);
    EXPECT_EQ(nested.group, L"A/B");
    EXPECT_EQ(nested.path, L"A/B/C");
}

TEST(VariableCatalogue, DictionaryMapsEveryKeyToACopyOfItsEntry)
{
    const auto& dictionary = logger::GetVariableDictionary();
    ASSERT_EQ(dictionary.size(), VariableDictionaryTable.size());
    // Two calls return the same object, so the dictionary is built once and shared.
    EXPECT_EQ(&dictionary, &logger::GetVariableDictionary());
    for (const auto& entry : VariableDictionaryTable) {
        const auto found = dictionary.find(entry.name);
        ASSERT_NE(found, dictionary.end()) << entry.name;
        // Each dictionary value must carry the same path, word and bit as the table entry it was
        // made from.
        EXPECT_EQ(found->second.path, entry.path);
        EXPECT_EQ(found->second.loggerWord, entry.loggerWord);
        EXPECT_EQ(found->second.loggerBit, entry.loggerBit);
    }
}
