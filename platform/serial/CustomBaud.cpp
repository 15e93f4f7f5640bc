// termios2 lives in <asm/termbits.h>, which redefines what <termios.h> declares, so this file
// includes nothing else of the serial layer's system headers.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "platform/serial/SerialPort.h"

namespace platform {

bool SetCustomBaud(int fd, int baud)
{
    if (baud <= 0)
        return false;
    termios2 settings{};
    if (::ioctl(fd, TCGETS2, &settings) != 0)
        return false;
    settings.c_cflag &= ~CBAUD;
    settings.c_cflag |= BOTHER;
    settings.c_cflag &= ~(CBAUD << IBSHIFT);
    settings.c_cflag |= BOTHER << IBSHIFT;
    settings.c_ispeed = static_cast<speed_t>(baud);
    settings.c_ospeed = static_cast<speed_t>(baud);
    return ::ioctl(fd, TCSETS2, &settings) == 0;
}

} // namespace platform
