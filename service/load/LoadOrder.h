// The order of the library's static set-up when it loads: constructors of lower
// priority run first, and all of these before the unprioritised initialisers.
#pragma once

// The debug logger and the memory usage report.
#define VISTOREL_LOAD_PRIORITY_LOGGER 101
// The attach hook, which registers the service's log zone with that logger.
#define VISTOREL_LOAD_PRIORITY_ATTACH 102
