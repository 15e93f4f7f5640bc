#include "platform/framework/Archive.h"

#include <QFile>
#include <QSaveFile>

#include <array>
#include <fstream>
#include <istream>
#include <ostream>
#include <streambuf>

namespace platform {

namespace {

// Buffered writes into a QSaveFile; a failed write makes the stream fail.
class SaveFileBuffer : public std::streambuf {
public:
    explicit SaveFileBuffer(QSaveFile& file) : file_(file) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

protected:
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
        const std::ptrdiff_t n = pptr() - pbase();
        if (n > 0 && file_.write(pbase(), n) != n)
            return false;
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return true;
    }

    QSaveFile& file_;
    std::array<char, 65536> buffer_;
};

} // namespace

struct Archive::Streams {
    std::ifstream input;
    std::unique_ptr<QSaveFile> saveFile;
    std::unique_ptr<SaveFileBuffer> buffer;
    std::unique_ptr<std::ostream> output;
};

Archive::Archive(Mode mode, const QString& path) : mode_(mode), path_(path)
{
}

Archive::~Archive() = default;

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
    if (!streams_->output) {
        auto file = std::make_unique<QSaveFile>(path_);
        if (!file->open(QIODevice::WriteOnly))
            throw ArchiveException(ArchiveException::Cause::WriteError,
                                   "cannot write " + path_.toStdString() + ": " + file->errorString().toStdString());
        streams_->saveFile = std::move(file);
        streams_->buffer = std::make_unique<SaveFileBuffer>(*streams_->saveFile);
        streams_->output = std::make_unique<std::ostream>(streams_->buffer.get());
    }
    return *streams_->output;
}

void Archive::Commit()
{
    if (!streams_ || !streams_->output)
        return;
    streams_->output->flush();
    const bool written = streams_->output->good();
    if (!written)
        streams_->saveFile->cancelWriting();
    if (!streams_->saveFile->commit() || !written)
        throw ArchiveException(ArchiveException::Cause::WriteError,
                               "cannot write " + path_.toStdString() + ": " +
                                   streams_->saveFile->errorString().toStdString());
}

} // namespace platform
