/*
 * Creates uniquely named folders under the system temp directory and deletes them, with their
 * contents, on destruction. TempConfigHome also points XDG_CONFIG_HOME, XDG_DATA_HOME and HOME
 * into its folder.
 */
#include "tests/support/TempConfigHome.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace testsupport {

namespace {

std::filesystem::path makeTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qbrgs-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable string, and
    // that same string is the folder returned.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    return pattern;
}

} // namespace

TempFolder::TempFolder() : folder(makeTempFolder()) {}

TempFolder::~TempFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TempConfigHome::TempConfigHome() : folder(makeTempFolder())
{
    // The third argument, 1, overwrites any value already set, so a test never falls back to the
    // real settings.
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    setenv("HOME", folder.c_str(), 1);
}

TempConfigHome::~TempConfigHome()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace testsupport
