// The class record's parts of out_param<bool>.
#pragma once

#include "binding_runtime/SwigRuntime.h"

extern SwigMethod g_OutParamBoolMethods[];
extern SwigAttribute g_OutParamBoolAttributes[];
// The counted release of the object; null is ignored.
void Script_delete_out_param_bool(void* object);
