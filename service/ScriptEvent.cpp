/*
 * Holds the connect warning and the instantiations the header declares extern.
 */
#include "service/ScriptEvent.h"

#include "platform/debug_output.h"

void WarnConnectWhileCalling() { NKDbgPrintfW(u"[Parvel] connect event when calling\n"); }

template class ScriptEvent<int>;
template class ScriptEvent<unsigned int, int>;
