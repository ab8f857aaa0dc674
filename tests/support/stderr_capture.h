// What the process writes to stderr while a piece of work runs, for tests of what
// reaches a person's terminal.
#pragma once

#include <functional>
#include <string>

// Runs `work` with stderr sent to a temporary file and returns what reached it.
std::string StderrDuring(const std::function<void()>& work);
