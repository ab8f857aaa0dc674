// Whether the phone's screen is a 320 by 480 pixel (HVGA) panel, in either
// orientation. ZAVVistorel::IsPanelHVGA gives this answer.
#pragma once

// Asks the system metrics on the first call of the process only; later calls, from
// any thread, return that first answer. Two threads asking first together get it
// computed once.
bool IsPanelHVGA();
