#pragma once

// The kernel's arbitrary-rate interface for serial lines. It lives in its own
// file because its headers cannot be included beside <termios.h>.

// Sets input and output rate of the tty fd to rate bits per second, leaving
// every other setting; false when the kernel refuses.
bool setArbitraryBaudRate(int fd, int rate);

// The output rate of the tty fd in bits per second, or -1.
long readBaudRate(int fd);
