// Forked children, for the tests that need a second process on the same root.
#pragma once

#include <sys/types.h>

#include <functional>

// Runs `body` in a forked child, which exits with the body's result at once: no
// static destructor and no test teardown runs in the child.
pid_t RunInChild(const std::function<int()>& body);

// Waits for the child and returns its exit status; -1 when it did not exit
// normally or cannot be waited for.
int ChildExitStatus(pid_t child);
