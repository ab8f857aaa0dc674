// The codec adapter's error-location lines: "elog %s %d" (source, line),
// "elog %s %s %d" (path, source, line), "elog %d %s %d" (number, source, line) and
// "elog %s %s %d" (the kit result's name, source, line).
#pragma once

#include "DebLog/DebLog.h"
#include "caps/caps_types.h"

#define CODEC_LOG(source) DEBLOG(u"elog %s %d", (source), __LINE__)
#define CODEC_LOG_PATH(path, source) DEBLOG(u"elog %s %s %d", (path), (source), __LINE__)
#define CODEC_LOG_VALUE(value, source) DEBLOG(u"elog %d %s %d", static_cast<int>(value), (source), __LINE__)
#define CODEC_LOG_RESULT(result, source) DEBLOG(u"elog %s %s %d", CapsResultName(result).Text(), (source), __LINE__)

inline constexpr const WCHAR* kBufferSource = u".\\caps\\Buffer";
inline constexpr const WCHAR* kSessionSource = u".\\caps\\Session";

// A kit result as the log prints it: the result's own name ("CERR_CORRUPT_DATA") in
// wide text, so that a reader of the log tells the results apart by name.
class CapsResultName {
 public:
  explicit CapsResultName(CapsResult result);
  LPCWSTR Text() const { return m_Text; }

 private:
  WCHAR m_Text[48];
};
