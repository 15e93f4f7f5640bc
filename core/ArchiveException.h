#pragma once

#include <stdexcept>
#include <string>

namespace logger {

// A text log that could not be read or written. The details are already in the events log;
// the exception tells the caller that the operation failed and why, in the user's terms.
class ArchiveException : public std::runtime_error {
public:
    enum Cause {
        generic = 1,   // the file could not be opened or written
        badSchema = 7  // the file's content is not a readable log
    };

    ArchiveException(Cause cause, std::wstring fileName)
        : std::runtime_error(cause == badSchema ? "Unexpected file format." : "Error accessing file."),
          cause(cause), fileName(std::move(fileName))
    {
    }

    Cause cause;
    std::wstring fileName;
};

}  // namespace logger
