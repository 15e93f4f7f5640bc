#pragma once

#include <cstdlib>
#include <string>

#include "tests/support/TempConfigHome.h"

// A fresh folder for QBRGS_SERIAL_DIR, so COM n resolves to links the test makes there and
// never to a real device. Removed, and the variable cleared, when the object dies.
class SerialTestDir {
public:
    SerialTestDir() { ::setenv("QBRGS_SERIAL_DIR", folder.path().c_str(), 1); }
    ~SerialTestDir() { ::unsetenv("QBRGS_SERIAL_DIR"); }
    SerialTestDir(const SerialTestDir&) = delete;
    SerialTestDir& operator=(const SerialTestDir&) = delete;

    std::string Com(int n) const { return (folder.path() / ("COM" + std::to_string(n))).string(); }

private:
    testsupport::TempFolder folder;
};
