#pragma once

// What the program calls itself in its requests: the downloader and the
// player send the same, so a server that answers players and browsers
// differently is judged and played under one name.
inline constexpr const char* kUserAgent = "Orvanta/" ORVANTA_VERSION;
