// The Windows CE platform interface as the service uses it, implemented for Linux.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include "platform/types.h"
#include "platform/handles.h"
#include "platform/wide.h"
#include "platform/root.h"
#include "platform/files.h"
#include "platform/file_mapping.h"
#include "platform/registry.h"
#include "platform/debug_output.h"
#include "platform/clock.h"
#include "platform/module.h"
#include "platform/critical_section.h"
#include "platform/threads.h"
#include "platform/events.h"
#include "platform/named_mutex.h"
#include "platform/com.h"
#include "platform/com_classes.h"
#include "platform/bstr.h"
#include "platform/gdi.h"
#include "platform/video_thumbnailer.h"
#include "platform/system_metrics.h"
#include "platform/devices.h"

#pragma GCC visibility pop
