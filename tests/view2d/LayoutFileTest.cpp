/*
 * Tests the layout reader and writer, which work on strings: WriteLayoutToString and
 * ReadLayoutFromString round trips, a byte-for-byte match with a written fixture, and loading of
 * fixtures from every older format version. It also covers refusal of damaged text with a message
 * naming the fault, SanitizeLoadedDesc's mending of out-of-range values, and RemoveUnavailable's
 * resolving of names to record-set indexes. Trees are built with the Leaf and Node helpers, and
 * fixtures are read from QBRGS_FIXTURES_DIR. Most failure cases take a good text and change one
 * element with find and replace, so they depend on the exact spelling the writer and fixtures use.
 */
#include "view2d/LayoutFile.h"

#include "core/RecordSet.h"
#include "tests/view2d/Printers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <fstream>
#include <sstream>

using namespace view2d;

namespace {

std::string ReadFixture(const std::string& name)
{
    // Binary mode keeps line endings byte for byte, which the exact comparison with the written
    // fixture needs. A missing file records a failure and yields an empty string, so the test goes
    // on.
    std::ifstream in(std::string(QBRGS_FIXTURES_DIR) + "/view2d/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

DrawTreeNode Leaf(const DrawDesc& d)
{
    // Only desc is set; type keeps DrawTreeNode's default.
    DrawTreeNode leaf;
    leaf.desc = d;
    return leaf;
}

DrawTreeNode Node(int type, std::list<DrawTreeNode> children = {})
{
    // The children are taken by value and moved in, so a braced list at the call site is copied
    // once.
    DrawTreeNode node;
    node.type = type;
    node.childNodes = std::move(children);
    return node;
}

// A description with every stored field away from its default.
DrawDesc Unusual()
{
    // Each value differs from the default and lies inside what SanitizeLoadedDesc keeps. Thickness
    // 64, transform size 1 << 24 and dB ends -100..10 are the exact limits it clamps to, so a
    // round trip that dropped or clamped any field would show. The non-ASCII X name also exercises
    // UTF-8 text.
    DrawDesc d;
    d.varYName = "Alt";
    d.varXName = "Prędkość";
    d.mode = ModeSegments;
    d.varYDomainMode = DomainUserDefined;
    d.yDomainUserDefined = Range<double>{-1.0 / 3.0, 1e6};
    d.xySampling = SamplingUserDefined;
    d.xyUserSampling = 0.1;
    d.xyAxisRatio = 0.0001;
    d.dataRange = DataRangeUserDefined;
    d.dataRangeUserDefined = {12.5, 99.75};
    d.spectrumYRangeDb = {-100.0, 10.0};
    d.spectrumXScale = XScaleLog;
    d.spectrumTransformMode = TransformFixedMultiple;
    d.spectrumTransformSize = 1 << 24;
    d.color = 0x00123456;
    d.thickness = 64;
    d.scale = ScaleRight;
    return d;
}

}  // namespace

TEST(LayoutFile, WritesTheShapeOlderFilesHave)
{
    // Pins the bytes: a change of the serialization headers or of element order would
    // make files that older builds of the program cannot read.
    DrawDesc d;
    d.varYName = "Alt";
    d.yDomainUserDefined = Range<double>{1.5, 2.25};
    d.xyAxisRatio = 0.1;
    // A Divide root with one leaf that has a user y domain and an axis ratio set, so both
    // optionals are written with a value.
    const Layout layout = Node(NodeDivide, {Leaf(d)});
    EXPECT_EQ(WriteLayoutToString(layout), ReadFixture("written-v8.2dt"));
}

TEST(LayoutFile, RoundTripKeepsEveryStoredField)
{
    DrawDesc plain;
    plain.varYName = "Speed";
    // All three inner node types appear, along with a leaf with every field changed, leaves with
    // defaults and a Divide node with no children. The comparison therefore covers type, child
    // order and each desc.
    const Layout layout = Node(NodeDivide, {Node(NodeJoin, {Leaf(Unusual()), Leaf(plain)}),
                                            Node(NodeJoinEqualScale, {Leaf(plain)}), Node(NodeDivide)});
    const Layout loaded = ReadLayoutFromString(WriteLayoutToString(layout));
    EXPECT_EQ(loaded, layout);
}

TEST(LayoutFile, EmptyLayoutRoundTrips)
{
    // An absent layout is written as an optional with initialized 0. Reading it back gives an
    // empty Layout, which tests false.
    const std::string text = WriteLayoutToString(Layout());
    EXPECT_NE(text.find("<initialized>0</initialized>"), std::string::npos);
    EXPECT_FALSE(ReadLayoutFromString(text));
}

TEST(LayoutFile, OlderVersionsLoadIntoDefaultsForWhatTheyLack)
{
    // Each DrawDesc holds what the matching fixture stores. Fields that version does not store are
    // left at DrawDesc's defaults, so they are exactly what the loader must fill in.
    DrawDesc v0a;
    v0a.varYName = "Alt";
    v0a.color = 255;
    v0a.thickness = 3;
    v0a.mode = ModeMin;
    v0a.scale = ScaleLeft;
    DrawDesc v0b;
    v0b.varYName = "Speed";
    v0b.color = 65280;
    v0b.thickness = 2;
    v0b.scale = ScaleRight;

    DrawDesc v1;
    v1.varYName = "Alt";
    v1.varXName = "Speed";
    v1.mode = ModeSegments;
    v1.dataRange = DataRangeUserDefined;
    v1.dataRangeUserDefined = {10.0, 20.5};
    v1.xySampling = SamplingUserDefined;
    v1.xyUserSampling = 0.5;
    v1.color = 0xFF0000;
    v1.thickness = 4;

    DrawDesc v3;
    v3.varYName = "Alt";
    v3.mode = ModeMinMax;
    v3.color = 8421504;
    v3.thickness = 2;
    v3.scale = ScaleRight;
    v3.varYDomainMode = DomainUserDefined;
    v3.yDomainUserDefined = Range<double>{-5.0, 120.0};

    DrawDesc v5;
    v5.varYName = "Acel.Z";
    v5.mode = ModeSpectrum;
    v5.dataRange = DataRangeAll;
    // The user data range is kept as the file has it even though DataRangeAll is chosen.
    v5.dataRangeUserDefined = {3.0, 4.0};
    v5.color = 65535;
    v5.scale = ScaleLeft;
    v5.spectrumXScale = XScaleLog;

    DrawDesc v7;
    v7.varYName = "Acel.Z";
    v7.mode = ModeSpectrum;
    v7.dataRange = DataRangeVisible;
    v7.color = 16776960;
    v7.thickness = 2;
    v7.scale = ScaleRight;
    v7.spectrumYRangeDb = {-60.0, -10.0};
    v7.spectrumTransformMode = TransformFixedFromTail;
    v7.spectrumTransformSize = 1024;

    DrawDesc v8;
    v8.varYName = "Alt";
    v8.varXName = "Speed";
    v8.mode = ModePoints;
    v8.dataRange = DataRangeUserDefined;
    v8.dataRangeUserDefined = {100.0, 250.0};
    v8.xySampling = SamplingXYDomain;
    v8.xyUserSampling = 0.25;
    v8.color = 4227327;
    v8.thickness = 5;
    v8.scale = ScaleLeft;
    v8.varYDomainMode = DomainUserDefined;
    v8.yDomainUserDefined = Range<double>{0.0, 500.0};
    v8.spectrumYRangeDb = {-90.0, 5.0};
    v8.spectrumXScale = XScaleLog;
    v8.spectrumTransformMode = TransformFixedMultiple;
    v8.spectrumTransformSize = 4096;
    v8.xyAxisRatio = 2.5;

    struct Case {
        const char* file;
        Layout expected;
    } const cases[] = {
        {"layout-v0.2dt", Node(NodeJoin, {Leaf(v0a), Leaf(v0b)})},
        {"layout-v1.2dt", Node(NodeDivide, {Leaf(v1)})},  // its viewRange holds a range, unused
        {"layout-v3.2dt", Node(NodeJoin, {Leaf(v3)})},    // "spectrumYScale" 7 has no effect
        {"layout-v5.2dt", Node(NodeJoin, {Leaf(v5)})},
        {"layout-v7.2dt", Node(NodeJoin, {Leaf(v7)})},
        {"layout-v8.2dt", Node(NodeJoin, {Leaf(v8)})},    // optionals without "item_version"
    };
    // ASSERT_NO_THROW ends the test at the first fixture that fails to load, so no comparison runs
    // against an empty Layout.
    for (const Case& c : cases) {
        Layout loaded;
        ASSERT_NO_THROW(loaded = ReadLayoutFromString(ReadFixture(c.file))) << c.file;
        EXPECT_EQ(loaded, c.expected) << c.file;
    }
}

TEST(LayoutFile, ByteOrderMarkIsSkipped)
{
    const Layout layout = Node(NodeDivide);
    // The UTF-8 byte order mark is put before a written layout. The reader must pass over it and
    // give the same tree.
    EXPECT_EQ(ReadLayoutFromString("\xEF\xBB\xBF" + WriteLayoutToString(layout)), layout);
}

TEST(LayoutFile, UnknownDescriptionVersionIsRefused)
{
    std::string text = ReadFixture("layout-v8.2dt");
    // The first class header with version 8 is raised to 9. The reader must refuse it with the
    // archive's own message instead of loading fields it does not know.
    const std::string version = "tracking_level=\"0\" version=\"8\"";
    text.replace(text.find(version), version.size(), "tracking_level=\"0\" version=\"9\"");
    try {
        ReadLayoutFromString(text);
        FAIL() << "version 9 loaded";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Unsupported archive version");
    }
}

TEST(LayoutFile, DamagedFilesThrow)
{
    const std::string good = WriteLayoutToString(Layout(Node(NodeDivide, {Leaf(Unusual())})));
    std::string badNumber = good;
    // Unusual() has mode ModeSegments, written as 5, so "<mode>5" exists and its digit becomes a
    // letter.
    badNumber.replace(badNumber.find("<mode>5"), 7, "<mode>x");
    std::string notANumber = good;
    // The 16 is the length of "<xyUserSampling>". The first five characters of the number become
    // "nan" and two spaces, and the remaining digits stay after them.
    notANumber.replace(notANumber.find("<xyUserSampling>") + 16, 5, "nan  ");
    // Closing tags longer than the name expected there (the archive's check of them used
    // to read past the expected name).
    std::string longerTag = good;
    longerTag.replace(longerTag.find("</mode>"), 7, "</modeAndSomeMoreLettersThanTheNameHas>");
    std::string overlongTag = good;
    overlongTag.replace(overlongTag.find("</mode>"), 7, "</" + std::string(100, 'm') + ">");
    // The cases cover empty text, non-XML text, cuts at several points (+5 keeps "</boo" of the
    // closing root tag), text after the root, a layout with no displayTree element and a bad
    // number. Each must throw some std::exception.
    const std::string cases[] = {
        notANumber,
        longerTag,
        overlongTag,
        "",
        "not xml at all",
        good.substr(0, good.size() / 2),
        good.substr(0, good.find("</boost_serialization>")),
        good.substr(0, good.find("</boost_serialization>") + 5),
        good + "trailing text",
        good.substr(0, good.find("<displayTree")),
        badNumber,
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_THROW(ReadLayoutFromString(cases[i]), std::exception) << "case " << i;
}

TEST(LayoutFile, NestingDeeperThan256IsRefused)
{
    // Wraps the node in a new Divide parent at each step, giving a chain of depth nodes.
    auto nested = [](int depth) {
        DrawTreeNode node = Node(NodeDivide);
        // Starts at 1 because the innermost node is the first level, so nested(maxLayoutDepth) has
        // exactly that many nodes and one more must be refused.
        for (int i = 1; i < depth; ++i)
            node = Node(NodeDivide, {node});
        return WriteLayoutToString(Layout(node));
    };
    EXPECT_NO_THROW(ReadLayoutFromString(nested(maxLayoutDepth)));
    EXPECT_THROW(ReadLayoutFromString(nested(maxLayoutDepth + 1)), std::exception);
}

TEST(LayoutFile, LoadedValuesAreBroughtIntoRange)
{
    // Each case starts from defaults, spoils one field and runs SanitizeLoadedDesc directly.
    // Unknown enum values go back to their first value and thickness is clamped to 1..64.
    // Reversed, infinite or NaN user ranges become unset or zero, and the axis ratio is capped at
    // 10000. dB ends are clamped to -100..10, while 20..30, wholly above the top, falls back to
    // -80..0. The transform size is clamped to 16..1 << 24 only in a fixed mode, so "unused size"
    // keeps 0.
    struct Case {
        const char* what;
        void (*spoil)(DrawDesc&);
        void (*expect)(const DrawDesc&);
    } const cases[] = {
        {"mode", [](DrawDesc& d) { d.mode = 7; }, [](const DrawDesc& d) { EXPECT_EQ(d.mode, ModeAverage); }},
        {"negative mode", [](DrawDesc& d) { d.mode = -1; }, [](const DrawDesc& d) { EXPECT_EQ(d.mode, ModeAverage); }},
        {"scale", [](DrawDesc& d) { d.scale = 3; }, [](const DrawDesc& d) { EXPECT_EQ(d.scale, ScaleNone); }},
        {"thin", [](DrawDesc& d) { d.thickness = 0; }, [](const DrawDesc& d) { EXPECT_EQ(d.thickness, 1); }},
        {"thick", [](DrawDesc& d) { d.thickness = 100000; }, [](const DrawDesc& d) { EXPECT_EQ(d.thickness, 64); }},
        {"domain mode", [](DrawDesc& d) { d.varYDomainMode = 2; },
         [](const DrawDesc& d) { EXPECT_EQ(d.varYDomainMode, DomainMinMax); }},
        {"reversed user range", [](DrawDesc& d) { d.yDomainUserDefined = Range<double>{5.0, 1.0}; },
         [](const DrawDesc& d) { EXPECT_FALSE(d.yDomainUserDefined); }},
        {"infinite user range", [](DrawDesc& d) { d.yDomainUserDefined = Range<double>{0.0, INFINITY}; },
         [](const DrawDesc& d) { EXPECT_FALSE(d.yDomainUserDefined); }},
        {"sampling", [](DrawDesc& d) { d.xySampling = 6; }, [](const DrawDesc& d) { EXPECT_EQ(d.xySampling, 0); }},
        {"sampling step", [](DrawDesc& d) { d.xyUserSampling = NAN; },
         [](const DrawDesc& d) { EXPECT_EQ(d.xyUserSampling, 0.0); }},
        {"ratio", [](DrawDesc& d) { d.xyAxisRatio = 1e9; }, [](const DrawDesc& d) { EXPECT_EQ(*d.xyAxisRatio, 10000.0); }},
        {"nan ratio", [](DrawDesc& d) { d.xyAxisRatio = NAN; }, [](const DrawDesc& d) { EXPECT_FALSE(d.xyAxisRatio); }},
        {"data range", [](DrawDesc& d) { d.dataRange = 4; }, [](const DrawDesc& d) { EXPECT_EQ(d.dataRange, 0); }},
        {"nan data range", [](DrawDesc& d) { d.dataRangeUserDefined = {NAN, 1.0}; },
         [](const DrawDesc& d) { EXPECT_EQ(d.dataRangeUserDefined, (Range<double>{0.0, 0.0})); }},
        {"dB ends", [](DrawDesc& d) { d.spectrumYRangeDb = {-1000.0, 50.0}; },
         [](const DrawDesc& d) { EXPECT_EQ(d.spectrumYRangeDb, (Range<double>{-100.0, 10.0})); }},
        {"empty dB range", [](DrawDesc& d) { d.spectrumYRangeDb = {20.0, 30.0}; },
         [](const DrawDesc& d) { EXPECT_EQ(d.spectrumYRangeDb, (Range<double>{-80.0, 0.0})); }},
        {"x scale", [](DrawDesc& d) { d.spectrumXScale = 2; }, [](const DrawDesc& d) { EXPECT_EQ(d.spectrumXScale, 0); }},
        {"transform mode", [](DrawDesc& d) { d.spectrumTransformMode = 4; },
         [](const DrawDesc& d) { EXPECT_EQ(d.spectrumTransformMode, TransformAvailableData); }},
        {"fixed size 0", [](DrawDesc& d) { d.spectrumTransformMode = TransformFixedFromHead; d.spectrumTransformSize = 0; },
         [](const DrawDesc& d) { EXPECT_EQ(d.spectrumTransformSize, 16); }},
        {"huge size", [](DrawDesc& d) { d.spectrumTransformMode = TransformFixedFromHead; d.spectrumTransformSize = 1 << 30; },
         [](const DrawDesc& d) { EXPECT_EQ(d.spectrumTransformSize, 1 << 24); }},
        {"unused size", [](DrawDesc& d) { d.spectrumTransformSize = 0; },
         [](const DrawDesc& d) { EXPECT_EQ(d.spectrumTransformSize, 0); }},
    };
    for (const Case& c : cases) {
        DrawDesc d;
        c.spoil(d);
        SanitizeLoadedDesc(d);
        // The trace is set after the call because only the checks in expect need the case name.
        SCOPED_TRACE(c.what);
        c.expect(d);
    }
}

TEST(LayoutFile, LoadingMendsValues)
{
    // Out-of-range thickness and mode go through a write and a read. The loaded desc must hold the
    // mended 1 and ModeAverage, so the reader applies the same range rules as SanitizeLoadedDesc.
    DrawDesc d;
    d.thickness = 0;
    d.mode = 12;
    d.varYIndex = 5;  // indexes are never taken from a file
    const Layout loaded = ReadLayoutFromString(WriteLayoutToString(Layout(Leaf(d))));
    ASSERT_TRUE(loaded && loaded->desc);
    EXPECT_EQ(loaded->desc->thickness, 1);
    EXPECT_EQ(loaded->desc->mode, ModeAverage);
    EXPECT_EQ(loaded->desc->varYIndex, -1);
}

TEST(LayoutFile, ColourAboveTwentyFourBitsIsMasked)
{
    std::string text = WriteLayoutToString(Layout(Leaf(DrawDesc())));
    // The 15 is the length of "<color>16777215". The white 0xFFFFFF becomes 0xFFFFFFFF, and
    // keeping its low 24 bits gives white again.
    text.replace(text.find("<color>16777215"), 15, "<color>4294967295");
    EXPECT_EQ(ReadLayoutFromString(text)->desc->color, 0x00FFFFFFu);
}

// Older writers left "nan" in a range that was never set, and a writer whose unsigned long
// has 64 bits may store a colour beyond 32: the layout loads, the range as not set, the
// colour white. Text that is no number at all is still refused.
TEST(LayoutFile, NanRangeEndsAndColoursBeyond32BitsLoad)
{
    const std::string good = ReadFixture("layout-v8.2dt");
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // The v8 fixture is a Join with one leaf, so the first child's desc is the only description.
    const auto desc = [](const Layout& layout) { return *layout->childNodes.front().desc; };
    const DrawDesc defaults;
    // The unmodified fixture's desc is the baseline for the cases that must change nothing else.
    const DrawDesc reference = desc(ReadLayoutFromString(good));
    // NaN in either end of the data range gives the default range. NaN in the y domain unsets it,
    // and NaN in the dB range gives the default dB range. A NaN view range changes nothing at all.
    // Colours of 2^32 or more, even past 64 bits, load as white, while 0xFFFFFFFF masks to white
    // and 16711680 stays 0xFF0000.
    struct Case {
        const char* from;
        const char* to;
        void (*expect)(const DrawDesc& loaded, const DrawDesc& reference, const DrawDesc& defaults);
    } const cases[] = {
        {"<start>100</start>", "<start>nan</start>",
         [](const DrawDesc& d, const DrawDesc&, const DrawDesc& defaults) {
             EXPECT_EQ(d.dataRangeUserDefined, defaults.dataRangeUserDefined);
         }},
        {"<stop>250</stop>", "<stop>-nan</stop>",
         [](const DrawDesc& d, const DrawDesc&, const DrawDesc& defaults) {
             EXPECT_EQ(d.dataRangeUserDefined, defaults.dataRangeUserDefined);
         }},
        {"<start>0</start><stop>500</stop>", "<start>NaN</start><stop>500</stop>",
         [](const DrawDesc& d, const DrawDesc&, const DrawDesc&) { EXPECT_FALSE(d.yDomainUserDefined); }},
        {"<start>-90</start><stop>5</stop>", "<start>-90</start><stop>nan</stop>",
         [](const DrawDesc& d, const DrawDesc&, const DrawDesc& defaults) {
             EXPECT_EQ(d.spectrumYRangeDb, defaults.spectrumYRangeDb);
         }},
        {"<viewRange><initialized>0</initialized></viewRange>\n      </item>",
         "<viewRange><initialized>1</initialized><value><start>nan</start>"
         "<stop>nan</stop></value></viewRange>\n      </item>",
         [](const DrawDesc& d, const DrawDesc& reference, const DrawDesc&) { EXPECT_EQ(d, reference); }},
        {"<color>4227327</color>", "<color>4294967296</color>",
         [](const DrawDesc& d, const DrawDesc&, const DrawDesc&) { EXPECT_EQ(d.color, 0x00FFFFFFu); }},
        {"<color>4227327</color>", "<color>18446744073709551615</color>",
         [](const DrawDesc& d, const DrawDesc&, const DrawDesc&) { EXPECT_EQ(d.color, 0x00FFFFFFu); }},
        {"<color>4227327</color>", "<color>1180591620717411303424</color>",
         [](const DrawDesc& d, const DrawDesc&, const DrawDesc&) { EXPECT_EQ(d.color, 0x00FFFFFFu); }},
        {"<color>4227327</color>", "<color>4294967295</color>",
         [](const DrawDesc& d, const DrawDesc&, const DrawDesc&) { EXPECT_EQ(d.color, 0x00FFFFFFu); }},
        {"<color>4227327</color>", "<color>16711680</color>",
         [](const DrawDesc& d, const DrawDesc&, const DrawDesc&) { EXPECT_EQ(d.color, 0x00FF0000u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        const Layout loaded = ReadLayoutFromString(replaced(c.from, c.to));
        ASSERT_TRUE(loaded);
        c.expect(desc(loaded), reference, defaults);
    }
    // Everything else of the description is as the file has it.
    DrawDesc unset = desc(ReadLayoutFromString(replaced("<start>100</start>", "<start>nan</start>")));
    // Copying back the one field the NaN reset makes the whole desc comparable with the reference.
    unset.dataRangeUserDefined = reference.dataRangeUserDefined;
    EXPECT_EQ(unset, reference);

    // Only "nan" is accepted in place of a number: letters or an empty range end still throw, as
    // do letters, a minus sign or nothing in a colour.
    for (const char* refused : {"<start>abc</start>", "<start></start>"})
        EXPECT_THROW(ReadLayoutFromString(replaced("<start>100</start>", refused)), std::exception) << refused;
    for (const char* refused : {"<color>red</color>", "<color>-1</color>", "<color></color>"})
        EXPECT_THROW(ReadLayoutFromString(replaced("<color>4227327</color>", refused)), std::exception) << refused;
}

// A message about a file the loader refuses names what is wrong with it; the archive's own
// text for a failed read carries whatever system error came last.
TEST(LayoutFile, RefusedFilesSayWhatIsWrongWithThem)
{
    const std::string good = ReadFixture("layout-v8.2dt");
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        return text.replace(text.find(from), from.size(), to);
    };
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "The file is empty"},
        {" \r\n", "The file is empty"},
        {"not xml at all", "The file is not a layout file"},
        {"<html><body>a page</body></html>", "The file is not a layout file"},
        {replaced("serialization::archive", "serialization::other"), "The file is not a layout file"},
        {good.substr(0, good.size() / 2), "The file ends before the layout does: it is cut short"},
        {good.substr(0, good.find("</displayTree>")), "The file ends before the layout does: it is cut short"},
        {good.substr(0, good.find("</boost_serialization>") + 5), "The file ends before the layout does: it is cut short"},
        {"<?xml version=\"1.0\"?>\n<boost_serialization", "The file ends before the layout does: it is cut short"},
        {replaced("<mode>4</mode>", "<mode>x</mode>"), "Line 19: \"x\" is not a number"},
        {replaced("<mode>4</mode>", "<mode></mode>"), "Line 19: a number is missing"},
        {replaced("<start>100</start>", "<start>1O0</start>"), "Line 21: \"1O0\" is not a number"},
        {replaced("<color>4227327</color>", "<color>blue</color>"), "Line 24: \"blue\" is not a colour"},
        // Cut short before a letter the cut would split.
        {replaced("<color>4227327</color>", "<color>" + std::string(39, 'x') + "żółw</color>"),
         "Line 24: \"" + std::string(39, 'x') + "...\" is not a colour"},
        {replaced("<mode>4</mode>", "<mode>4</mdoe>"), "Line 19: XML start/end tag mismatch - mode"},
        {good + "<more/>", "Line 48: text after the end of the layout"},
    };
    for (const auto& c : cases) {
        // A stale system error is set before each read. None of the expected messages includes
        // system error text, so any that leaked in would fail the comparison.
        errno = ENOENT;  // what the archive used to report
        try {
            ReadLayoutFromString(c.text);
            ADD_FAILURE() << "loaded: " << c.message;
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

class RemoveUnavailableTest : public ::testing::Test {
protected:
    // Alt and Speed are added to an empty record set, and their indexes are kept to compare with
    // what RemoveUnavailable resolves.
    RemoveUnavailableTest()
    {
        alt = recordSet.AddVariable("Alt", false);
        speed = recordSet.AddVariable("Speed", false);
    }
    static DrawDesc Named(const char* y, const char* x = "")
    {
        // Only the names are set and both indexes stay -1, so any index seen later was filled in
        // by RemoveUnavailable.
        DrawDesc d;
        d.varYName = y;
        d.varXName = x;
        return d;
    }
    logger::RecordSet recordSet;
    int alt = -1;
    int speed = -1;
};

TEST_F(RemoveUnavailableTest, KnownVariablesAreResolvedAndUnknownLeavesGo)
{
    DrawTreeNode noDesc;
    Layout layout = Node(NodeDivide, {Leaf(Named("Alt")), Leaf(Named("Gone")), Node(NodeJoin, {Leaf(Named("Gone"))}),
                                      Leaf(Named("Alt", "Speed")), Leaf(Named("Alt", "NoX")),
                                      Leaf(Named("NoY", "NoX")), Node(9, {Leaf(Named("Alt"))}), noDesc,
                                      Leaf(Named(""))});
    const std::vector<std::string> names = RemoveUnavailable(layout, recordSet);

    // Of the nine children, four stay: the Alt leaf, the emptied Join, the Alt/Speed leaf and the
    // leaf with an empty name. The type 9 node and the node without a desc are dropped with no
    // name reported. Each removed leaf reports one name, its Y name first when both are unknown,
    // so "Gone" appears twice and NoX is not reported for the NoY leaf.
    EXPECT_EQ(names, (std::vector<std::string>{"Gone", "Gone", "NoX", "NoY"}));
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->childNodes.size(), 4u);
    auto child = layout->childNodes.begin();
    EXPECT_EQ(child->desc->varYIndex, alt);
    ++child;
    EXPECT_EQ(child->type, NodeJoin);  // kept without children
    EXPECT_TRUE(child->childNodes.empty());
    ++child;
    EXPECT_EQ(child->desc->varYIndex, alt);
    EXPECT_EQ(child->desc->varXIndex, speed);
    ++child;
    EXPECT_EQ(child->desc->varYIndex, -1);  // an empty name keeps "no variable"
}

TEST_F(RemoveUnavailableTest, RootLeafWithUnknownVariableEmptiesTheLayout)
{
    // When the root itself is removed, the layout becomes empty rather than a node without a desc.
    Layout layout = Leaf(Named("Gone"));
    EXPECT_EQ(RemoveUnavailable(layout, recordSet), std::vector<std::string>{"Gone"});
    EXPECT_FALSE(layout);
}

TEST(LayoutFile, NumbersIgnoreTheUsersLocale)
{
    // Qt sets the user's locale; a Polish one writes decimal commas through printf.
    ASSERT_NE(std::setlocale(LC_ALL, "pl_PL.UTF-8"), nullptr) << "the pl_PL.UTF-8 locale must be generated";
    DrawDesc d;
    d.xyUserSampling = 1.5;
    d.dataRangeUserDefined = {0.25, 1.5};
    const Layout layout = Leaf(d);
    const std::string text = WriteLayoutToString(layout);
    const Layout loaded = ReadLayoutFromString(text);
    // The locale is reset right after the write and read, so only those two run under the Polish
    // locale. The number must still be written with a point, in exponent form with 17 digits after
    // it.
    std::setlocale(LC_ALL, "C");
    EXPECT_NE(text.find("<xyUserSampling>1.50000000000000000e+00</xyUserSampling>"), std::string::npos);
    EXPECT_EQ(loaded, layout);
}

// A Windows-1250 log gives the record set its names in UTF-8; a layout saved beside it holds
// them in Windows-1250 and finds them all the same.
TEST(LayoutFile, Windows1250NamesFindTheRecordSetsVariables)
{
    // The record set is given single-byte names, and GetVariableIndex still finds one by its UTF-8
    // spelling. The layout keeps the same byte names through a write and read. RemoveUnavailable
    // must then resolve them, rewrite varYName and varXName in UTF-8, and report the unmatched
    // name in UTF-8 as well.
    logger::RecordSet recordSet;
    const int speed = recordSet.AddVariable("Pr\xEA" "dko\x9C\xE6", true);
    const int height = recordSet.AddVariable("Wysoko\x9C\xE6", true);
    ASSERT_EQ(recordSet.GetVariableIndex("Prędkość"), speed);
    DrawDesc xy;
    xy.mode = ModePoints;
    xy.varYName = "Wysoko\x9C\xE6";
    xy.varXName = "Pr\xEA" "dko\x9C\xE6";
    DrawDesc missing;
    missing.varYName = "\xAF\xF3\xB3w";
    Layout layout = ReadLayoutFromString(WriteLayoutToString(Layout(Node(NodeDivide, {Leaf(xy), Leaf(missing)}))));
    EXPECT_EQ(RemoveUnavailable(layout, recordSet), std::vector<std::string>{"Żółw"});
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->childNodes.size(), 1u);
    const DrawDesc& loaded = *layout->childNodes.front().desc;
    EXPECT_EQ(loaded.varYIndex, height);
    EXPECT_EQ(loaded.varXIndex, speed);
    EXPECT_EQ(loaded.varYName, "Wysokość");
    EXPECT_EQ(loaded.varXName, "Prędkość");
}
