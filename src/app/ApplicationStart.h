#pragma once

#include <QApplication>

#include <memory>

// Creates the running copy's application object. Without a usable display
// (none named, or a display server that does not answer) Qt would abort the
// process with a core dump; instead this says so in one line on stderr and
// ends the process with status 1. What Qt reports while it starts is passed
// on as usual once the application exists.
std::unique_ptr<QApplication> createApplicationOrExit(int& argc, char** argv);
