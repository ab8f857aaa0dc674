// The codec adapter's error-location lines: "elog %s %d" (source, line),
// "elog %s %s %d" (path, source, line) and "elog %d %s %d" (number, source, line).
#pragma once

#include "DebLog/DebLog.h"
#include "caps/caps_types.h"

#define CODEC_LOG(source) DEBLOG(u"elog %s %d", (source), __LINE__)
#define CODEC_LOG_PATH(path, source) DEBLOG(u"elog %s %s %d", (path), (source), __LINE__)
#define CODEC_LOG_VALUE(value, source) DEBLOG(u"elog %d %s %d", static_cast<int>(value), (source), __LINE__)

inline constexpr const WCHAR* kBufferSource = u".\\caps\\Buffer";
inline constexpr const WCHAR* kSessionSource = u".\\caps\\Session";

// A kit result as the number the log shows: its place among the kit's result names, -1 for an unknown one.
int CapsResultNumber(CapsResult result);
