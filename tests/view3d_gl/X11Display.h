#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdlib>

namespace view3dtest {

// Before the QApplication: ctest gives every test program the offscreen platform, which
// has no OpenGL, so with a display the program switches itself to X11. False without one.
inline const bool x11 = [] {
    if (std::getenv("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    return std::getenv("DISPLAY") != nullptr;
}();

} // namespace view3dtest
