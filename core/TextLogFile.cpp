// Reading and writing the text log file (".log"): a header line of variable names, an
// optional units line and one line of values per record, fields separated by TAB.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale>
#include <exception>
#include <memory>
#include <memory_resource>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/ArchiveException.h"
#include "core/AtomicFileWriter.h"
#include "core/EventsLog.h"
#include "core/LineParser.h"
#include "core/LineWriter.h"
#include "core/RecordArena.h"
#include "core/RecordSet.h"
#include "core/StringConv.h"
#include "core/Tokenizer.h"
#include "core/Units.h"

namespace logger {

namespace {

constexpr std::size_t maxLineLength = LineWriter::maxLineLength;
constexpr std::size_t ioBufferSize = 1 << 20;
// The lines of one read buffer are parsed together, on several threads for a large log.
constexpr std::size_t readBufferSize = 8 << 20;
constexpr std::size_t linesPerThread = 1024;
// A buffer of short lines is parsed in parts, so that the memory kept per line stays small
// beside the buffer (a buffer of empty lines holds millions).
constexpr std::size_t linesPerBatch = 65536;
constexpr unsigned maxThreads = 8;
// The first lines of each kind of problem are reported one by one, the rest by their count,
// so that a file of bad lines costs no more than its good ones.
constexpr int reportedLinesPerProblem = 100;

double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Message texts with numbers in the default stream formatting of the C locale.
class Message {
public:
    Message() { stream_.imbue(std::locale::classic()); }

    template <typename T>
    Message& operator<<(const T& value)
    {
        stream_ << value;
        return *this;
    }

    operator std::wstring() const { return stream_.str(); }

private:
    std::wostringstream stream_;
};

// Lines of a file read in large blocks, into two buffers in turn: the lines of one buffer
// stay in place while the next buffer is filled, so that they can be parsed meanwhile. A line
// ends at LF, CR, CR LF or LF CR; the last line may lack its line end. Lines longer than
// maxLineLength are a read error.
class LineReader {
public:
    // more: the next line is not in the buffer yet (only when reading was not allowed).
    enum class Status { line, end, error, more };

    // The buffers are mapped for the reader alone, so that they go back to the system with
    // the reader instead of staying in the heap beside a large log.
    explicit LineReader(std::FILE* file) : file_(file)
    {
        for (char*& buffer : buffers_)
            buffer = static_cast<char*>(bufferMemory_.allocate(readBufferSize + 1));
    }

    // The next line, without its line end, as [begin, end) with *end == '\0'. With mayRead
    // false nothing is read. A read moves to the other buffer when lines of this one were
    // returned, so those stay valid until a later read moves back to their buffer.
    Status Next(char*& begin, char*& end, bool mayRead = true)
    {
        while (true) {
            char* const first = buffers_[current_] + position_;
            const std::size_t available = size_ - position_;
            const std::size_t window = std::min(available, maxLineLength + 1);
            char* lineEnd = static_cast<char*>(std::memchr(first, '\n', window));
            const std::size_t crWindow = lineEnd ? lineEnd - first : window;
            if (char* cr = static_cast<char*>(std::memchr(first, '\r', crWindow)))
                lineEnd = cr;
            if (lineEnd == nullptr) {
                if (available > maxLineLength)
                    return Status::error;
                if (atEnd_) {
                    if (available == 0)
                        return Status::end;
                    lineEnd = first + available;
                } else if (!mayRead) {
                    return Status::more;
                } else if (!Fill()) {
                    return Status::error;
                } else {
                    continue;
                }
            } else if (static_cast<std::size_t>(lineEnd - first) > maxLineLength) {
                return Status::error;
            }
            std::size_t consumed = lineEnd - first;
            if (consumed < available) {
                // Look at the character after the line end, reading on when it is not here yet.
                if (consumed + 1 == available && !atEnd_) {
                    if (!mayRead)
                        return Status::more;
                    if (!Fill())
                        return Status::error;
                    continue;
                }
                ++consumed;
                if (consumed < available && (first[consumed] == '\r' || first[consumed] == '\n')
                    && first[consumed] != *lineEnd)
                    ++consumed;
            }
            *lineEnd = '\0';
            begin = first;
            end = lineEnd;
            position_ += consumed;
            linesReturned_ = true;
            return Status::line;
        }
    }

private:
    // Puts the unread bytes at the front of a buffer and reads more behind them. That buffer
    // is the other one when lines of this one are out, so that they are not overwritten.
    bool Fill()
    {
        const std::size_t unread = size_ - position_;
        const char* const from = buffers_[current_] + position_;
        if (linesReturned_)
            current_ = 1 - current_;
        std::memmove(buffers_[current_], from, unread);
        linesReturned_ = false;
        position_ = 0;
        size_ = unread;
        const std::size_t count = std::fread(buffers_[current_] + size_, 1, readBufferSize - size_, file_);
        size_ += count;
        if (count == 0) {
            if (std::ferror(file_))
                return false;
            atEnd_ = true;
        }
        return true;
    }

    std::FILE* file_;
    RecordArena bufferMemory_;
    char* buffers_[2];  // each one byte more than is ever read, for the terminator
    int current_ = 0;
    std::size_t position_ = 0;
    std::size_t size_ = 0;
    bool linesReturned_ = false;  // lines of the current buffer are out
    bool atEnd_ = false;
};

[[noreturn]] void ReportFailure(EventsLog& eventsLog, const std::wstring& source, const std::wstring& text,
                               ArchiveException::Cause cause, const std::wstring& path)
{
    eventsLog.AddError(source, text);
    throw ArchiveException(cause, path);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// A data line read and not yet parsed; its text lies in the line reader's buffer.
struct PendingLine {
    char* begin;
    char* end;
    std::int64_t number;
};

struct ParsedLine {
    enum Kind { data, empty, comment };
    Kind kind = data;
    int problems = 0;
    std::optional<Record> record;  // the values of a line with a time, in a parsing thread's arena
    double time = 0.0;             // its time as read, here so that adding it reads no values
};

// The lines of one read buffer and what parsing made of them. The arrays live in the reader's
// scratch memory and keep their size from batch to batch.
struct Batch {
    explicit Batch(std::pmr::memory_resource& memory) : lines(&memory), parsed(&memory) {}

    std::pmr::vector<PendingLine> lines;
    std::pmr::vector<ParsedLine> parsed;
};

// Runs work(first, last, thread) on parts of [0, count), each on a thread of its own, while
// the caller goes on; with no threads it runs at once, on the caller's thread. Finish waits
// and rethrows what a thread threw; threads still running at destruction are waited for.
class Crew {
public:
    template <typename Work>
    void Start(std::size_t count, std::size_t threads, Work work)
    {
        if (threads == 0) {
            work(0, count, 0);
            return;
        }
        failures_.assign(threads, nullptr);
        const std::size_t share = (count + threads - 1) / threads;
        for (std::size_t t = 0; t < threads; ++t) {
            const std::size_t first = std::min(count, t * share);
            const std::size_t last = std::min(count, first + share);
            workers_.emplace_back([this, work, first, last, t] {
                try {
                    work(first, last, t);
                } catch (...) {
                    failures_[t] = std::current_exception();
                }
            });
        }
    }

    void Finish()
    {
        for (std::jthread& worker : workers_)
            worker.join();
        workers_.clear();
        for (const std::exception_ptr& failure : failures_)
            if (failure)
                std::rethrow_exception(failure);
        failures_.clear();
    }

private:
    std::vector<std::jthread> workers_;
    std::vector<std::exception_ptr> failures_;
};

// Threads for count items: none for a few, else up to the ones available.
std::size_t ThreadsFor(std::size_t count, std::size_t available)
{
    return std::min(available, count / linesPerThread);
}

// Runs on a parsing thread: only the lines [first, last) of the batch, their results and the
// thread's arena are touched.
void ParseLines(const LineParser& parser, Batch& batch, std::size_t first, std::size_t last, RecordArena& arena)
{
    Record::Values values(&arena);
    for (std::size_t i = first; i < last; ++i) {
        char* const begin = batch.lines[i].begin;
        char* end = batch.lines[i].end;
        ParsedLine& out = batch.parsed[i];
        // The text of a line ends at its first NUL byte, as it would for any C string.
        if (char* nul = static_cast<char*>(std::memchr(begin, '\0', end - begin)))
            end = nul;
        if (begin == end) {
            out.kind = ParsedLine::empty;
            continue;
        }
        if (*begin == ';') {
            out.kind = ParsedLine::comment;
            continue;
        }
        // Parsed straight into the arena. A line without a time hands its values on to the
        // next line, so that lines of rubbish take no memory.
        out.problems = parser.Parse(begin, end, values);
        if (out.problems & LineParser::noTime)
            continue;
        out.time = values[parser.TimeIndex()];
        out.record.emplace(Record{std::move(values)});
    }
}

// Fills a cleared record set from a text log through the set's public interface. While the
// lines of one read buffer are parsed, the next buffer is read and the records before are
// added, so that reading and adding, which keep file order, overlap the parsing.
class TextLogReader {
public:
    TextLogReader(RecordSet& set, const std::wstring& path, EventsLog& eventsLog)
        : set_(set), path_(path), eventsLog_(eventsLog), source_(L"Document " + path)
    {
        // The thread that reads and adds keeps a core busy too.
        const unsigned threads = std::min(std::max(std::thread::hardware_concurrency(), 2u) - 1, maxThreads);
        for (unsigned t = 0; t < threads; ++t)
            workerArenas_.push_back(&set_.AddArena());
    }

    void Read()
    {
        const double t0 = Seconds();
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(WStringToString(path_).c_str(), "rbe"));
        // A folder opens for reading on Linux; it is no file to load all the same.
        struct stat info {};
        if (!file || fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode))
            Fail(L"Load error: error opening file", ArchiveException::generic);
        LineReader lines(file.get());

        char* begin;
        char* end;
        const LineReader::Status header = lines.Next(begin, end);
        if (header != LineReader::Status::line || *begin != ';')
            Fail(L"Load error: unrecognized header: "
                     + (header == LineReader::Status::line ? CharToWString(begin) : std::wstring()),
                 ArchiveException::badSchema);
        ReadHeader(begin + 1);
        // Creating the derived variables now gives every record a slot for their values, so
        // that filling them in at the end does not reallocate a million records.
        set_.ComputeDerived(0, 0);

        std::int64_t lineNumber = 0;
        LineReader::Status status = lines.Next(begin, end);
        if (status == LineReader::Status::error)
            Fail(Message() << L"Load error: error reading line #" << lineNumber, ArchiveException::badSchema);
        bool dataLine = status == LineReader::Status::line;
        if (dataLine && *begin == ';') {
            ReadUnits(begin);
            lineNumber = 1;
            dataLine = false;
        }

        // A header with no data lines is a log of zero records, as Save writes an empty set.
        // Batch k is read while batch k-1 is parsed, and added while batch k+1 is read. Only
        // a batch's first line may move the line reader to its other buffer, so each batch
        // lies in one buffer, and the other holds none but batches already added.
        const LineParser parser(set_, tokenColumns_);
        RecordArena scratch;
        Batch batches[2]{Batch(scratch), Batch(scratch)};
        Batch* parsing = nullptr;
        // Declared after the batches, the crew waits for its threads before they go.
        Crew crew;
        for (int k = 0;; ++k) {
            Batch& batch = batches[k % 2];
            batch.lines.clear();
            if (dataLine) {
                batch.lines.push_back({begin, end, ++lineNumber});
                dataLine = false;
            }
            while (batch.lines.size() < linesPerBatch
                   && (status = lines.Next(begin, end, batch.lines.empty())) == LineReader::Status::line)
                batch.lines.push_back({begin, end, ++lineNumber});
            crew.Finish();
            Batch* const previous = parsing;
            parsing = &batch;
            batch.parsed.clear();
            batch.parsed.resize(batch.lines.size());
            crew.Start(batch.lines.size(), ThreadsFor(batch.lines.size(), workerArenas_.size()),
                       [this, &parser, &batch](std::size_t first, std::size_t last, std::size_t thread) {
                           ParseLines(parser, batch, first, last, *workerArenas_[thread]);
                       });
            if (previous != nullptr) {
                if (k == 1)
                    ReserveRecords(*previous, info.st_size);
                AddLines(parser, *previous);
            }
            if (status == LineReader::Status::end || status == LineReader::Status::error)
                break;
        }
        crew.Finish();
        AddLines(parser, *parsing);
        ReportUnlisted();
        if (status == LineReader::Status::error)
            Fail(Message() << L"Load error: error reading line #" << lineNumber, ArchiveException::badSchema);

        const double t1 = Seconds();
        ComputeDerived();
        const double t2 = Seconds();
        eventsLog_.AddInfo(source_, Message() << L"File loaded succesfully, records #" << set_.RecordCount()
                                              << L" File load time " << (t1 - t0) << L" [s] "
                                              << L"Precomputing variables time " << (t2 - t1) << L" [s]");
    }

private:
    [[noreturn]] void Fail(const std::wstring& text, ArchiveException::Cause cause)
    {
        ReportFailure(eventsLog_, source_, text, cause, path_);
    }

    // Names after ";", each ending in a TAB. A repeated name takes no column; its tokens in
    // the units and data lines are passed over so that every later value keeps its variable.
    void ReadHeader(char* names)
    {
        Tokenizer<char> tokens(names, "\t");
        while (const char* token = tokens.NextToken()) {
            const int index = set_.AddVariable(token, true);
            tokenColumns_.push_back(index < 0 ? -1 : *set_.GetVariable(index).fileColumn);
        }
    }

    void ReadUnits(char* line)
    {
        const std::string whole = line;
        Tokenizer<char> tokens(line + 1, "\t");
        std::size_t position = 0;
        while (const char* token = tokens.NextToken()) {
            if (position == tokenColumns_.size()) {
                eventsLog_.AddWarning(source_, L"Load warning: invalid units descriptor line: " + StringToWString(whole));
                return;
            }
            const int column = tokenColumns_[position++];
            if (column < 0)
                continue;
            set_.SetUnits(set_.ByColumn().at(column)->index, token, FindUnit(StringToWString(token)));
        }
        set_.SetHasUnits(true);
    }

    // Room for the records the file is likely to hold, judged by the first batch, so that the
    // set does not copy a million records each time it grows. A line with a time takes at
    // least 8 bytes, which bounds the guess.
    void ReserveRecords(const Batch& batch, off_t fileSize)
    {
        const auto records = std::count_if(batch.parsed.begin(), batch.parsed.end(),
                                           [](const ParsedLine& line) { return line.record.has_value(); });
        if (records == 0)
            return;
        const double bytes = double(batch.lines.back().end - batch.lines.front().begin) + 1.0;
        const double guess = double(records) * double(fileSize) / bytes * 1.05;
        set_.ReserveRecords(static_cast<std::size_t>(std::min(guess, double(fileSize) / 8)) + 1);
    }

    // Lines of one kind of problem: the first are listed one by one, the rest only counted.
    struct ProblemLines {
        int listed = 0;
        std::int64_t unlisted = 0;
        std::int64_t lastLine = 0;  // of the unlisted ones
        int problems = 0;           // the flags of the unlisted lines together
    };

    // True when the line is to be listed; otherwise it is counted.
    static bool List(ProblemLines& lines, std::int64_t lineNumber, int problems = 0)
    {
        if (lines.listed < reportedLinesPerProblem) {
            ++lines.listed;
            return true;
        }
        ++lines.unlisted;
        lines.lastLine = lineNumber;
        lines.problems |= problems;
        return false;
    }

    static const wchar_t* InvalidTokenText(int problems)
    {
        return (problems & LineParser::invalidToken) ? L"some entries are skipped as having invalid format " : L"";
    }

    static const wchar_t* FewerTokensText(int problems)
    {
        return (problems & LineParser::fewerTokens) ? L" line has less entries than expected" : L"";
    }

    // Reports the problems of the batch's lines and adds their records, in file order.
    void AddLines(const LineParser& parser, Batch& batch)
    {
        for (std::size_t i = 0; i < batch.lines.size(); ++i) {
            ParsedLine& line = batch.parsed[i];
            const std::int64_t lineNumber = batch.lines[i].number;
            if (line.kind == ParsedLine::empty) {
                if (List(emptyLines_, lineNumber))
                    eventsLog_.AddWarning(source_, Message() << L"Skipping empty line #" << lineNumber);
                continue;
            }
            if (line.kind == ParsedLine::comment)
                continue;
            if (line.problems & LineParser::noTime) {
                if (List(untimedLines_, lineNumber))
                    eventsLog_.AddError(source_, Message() << L"Skipping incorrect line #" << lineNumber
                                                           << L", reason: no time stamp ");
                continue;
            }
            if (line.problems != 0 && List(warnedLines_, lineNumber, line.problems))
                eventsLog_.AddWarning(source_, Message() << L"Warnings in line #" << lineNumber << L" detected problems:"
                                                         << InvalidTokenText(line.problems)
                                                         << FewerTokensText(line.problems));
            AddRecord(parser.TimeIndex(), std::move(*line.record), line.time);
        }
    }

    // One entry for each kind of problem with lines that were not listed.
    void ReportUnlisted()
    {
        if (emptyLines_.unlisted > 0)
            eventsLog_.AddWarning(source_, Message() << L"Skipping " << emptyLines_.unlisted
                                                     << L" more empty lines, the last #" << emptyLines_.lastLine);
        if (untimedLines_.unlisted > 0)
            eventsLog_.AddError(source_, Message() << L"Skipping " << untimedLines_.unlisted
                                                   << L" more incorrect lines, the last #" << untimedLines_.lastLine
                                                   << L", reason: no time stamp ");
        if (warnedLines_.unlisted > 0)
            eventsLog_.AddWarning(source_, Message() << L"Warnings in " << warnedLines_.unlisted
                                                     << L" more lines, the last #" << warnedLines_.lastLine
                                                     << L" detected problems:" << InvalidTokenText(warnedLines_.problems)
                                                     << FewerTokensText(warnedLines_.problems));
    }

    // Times of day fall back at midnight; each fall adds a day so that the records keep
    // their order. Records of one time merge. The values are only written, never read: they
    // were just made on another thread, and reading them would wait for each in turn.
    void AddRecord(int timeIndex, Record&& record, double time)
    {
        const bool sameTime = hasPreviousTime_ && time == previousTime_;
        if (hasPreviousTime_ && previousTime_ > time)
            dayOffset_ += 86400.0;
        previousTime_ = time;
        hasPreviousTime_ = true;
        if (dayOffset_ > 0)
            record.values[timeIndex] = time + dayOffset_;
        if (sameTime)
            set_.MergeIntoLast(record);
        else
            set_.AppendRecord(std::move(record));
    }

    // The derived values of all records, on as many threads as parsed them: once the derived
    // variables exist, each range touches its own records only.
    void ComputeDerived()
    {
        const std::size_t count = set_.RecordCount();
        Crew crew;
        crew.Start(count, ThreadsFor(count, workerArenas_.size()),
                   [this](std::size_t first, std::size_t last, std::size_t) { set_.ComputeDerived(first, last); });
        crew.Finish();
    }

    RecordSet& set_;
    const std::wstring& path_;
    EventsLog& eventsLog_;
    const std::wstring source_;
    std::vector<int> tokenColumns_;  // per header token: its file column, -1 for a repeated name
    std::vector<RecordArena*> workerArenas_;  // one per parsing thread, owned by the set
    bool hasPreviousTime_ = false;
    double previousTime_ = 0.0;
    double dayOffset_ = 0.0;
    ProblemLines emptyLines_;
    ProblemLines untimedLines_;  // no time stamp: dropped
    ProblemLines warnedLines_;   // fewer tokens or an invalid one: added with what was valid
};

// Writes a record set through the atomic writer: a failed save leaves the old file as it was.
class TextLogWriter {
public:
    TextLogWriter(const RecordSet& set, const std::wstring& path, EventsLog& eventsLog)
        : set_(set), path_(path), eventsLog_(eventsLog), source_(L"Document " + path), buffer_(ioBufferSize)
    {
    }

    void Write()
    {
        const double t0 = Seconds();
        try {
            file_.emplace(WStringToString(path_));
        } catch (const std::system_error& e) {
            Fail(L"Save error: error opening file: " + StringToWString(e.code().message()), ArchiveException::generic);
        }

        // Names and units go back with the bytes they were read with: a Windows-1250 log
        // stays Windows-1250, and stays within the line length it had.
        if (!WriteColumnsLine([](const VariableDesc& v) { return v.fileName; }))
            Fail(L"Error saving header", ArchiveException::badSchema);
        if (set_.HasUnits()
            && !WriteColumnsLine([](const VariableDesc& v) { return v.fileUnitsText.empty() ? std::string("-") : v.fileUnitsText; }))
            Fail(L"Error saving units header", ArchiveException::badSchema);

        const LineWriter writer(set_);
        const std::vector<Record>& records = set_.Raw();
        for (std::size_t i = 0; i < records.size(); ++i) {
            char* const end = writer.Write(records[i], Reserve());
            if (end == nullptr)
                Fail(Message() << L"Error saving record #" << i, ArchiveException::badSchema);
            EndLine(end);
        }

        Flush();
        try {
            file_->Commit();
        } catch (const std::system_error& e) {
            FailWriting(e);
        }
        eventsLog_.AddInfo(source_, Message() << L"Succesfully saved, records " << records.size() << L" time "
                                              << (Seconds() - t0) << L" [s]");
    }

private:
    [[noreturn]] void Fail(const std::wstring& text, ArchiveException::Cause cause)
    {
        ReportFailure(eventsLog_, source_, text, cause, path_);
    }

    [[noreturn]] void FailWriting(const std::system_error& e)
    {
        Fail(L"Save error: error writing file: " + StringToWString(e.code().message()), ArchiveException::generic);
    }

    // Room for one more line and its line end at the end of the buffer.
    char* Reserve()
    {
        if (buffer_.size() - used_ < maxLineLength + 2)
            Flush();
        return buffer_.data() + used_;
    }

    void EndLine(char* end)
    {
        *end++ = '\r';
        *end++ = '\n';
        used_ = end - buffer_.data();
    }

    static bool AppendWithin(char*& p, char* limit, const std::string& text)
    {
        if (static_cast<std::size_t>(limit - p) < text.size())
            return false;
        p = std::copy(text.begin(), text.end(), p);
        return true;
    }

    // ";" and then every file column's text and a TAB; false when the line would be too long.
    template <typename TextOf>
    bool WriteColumnsLine(TextOf textOf)
    {
        char* end = Reserve();
        char* const limit = end + maxLineLength;
        if (!AppendWithin(end, limit, ";"))
            return false;
        for (const auto& [column, variable] : set_.ByColumn())
            if (!AppendWithin(end, limit, textOf(*variable)) || !AppendWithin(end, limit, "\t"))
                return false;
        EndLine(end);
        return true;
    }

    void Flush()
    {
        try {
            file_->Write(buffer_.data(), used_);
        } catch (const std::system_error& e) {
            FailWriting(e);
        }
        used_ = 0;
    }

    const RecordSet& set_;
    const std::wstring& path_;
    EventsLog& eventsLog_;
    const std::wstring source_;
    std::optional<AtomicFileWriter> file_;  // its temporary goes with it unless committed
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

}  // namespace

void RecordSet::Load(const std::wstring& path, EventsLog& eventsLog)
{
    Clear();
    try {
        TextLogReader(*this, path, eventsLog).Read();
    } catch (...) {
        // A log that failed half-way is not the file's content; leave none of it behind.
        Clear();
        throw;
    }
}

void RecordSet::Save(const std::wstring& path, EventsLog& eventsLog) const
{
    TextLogWriter(*this, path, eventsLog).Write();
}

}  // namespace logger
