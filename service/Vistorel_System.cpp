// The album facade's system utilities: random numbers, tick counts, program starts,
// registry writes and the questions about the camera, the media list file and the
// foreground window.
#include "DebLog/DebLog.h"
#include "foundation/PanelQuery.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/windows.h"
#include "service/Vistorel.h"

namespace {

constexpr WCHAR kMediaListPath[] = u"\\Application Data\\ZAV\\ZAV ALBUM\\TX_MediaList.db";
constexpr DWORD kClassNameUnits = 64;

// Any number other than 1 to 3, including 0 and negatives, selects HKEY_LOCAL_MACHINE.
HKEY RootKeyOf(int root) {
  switch (root) {
    case 1: return HKEY_CLASSES_ROOT;
    case 2: return HKEY_CURRENT_USER;
    case 3: return HKEY_USERS;
    default: return HKEY_LOCAL_MACHINE;
  }
}

}  // namespace

int ZAVVistorel::GetRandom(int lo, int hi) {
  // Both ends are included, and unsigned arithmetic keeps a wide range from overflowing. For -2 to
  // 3 the size is 6; a random 10 gives 10 % 6 = 4 and the result 2. The full int range wraps to
  // size 0 as well, and there the raw number is already right.
  const DWORD size = static_cast<DWORD>(hi) - static_cast<DWORD>(lo) + 1;
  const DWORD r = Random();
  // An empty range (hi = lo - 1) gives lo plus the random number itself, as the
  // wrapped ranges below it do.
  return static_cast<int>(static_cast<DWORD>(lo) + (size == 0 ? r : r % size));
}

// The leading :: reaches the platform function; a bare call would recurse into this method.
DWORD ZAVVistorel::GetTickCount() { return ::GetTickCount(); }

void ZAVVistorel::StartTickCount() { m_StartTickCount = ::GetTickCount(); }

// Stays right across one wrap of the counter: a start of 0xFFFFFFF0 and a present 0x10 give 32.
DWORD ZAVVistorel::TickCountDelta() { return ::GetTickCount() - m_StartTickCount; }

void ZAVVistorel::CreateProcess(BString application, BString commandLine) {
  DEBLOG(u"%s(%s,%s)", u"Parvel::Services::Vistorel::ZAVVistorel::CreateProcessW", application.GetString(),
         commandLine.GetString());
  // The result is dropped, so callers do not learn whether the program started.
  CreateProcessW(application.GetString(), commandLine.GetString(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                 nullptr, nullptr, nullptr, nullptr);
}

bool ZAVVistorel::SetRegDWORDValue(int root, BString subKey, BString valueName, int data) {
  HKEY key = RootKeyOf(root);
  const HRESULT code = RegistrySetDWORD(key, subKey.GetString(), valueName.GetString(), static_cast<DWORD>(data));
  DEBLOG(u"[PG] SetRegDWORDValue hResult = 0x%08x, hKey = 0x%08x, szSubKey = [%s], szValueName = [%s], dwData = %d",
         static_cast<DWORD>(code), static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(key)), subKey.GetString(),
         valueName.GetString(), data);
  // Only S_OK counts; other success codes give false.
  return code == S_OK;
}

bool ZAVVistorel::IsCameraEnabled() {
  // The preset 1 stands when the registry call writes nothing, so a missing value counts as an
  // enabled camera.
  DWORD sensor = 1;
  RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"\\Drivers\\BuiltIn\\Camera", u"SensorType", &sensor);
  return sensor != 0;
}

// Tests only that the path has attributes, so a directory of that name would count too.
bool ZAVVistorel::IsDBExists() { return GetFileAttributesW(kMediaListPath) != INVALID_FILE_ATTRIBUTES; }

BString ZAVVistorel::GetForegroundWindowClassName() {
  HWND window = GetForegroundWindow();
  if (!window) return BString(u"");
  // Zero-filled, so a failed query gives an empty name; names beyond 63 units are cut.
  WCHAR name[kClassNameUnits] = {};
  GetClassNameW(window, name, static_cast<int>(kClassNameUnits));
  return BString(name);
}

void ZAVVistorel::SetDecodeThreadPriority(int) {}

int ZAVVistorel::EnableScaladoCodec() { return 1; }

int ZAVVistorel::GetPlatform() { return 1; }

// Needs the :: for the same reason as GetTickCount.
bool ZAVVistorel::IsPanelHVGA() { return ::IsPanelHVGA(); }
