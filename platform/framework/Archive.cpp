/*
 * Reads and writes an archive's file through standard streams that are created only when first
 * asked for. Reading opens the path as a binary ifstream. Writing goes through an
 * AtomicFileWriter, which the 64 KiB WriterBuffer feeds as its put area fills, on flush, and in
 * Commit. Commit must come after all writing: it flushes, reports any error the buffer kept or the
 * stream's failed state as an ArchiveException, and only then calls the writer's Commit.
 */
#include "platform/framework/Archive.h"

#include "core/AtomicFileWriter.h"

#include <QFile>

#include <array>
#include <fstream>
#include <istream>
#include <optional>
#include <ostream>
#include <streambuf>
#include <system_error>

namespace platform {

namespace {

// Buffered writes into the atomic writer. A failed write makes the stream fail; its error
// is kept for Commit to report.
class WriterBuffer : public std::streambuf {
public:
    // The whole array is the put area, so nothing reaches the writer before 64 KiB are buffered or
    // the stream is flushed.
    explicit WriterBuffer(AtomicFileWriter& file) : file_(file) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

    const std::optional<std::system_error>& error() const { return error_; }

protected:
    // Called when the put area is full: Flush empties it, so the pending character then always has
    // room.
    int_type overflow(int_type c) override
    {
        if (!Flush())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Flush() ? 0 : -1; }

private:
    bool Flush()
    {
        // A kept error is final: later writes fail at once and the first error stays the one
        // reported.
        if (error_)
            return false;
        try {
            file_.Write(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        } catch (const std::system_error& e) {
            error_ = e;
            return false;
        }
        // Only after a successful write is the put area reset; after a failure the bytes stay, so
        // overflow keeps failing.
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return true;
    }

    AtomicFileWriter& file_;
    std::array<char, 65536> buffer_;
    std::optional<std::system_error> error_;
};

} // namespace

struct Archive::Streams {
    std::ifstream input;
    std::unique_ptr<AtomicFileWriter> file;
    std::unique_ptr<WriterBuffer> buffer;
    std::unique_ptr<std::ostream> output;
};

Archive::Archive(Mode mode, const QString& path) : mode_(mode), path_(path)
{
}

Archive::~Archive() = default;

// Opened on first use only; later calls return the same stream, even one already in a failed
// state.
std::istream& Archive::in()
{
    if (!streams_)
        streams_ = std::make_unique<Streams>();
    if (!streams_->input.is_open()) {
        streams_->input.open(QFile::encodeName(path_).toStdString(), std::ios::binary);
        if (!streams_->input.is_open())
            throw ArchiveException(ArchiveException::Cause::ReadError, "cannot open " + path_.toStdString());
    }
    return streams_->input;
}

std::ostream& Archive::out()
{
    if (!streams_)
        streams_ = std::make_unique<Streams>();
    // The writer, buffer and stream are made together, once; a failure to create the writer leaves
    // output empty, so the next call tries again.
    if (!streams_->output) {
        try {
            streams_->file = std::make_unique<AtomicFileWriter>(QFile::encodeName(path_).toStdString());
        } catch (const std::system_error& e) {
            throw ArchiveException(ArchiveException::Cause::WriteError, e.what());
        }
        streams_->buffer = std::make_unique<WriterBuffer>(*streams_->file);
        streams_->output = std::make_unique<std::ostream>(streams_->buffer.get());
    }
    return *streams_->output;
}

void Archive::Commit()
{
    if (!streams_ || !streams_->output)
        return;
    // The flush comes first so the last buffered bytes reach the writer and any write error is
    // known.
    streams_->output->flush();
    // The buffer's kept system error is reported before the stream state, since its message says
    // more than "cannot write".
    if (const auto& error = streams_->buffer->error())
        throw ArchiveException(ArchiveException::Cause::WriteError, error->what());
    if (!streams_->output->good())
        throw ArchiveException(ArchiveException::Cause::WriteError, "cannot write " + path_.toStdString());
    try {
        streams_->file->Commit();
    } catch (const std::system_error& e) {
        throw ArchiveException(ArchiveException::Cause::WriteError, e.what());
    }
}

} // namespace platform
