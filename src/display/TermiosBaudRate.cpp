/*
 * Sets and reads a tty's rate as a plain number through termios2, so a rate needs no constant of
 * its own.
 */
#include "display/TermiosBaudRate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool setArbitraryBaudRate(int fd, int rate) {
    struct termios2 tio {};
    if (rate <= 0 || ::ioctl(fd, TCGETS2, &tio) != 0) {
        return false;
    }
    // Leftover bits would combine with BOTHER and select another rate.
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = static_cast<speed_t>(rate);
    tio.c_ospeed = static_cast<speed_t>(rate);
    return ::ioctl(fd, TCSETS2, &tio) == 0;
}

long readBaudRate(int fd) {
    struct termios2 tio {};
    if (::ioctl(fd, TCGETS2, &tio) != 0) {
        return -1;
    }
    return static_cast<long>(tio.c_ospeed);
}
