#pragma once

// Everything an end-to-end test drives: the local station, the display's
// pseudo-terminal, the bytes it must see and the sandbox the program runs in.
#include "support/DisplayBytes.h"
#include "support/DisplayPty.h"
#include "support/E2eSandbox.h"
#include "support/LocalStation.h"
