#pragma once

#include "display/LcdprocProtocol.h"

#include <sys/socket.h>

#include <chrono>
#include <vector>

// The socket side shared by the LCDproc output and the port list.

struct LcdprocSocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;  // 0 when the host is no numeric address
};
LcdprocSocketAddress lcdprocSocketAddress(const LcdprocAddress& address);
// Every address a host name resolves to for a stream socket, in the
// resolver's order; empty when it does not resolve. Blocks for as long as
// the system's resolver takes, so it never runs on the user-interface thread.
std::vector<LcdprocSocketAddress> lcdprocResolve(const LcdprocAddress& address);

// Whether an LCDproc server answers at address: it accepts a connection and
// greets a hello with its connect line, all within `bound`. Blocks its caller
// for at most that long, so it is meant for a dialog being opened.
bool lcdprocAnswers(const LcdprocAddress& address, std::chrono::milliseconds bound);
