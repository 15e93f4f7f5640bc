#include "view2d/LayoutFile.h"

#include "core/CLocale.h"
#include "core/RecordSet.h"
#include "core/StringConv.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/xml_archive_exception.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/version.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>
#include <stdexcept>

namespace {

// Boost 1.74's xml_iarchive checks a closing tag against the name it expects by reading
// the expected name as far as the file's tag is long: a longer tag in a damaged file reads
// past the end of the name. So every name handed to the archive lives in a zero-filled
// buffer longer than any closing tag a file may have (longer tags are refused before the
// archive sees them), and the lists are serialised here rather than by Boost's list.hpp,
// whose names are plain literals.
constexpr std::size_t maxTagLength = 64;

const char* Tag(const char* name)
{
    static std::mutex mutex;
    static std::map<std::string, std::array<char, maxTagLength + 1>, std::less<>> names;
    const std::lock_guard lock(mutex);
    auto [entry, inserted] = names.try_emplace(name);
    if (inserted) {
        entry->second.fill('\0');
        entry->first.copy(entry->second.data(), maxTagLength);
    }
    return entry->second.data();
}

bool HasOverlongClosingTag(const std::string& text)
{
    for (std::size_t at = text.find("</"); at != std::string::npos; at = text.find("</", at + 2)) {
        const std::size_t end = text.find_first_of("> \t\r\n", at + 2);
        const std::size_t length = (end == std::string::npos ? text.size() : end) - (at + 2);
        if (length > maxTagLength)
            return true;
    }
    return false;
}

constexpr std::string_view space = " \t\r\n";
constexpr std::string_view archiveClosing = "</boost_serialization>";

std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return text.substr(text.size());  // empty but not null: the number parsers copy from it
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Only white space around the archive's closing tag.
bool IsArchiveEnd(std::string_view rest)
{
    return Trimmed(rest) == archiveClosing;
}

// A value of the file as a message shows it: quoted, cut when long (never inside a UTF-8
// character), in UTF-8.
std::string Quoted(std::string_view text)
{
    constexpr std::size_t longest = 40;
    text = Trimmed(text);
    std::size_t cut = std::min(text.size(), longest);
    while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return "\"" + NarrowToUtf8(text.substr(0, cut)) + (cut < text.size() ? "...\"" : "\"");
}

// A value the file holds that this program cannot read; the loader adds where it stands.
class BadValue : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace

// boost/serialization/optional.hpp is deliberately not included: its current form (class
// version 1) writes no "item_version", while the files in circulation have the older
// form (version 0) with it. We write the older form and read both.
namespace boost::serialization {

template <class Archive, class T>
void save(Archive& ar, const boost::optional<T>& value, const unsigned int)
{
    const bool initialized = value.is_initialized();
    ar << make_nvp(Tag("initialized"), initialized);
    if (initialized) {
        const item_version_type itemVersion(version<T>::value);
        ar << make_nvp(Tag("item_version"), itemVersion);
        ar << make_nvp(Tag("value"), *value);
    }
}

template <class Archive, class T>
void load(Archive& ar, boost::optional<T>& value, const unsigned int fileVersion)
{
    bool initialized = false;
    ar >> make_nvp(Tag("initialized"), initialized);
    if (!initialized) {
        value.reset();
        return;
    }
    if (fileVersion == 0 && library_version_type(3) < ar.get_library_version()) {
        item_version_type itemVersion(0);
        ar >> make_nvp(Tag("item_version"), itemVersion);
    }
    value = T();
    ar >> make_nvp(Tag("value"), *value);
}

template <class Archive, class T>
void serialize(Archive& ar, boost::optional<T>& value, const unsigned int fileVersion)
{
    split_free(ar, value, fileVersion);
}

template <class Archive, class T>
void save(Archive& ar, const std::list<T>& items, const unsigned int)
{
    const collection_size_type count(items.size());
    const item_version_type itemVersion(version<T>::value);
    ar << make_nvp(Tag("count"), count);
    ar << make_nvp(Tag("item_version"), itemVersion);
    for (const T& item : items)
        ar << make_nvp(Tag("item"), item);
}

template <class Archive, class T>
void load(Archive& ar, std::list<T>& items, const unsigned int)
{
    items.clear();
    collection_size_type count(0);
    ar >> make_nvp(Tag("count"), count);
    if (library_version_type(3) < ar.get_library_version()) {
        item_version_type itemVersion(0);
        ar >> make_nvp(Tag("item_version"), itemVersion);
    }
    // Items are read one by one: a damaged count runs out of input, it allocates nothing.
    for (std::size_t i = 0; i < count; ++i) {
        items.emplace_back();
        ar >> make_nvp(Tag("item"), items.back());
    }
}

template <class Archive, class T>
void serialize(Archive& ar, std::list<T>& items, const unsigned int fileVersion)
{
    split_free(ar, items, fileVersion);
}

// Older writers stored the end of a range that was never set as "nan", which the archive's
// own number reading refuses. Range ends are read as C reads numbers, so such an end
// loads as NaN and the range as not set (SanitizeLoadedDesc).
template <class Archive>
double LoadRangeEnd(Archive& ar, const char* name)
{
    std::string text;
    ar >> make_nvp(Tag(name), text);
    const std::optional<double> value = clocale::ParseDouble(Trimmed(text));
    if (!value)
        throw BadValue(Quoted(text) + " is not a number");
    return *value;
}

template <class Archive>
void save(Archive& ar, const Range<double>& range, const unsigned int)
{
    ar << make_nvp(Tag("start"), range.start);
    ar << make_nvp(Tag("stop"), range.stop);
}

template <class Archive>
void load(Archive& ar, Range<double>& range, const unsigned int)
{
    range.start = LoadRangeEnd(ar, "start");
    range.stop = LoadRangeEnd(ar, "stop");
}

template <class Archive>
void serialize(Archive& ar, Range<double>& range, const unsigned int fileVersion)
{
    split_free(ar, range, fileVersion);
}

// The colour is written as an unsigned long, which is 64 bits wide for some writers; a
// value of 2^32 or more is no colour at all and loads as white.
template <class Archive>
std::uint32_t LoadColour(Archive& ar)
{
    std::string text;
    ar >> make_nvp(Tag("color"), text);
    const std::string_view digits = Trimmed(text);
    if (const auto value = clocale::ParseDecimal<std::uint32_t>(digits))
        return *value;
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos)
        return 0x00FFFFFFu;  // white
    throw BadValue(Quoted(text) + " is not a colour");
}

template <class Archive>
void save(Archive& ar, const view2d::DrawDesc& d, const unsigned int)
{
    ar << make_nvp(Tag("varYName"), d.varYName);
    ar << make_nvp(Tag("varXName"), d.varXName);
    ar << make_nvp(Tag("mode"), d.mode);
    ar << make_nvp(Tag("dataRange"), d.dataRange);
    ar << make_nvp(Tag("dataRangeUserDefined"), d.dataRangeUserDefined);
    ar << make_nvp(Tag("xySampling"), d.xySampling);
    ar << make_nvp(Tag("xyUserSampling"), d.xyUserSampling);
    ar << make_nvp(Tag("color"), d.color);
    ar << make_nvp(Tag("thickness"), d.thickness);
    ar << make_nvp(Tag("scale"), d.scale);
    ar << make_nvp(Tag("varYDomainMode"), d.varYDomainMode);
    ar << make_nvp(Tag("yDomainUserDefined"), d.yDomainUserDefined);
    ar << make_nvp(Tag("spectrumYRangeDb"), d.spectrumYRangeDb);
    ar << make_nvp(Tag("spectrumXScale"), d.spectrumXScale);
    ar << make_nvp(Tag("spectrumTransformMode"), d.spectrumTransformMode);
    ar << make_nvp(Tag("spectrumTransformSize"), d.spectrumTransformSize);
    ar << make_nvp(Tag("xyAxisRatio"), d.xyAxisRatio);
}

template <class Archive>
void load(Archive& ar, view2d::DrawDesc& d, const unsigned int fileVersion)
{
    d = view2d::DrawDesc();
    if (fileVersion > 8)
        throw std::runtime_error("Unsupported archive version");
    if (fileVersion == 0) {
        ar >> make_nvp(Tag("variableName"), d.varYName);
        d.color = LoadColour(ar);
        ar >> make_nvp(Tag("lineWidth"), d.thickness);
        ar >> make_nvp(Tag("mode"), d.mode);
        ar >> make_nvp(Tag("scale"), d.scale);
        d.varXName.clear();
        d.varXIndex = -1;
        return;
    }
    ar >> make_nvp(Tag("varYName"), d.varYName);
    ar >> make_nvp(Tag("varXName"), d.varXName);
    ar >> make_nvp(Tag("mode"), d.mode);
    if (fileVersion < 5) {
        ar >> make_nvp(Tag("xyDrawRange"), d.dataRange);
        ar >> make_nvp(Tag("xyUserDrawRange"), d.dataRangeUserDefined);
    } else {
        ar >> make_nvp(Tag("dataRange"), d.dataRange);
        ar >> make_nvp(Tag("dataRangeUserDefined"), d.dataRangeUserDefined);
    }
    ar >> make_nvp(Tag("xySampling"), d.xySampling);
    ar >> make_nvp(Tag("xyUserSampling"), d.xyUserSampling);
    d.color = LoadColour(ar);
    ar >> make_nvp(Tag("thickness"), d.thickness);
    ar >> make_nvp(Tag("scale"), d.scale);
    if (fileVersion == 8) {
        ar >> make_nvp(Tag("varYDomainMode"), d.varYDomainMode);
        ar >> make_nvp(Tag("yDomainUserDefined"), d.yDomainUserDefined);
        ar >> make_nvp(Tag("spectrumYRangeDb"), d.spectrumYRangeDb);
        ar >> make_nvp(Tag("spectrumXScale"), d.spectrumXScale);
        ar >> make_nvp(Tag("spectrumTransformMode"), d.spectrumTransformMode);
        ar >> make_nvp(Tag("spectrumTransformSize"), d.spectrumTransformSize);
        ar >> make_nvp(Tag("xyAxisRatio"), d.xyAxisRatio);
        return;
    }
    if (fileVersion < 2)
        return;
    ar >> make_nvp(Tag("varYDomainMode"), d.varYDomainMode);
    ar >> make_nvp(Tag("yDomainUserDefined"), d.yDomainUserDefined);
    if (fileVersion < 3)
        return;
    if (fileVersion < 7) {
        int spectrumYScale = 0;  // an old setting nothing reads any more
        ar >> make_nvp(Tag("spectrumYScale"), spectrumYScale);
    } else {
        ar >> make_nvp(Tag("spectrumYRangeDb"), d.spectrumYRangeDb);
    }
    if (fileVersion < 4)
        return;
    ar >> make_nvp(Tag("spectrumXScale"), d.spectrumXScale);
    if (fileVersion < 6)
        return;
    ar >> make_nvp(Tag("spectrumTransformMode"), d.spectrumTransformMode);
    ar >> make_nvp(Tag("spectrumTransformSize"), d.spectrumTransformSize);
}

template <class Archive>
void serialize(Archive& ar, view2d::DrawDesc& d, const unsigned int fileVersion)
{
    split_free(ar, d, fileVersion);
}

}  // namespace boost::serialization

BOOST_CLASS_VERSION(view2d::DrawDesc, 8)

namespace boost::serialization {

namespace {
// Nesting of the node being read; the archive recurses once per level, so a hostile file
// could otherwise exhaust the stack.
thread_local int loadDepth = 0;

struct DepthGuard {
    DepthGuard()
    {
        if (++loadDepth > view2d::maxLayoutDepth) {
            --loadDepth;
            throw std::runtime_error("Layout is nested too deeply");
        }
    }
    ~DepthGuard() { --loadDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};
}  // namespace

template <class Archive>
void save(Archive& ar, const view2d::DrawTreeNode& node, const unsigned int)
{
    // Never used by this program, kept so that the file keeps its shape.
    const boost::optional<Range<double>> viewRange;
    ar << make_nvp(Tag("type"), node.type);
    ar << make_nvp(Tag("childNodes"), node.childNodes);
    ar << make_nvp(Tag("desc"), node.desc);
    ar << make_nvp(Tag("viewRange"), viewRange);
}

template <class Archive>
void load(Archive& ar, view2d::DrawTreeNode& node, const unsigned int)
{
    DepthGuard guard;
    boost::optional<Range<double>> viewRange;
    ar >> make_nvp(Tag("type"), node.type);
    ar >> make_nvp(Tag("childNodes"), node.childNodes);
    ar >> make_nvp(Tag("desc"), node.desc);
    ar >> make_nvp(Tag("viewRange"), viewRange);
}

template <class Archive>
void serialize(Archive& ar, view2d::DrawTreeNode& node, const unsigned int fileVersion)
{
    split_free(ar, node, fileVersion);
}

}  // namespace boost::serialization

namespace view2d {

void WriteLayout(std::ostream& out, const Layout& layout)
{
    {
        boost::archive::xml_oarchive archive(out);
        archive << boost::serialization::make_nvp(Tag("displayTree"), layout);
    }
    if (!out)
        throw std::runtime_error("Write error");
}

std::string WriteLayoutToString(const Layout& layout)
{
    std::ostringstream out;
    WriteLayout(out, layout);
    return out.str();
}

namespace {

template <typename T>
T OneOf(T value, T low, T high, T otherwise)
{
    return value >= low && value <= high ? value : otherwise;
}

bool IsFinite(const Range<double>& range)
{
    return std::isfinite(range.start) && std::isfinite(range.stop);
}

void SanitizeNode(DrawTreeNode& node)
{
    if (node.desc)
        SanitizeLoadedDesc(*node.desc);
    for (DrawTreeNode& child : node.childNodes)
        SanitizeNode(child);
}

bool KeepAvailable(DrawTreeNode& node, const logger::RecordSet& recordSet, std::vector<std::string>& names)
{
    if (node.type == NodeLeaf) {
        if (!node.desc)
            return false;
        DrawDesc& d = *node.desc;
        node.childNodes.clear();
        if (!d.varYName.empty()) {
            d.varYIndex = recordSet.GetVariableIndex(d.varYName);
            if (d.varYIndex == -1) {
                names.push_back(d.varYName);
                return false;
            }
        }
        if (!d.varXName.empty()) {
            d.varXIndex = recordSet.GetVariableIndex(d.varXName);
            if (d.varXIndex == -1) {
                names.push_back(d.varXName);
                return false;
            }
        }
        return true;
    }
    if (!IsInternalNodeType(node.type))
        return false;
    for (auto child = node.childNodes.begin(); child != node.childNodes.end();) {
        if (KeepAvailable(*child, recordSet, names))
            ++child;
        else
            child = node.childNodes.erase(child);
    }
    return true;
}

}  // namespace

void SanitizeLoadedDesc(DrawDesc& d)
{
    d.varYIndex = -1;
    d.varXIndex = -1;
    // The record set holds names in UTF-8, those of a Windows-1250 log converted as the log
    // reader converts them; a layout written beside such a log holds them in Windows-1250.
    d.varYName = NarrowToUtf8(d.varYName);
    d.varXName = NarrowToUtf8(d.varXName);
    const DrawDesc defaults;
    d.mode = OneOf<int>(d.mode, ModeAverage, ModeSpectrum, defaults.mode);
    d.varYDomainMode = OneOf<int>(d.varYDomainMode, DomainMinMax, DomainUserDefined, defaults.varYDomainMode);
    if (d.yDomainUserDefined && !(IsFinite(*d.yDomainUserDefined) && d.yDomainUserDefined->start < d.yDomainUserDefined->stop))
        d.yDomainUserDefined.reset();
    d.xySampling = OneOf<int>(d.xySampling, SamplingNone, SamplingUserDefined, defaults.xySampling);
    if (!(std::isfinite(d.xyUserSampling) && d.xyUserSampling >= 0.0))
        d.xyUserSampling = defaults.xyUserSampling;
    if (d.xyAxisRatio) {
        if (std::isfinite(*d.xyAxisRatio))
            d.xyAxisRatio = std::clamp(*d.xyAxisRatio, 0.0001, 10000.0);
        else
            d.xyAxisRatio.reset();
    }
    d.dataRange = OneOf<int>(d.dataRange, DataRangeNone, DataRangeUserDefined, defaults.dataRange);
    if (!IsFinite(d.dataRangeUserDefined))
        d.dataRangeUserDefined = defaults.dataRangeUserDefined;
    if (IsFinite(d.spectrumYRangeDb)) {
        d.spectrumYRangeDb.start = std::clamp(d.spectrumYRangeDb.start, -100.0, 10.0);
        d.spectrumYRangeDb.stop = std::clamp(d.spectrumYRangeDb.stop, -100.0, 10.0);
    }
    if (!(IsFinite(d.spectrumYRangeDb) && d.spectrumYRangeDb.start < d.spectrumYRangeDb.stop))
        d.spectrumYRangeDb = defaults.spectrumYRangeDb;
    d.spectrumXScale = OneOf<int>(d.spectrumXScale, XScaleLinear, XScaleLog, defaults.spectrumXScale);
    d.spectrumTransformMode =
        OneOf<int>(d.spectrumTransformMode, TransformAvailableData, TransformFixedMultiple, defaults.spectrumTransformMode);
    // 0 is what the editor stores while the size is unused ("Available data").
    const int lowestSize = d.spectrumTransformMode == TransformAvailableData ? 0 : minTransformSize;
    d.spectrumTransformSize = std::clamp(d.spectrumTransformSize, lowestSize, maxTransformSize);
    d.color &= 0x00FFFFFFu;
    d.thickness = std::clamp(d.thickness, minThickness, maxThickness);
    d.scale = OneOf<int>(d.scale, ScaleNone, ScaleRight, defaults.scale);
}

namespace {

constexpr const char* cutShort = "The file ends before the layout does: it is cut short";

// Where the archive stopped reading, for a message.
std::size_t StoppedAt(std::istream& in, const std::string& text)
{
    in.clear();
    const std::streamoff position = in.tellg();
    return position < 0 ? text.size() : std::min(std::size_t(position), text.size());
}

std::string LineOf(const std::string& text, std::size_t position)
{
    const auto lines = std::count(text.begin(), text.begin() + std::ptrdiff_t(position), '\n');
    return "Line " + std::to_string(lines + 1) + ": ";
}

// What is wrong with a file the archive could not read. The archive's own text for a stream
// failure carries the last system error, which tells nothing about the file.
std::string Explain(const boost::archive::archive_exception& e, std::istream& in, const std::string& text, bool headerRead)
{
    using boost::archive::archive_exception;
    const bool atEnd = in.eof();
    const std::size_t position = StoppedAt(in, text);
    if ((!headerRead && text.find("<boost_serialization") == std::string::npos) || e.code == archive_exception::invalid_signature)
        return "The file is not a layout file";
    if (atEnd)
        return cutShort;
    if (e.code == archive_exception::input_stream_error) {
        const std::size_t end = text.find('<', position);
        const std::string_view value = Trimmed(std::string_view(text).substr(position, end - position));
        return LineOf(text, position) + (value.empty() ? "a number is missing" : Quoted(value) + " is not a number");
    }
    return LineOf(text, position) + e.what();
}

}  // namespace

Layout ReadLayoutFromString(std::string text)
{
    static const std::string bom = "\xEF\xBB\xBF";
    if (text.compare(0, bom.size(), bom) == 0)
        text.erase(0, bom.size());
    if (Trimmed(text).empty())
        throw std::runtime_error("The file is empty");
    if (HasOverlongClosingTag(text))
        throw std::runtime_error("Unexpected element name");
    std::istringstream in(text);
    Layout layout;
    bool headerRead = false;
    try {
        boost::archive::xml_iarchive archive(in);
        headerRead = true;
        archive >> boost::serialization::make_nvp(Tag("displayTree"), layout);
        // The archive's destructor reads the closing tag and, should the input end before
        // it, throws from the destructor, which ends the program. So the end is checked
        // here, while an exception still unwinds past the archive safely.
        const std::size_t position = StoppedAt(in, text);
        const std::string_view rest = std::string_view(text).substr(position);
        if (!IsArchiveEnd(rest))
            throw std::runtime_error(archiveClosing.starts_with(Trimmed(rest))
                                         ? std::string(cutShort)
                                         : LineOf(text, position) + "text after the end of the layout");
    } catch (const BadValue& e) {
        throw std::runtime_error(LineOf(text, StoppedAt(in, text)) + e.what());
    } catch (const boost::archive::archive_exception& e) {
        throw std::runtime_error(Explain(e, in, text, headerRead));
    }
    if (layout)
        SanitizeNode(*layout);
    return layout;
}

std::vector<std::string> RemoveUnavailable(Layout& layout, const logger::RecordSet& recordSet)
{
    std::vector<std::string> names;
    if (layout && !KeepAvailable(*layout, recordSet, names))
        layout.reset();
    return names;
}

}  // namespace view2d
