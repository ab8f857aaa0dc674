// The logger's instance, its zone table and the lines it writes.
#include "DebLog/DebLogger.h"

#include <bit>

#include "foundation/ScopedCriticalSection.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/threads.h"
#include "platform/wide.h"

// WriteMessage passes its WCHAR buffer to WriteFile unconverted, and OpenLogFile marks the file
// with the bytes FF FE.
static_assert(std::endian::native == std::endian::little,
              "the log file holds UTF-16 little-endian units as they lie in memory");

namespace {

// One context per thread: SetContext needs no lock, and the sites of two threads cannot mix their
// zones or levels.
thread_local DebLogContext t_context;

// Levels 0 to 4 index the table; a larger one, such as 5, shows as "?" instead of reading past its
// end.
LPCWSTR LevelLetter(DWORD level) {
  static constexpr LPCWSTR kLetters[DEBLOG_LEVEL_F + 1] = {u"R", u"I", u"W", u"E", u"F"};
  return level <= DEBLOG_LEVEL_F ? kLetters[level] : u"?";
}

// What one line shows besides its text.
struct LineFields {
  // The pointers are borrowed, so the strings must outlive the output of the line.
  LPCWSTR letter;
  LPCWSTR title;
  LPCWSTR zone;
  bool withThreadId;
  DWORD threadId;
  LPCWSTR file;
  int line;
  LPCWSTR text;
};

// Hands the line's format and fields to `output`, which prints or composes them.
template <typename Output>
auto ComposeLine(const LineFields& f, Output output) {
  if (!f.file && !f.withThreadId) return output(u"[A][%s][%s][%s]%s\n", f.letter, f.title, f.zone, f.text);
  if (!f.file) return output(u"[A][%s][%s][%s][%u]%s\n", f.letter, f.title, f.zone, f.threadId, f.text);
  if (!f.withThreadId) {
    return output(u"[A][%s][%s][%s]%s#%d;%s\n", f.letter, f.title, f.zone, f.file, f.line, f.text);
  }
  return output(u"[A][%s][%s][%s][%u]%s#%d;%s\n", f.letter, f.title, f.zone, f.threadId, f.file,
                f.line, f.text);
}

}  // namespace

// The one instance lives in static storage; the teardown runs when the library is
// unloaded (or the program ends).
DebLogger& DebLogger::Storage() {
  static DebLogger instance;
  return instance;
}

DebLogger* DebLogger::GetInstance() {
  DebLogger& logger = Storage();
  // Init sets m_Initialized as its last step, so an incomplete set-up is never handed out.
  if (!logger.m_Initialized && !logger.Init()) return nullptr;
  return &logger;
}

DebLogger::DebLogger() : m_Initialized(0), m_TickOffset(0) {
  // Must happen before Init, which enters the lock at once.
  InitializeCriticalSection(&m_Lock);
  m_ExeTitle[0] = 0;
}

DebLogger::~DebLogger() {
  // The global is cleared before the file and the lock go, so it does not keep pointing at a
  // destroyed logger.
  if (g_pDebLogger == this) g_pDebLogger = nullptr;
  if (m_hLogFile.IsValid()) {
    FlushFileBuffers(m_hLogFile.Get());
    m_hLogFile.Reset();
  }
  DeleteCriticalSection(&m_Lock);
}

// Stores the pointer, not a copy, so `sourceFile` must stay valid until the line is written.
// "..\DebLog\DebLogger" is kept as "DebLogger"; a name without a backslash is kept whole.
void DebLogger::SetContext(DWORD zoneId, DWORD level, DWORD errorCode, LPCWSTR sourceFile, DWORD line) {
  t_context.zoneId = zoneId;
  t_context.level = level;
  t_context.errorCode = errorCode;
  t_context.line = line;
  t_context.sourceFile = sourceFile;
  if (sourceFile) {
    const WCHAR* lastBackslash = wcsrchr(sourceFile, u'\\');
    if (lastBackslash) t_context.sourceFile = lastBackslash + 1;
  }
}

const DebLogContext& DebLogger::CurrentContext() { return t_context; }

void DebLogger::WriteMessage(LPCWSTR text) {
  ScopedCriticalSection lock(m_Lock);
  const DebLogContext& context = t_context;
  // An id of 128 or more has no table entry: its line is still written, with an empty zone name
  // and no thread id.
  const DebLogZone* zone = context.zoneId < MAX_ZONE_ID ? &m_Zones[context.zoneId] : nullptr;
  const LineFields fields{LevelLetter(context.level),
                          GetExeFileTitle(),
                          zone ? zone->ShortName : u"",
                          zone && (zone->OutputEnable & 2) != 0,
                          GetCurrentThreadId(),
                          context.sourceFile,
                          static_cast<int>(context.line),
                          text};

  if (m_Settings.OutputType & DEBLOG_OUTPUT_DEBUGGER) {
    ComposeLine(fields, [](auto... arguments) { NKDbgPrintfW(arguments...); });
  }
  if (m_hLogFile.IsValid() && (m_Settings.OutputType & DEBLOG_OUTPUT_FILE)) {
    // Prefix and text share these 1024 units, so a long text has less room here than in the debug
    // output.
    WCHAR line[DEBLOG_TEXT_LENGTH + 1];
    const int length = ComposeLine(
        fields, [&line](auto... arguments) { return FormatWide(line, DEBLOG_TEXT_LENGTH + 1, arguments...); });
    // The file is opened with shared writing, so its end may have moved since the last line.
    SetFilePointer(m_hLogFile.Get(), 0, nullptr, FILE_END);
    DWORD written = 0;
    // `length` counts units and WriteFile wants bytes: 10 units are 20 bytes.
    WriteFile(m_hLogFile.Get(), line, static_cast<DWORD>(length) * sizeof(WCHAR), &written, nullptr);
  }
  // Comes last because `context` refers to this same object. A print without a new context then
  // uses zone 0, level 0 and no file.
  t_context = DebLogContext{};
}

int DebLogger::RegisterZone(DWORD zoneId, LPCWSTR name, LPCWSTR sourceFile, DWORD line) {
  ScopedCriticalSection lock(m_Lock);  // a line written meanwhile never sees half a name
  const int lineNumber = static_cast<int>(line);
  const int id = static_cast<int>(zoneId);
  if (!name || !sourceFile) {
    NKDbgPrintfW(u"[%s#%d][%d][%s]Zonename or Filename is NULL\n", sourceFile, lineNumber, id, name);
    return 0;
  }
  if (zoneId >= MAX_ZONE_ID) {
    NKDbgPrintfW(u"[%s#%d][%d][%s]DebLog ZONEID exceed MAX_ZONE_ID\n", sourceFile, lineNumber, id, name);
    return 0;
  }
  // A non-empty Name marks the entry as taken. It is filled only after the registry steps succeed,
  // so a failed registration leaves the id free.
  DebLogZone& zone = m_Zones[zoneId];
  if (zone.Name[0]) {
    NKDbgPrintfW(u"[%s#%d][%d][%s]DebLog SourcID %d already registered with name %s\n", sourceFile,
                 lineNumber, id, name, id, zone.Name);
    return 0;
  }
  if (CreateZoneSettings(name) != 0) {
    NKDbgPrintfW(u"[%s#%d][%d][%s]Create zone setting unsuccessfully\n", sourceFile, lineNumber, id, name);
    return 0;
  }
  DWORD outputEnable = 0;
  // The logger's severity is the fallback when the zone's key has none, so the global settings
  // must be read before zones are registered.
  DWORD severity = m_Settings.Severity;
  if (ReadZoneSettings(name, &outputEnable, &severity) != 0) {
    NKDbgPrintfW(u"[%s#%d][%d][%s]Read zone setting unsuccessfully\n", sourceFile, lineNumber, id, name);
    return 0;
  }
  zone.OutputEnable = outputEnable;
  zone.Severity = static_cast<WORD>(severity);
  FormatWide(zone.Name, DEBLOG_ZONE_NAME_LENGTH, u"%s", name);
  // The registry key carries the full name while lines show the short one: "DefaultZone" appears
  // as "DefaultZ".
  FormatWide(zone.ShortName, DEBLOG_ZONE_SHORT_LENGTH, u"%s", name);
  return 1;
}
