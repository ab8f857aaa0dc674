// CZAVAlbumModule::LoadMediaList: the media scanner's list file, one item a line.
#include "engine/ZAVAlbumModule.h"

#include "DebLog/DebLog.h"
#include "engine/AnimatedGif.h"
#include "foundation/BufferedFile.h"
#include "foundation/ScopedCriticalSection.h"
#include "platform/files.h"
#include "platform/named_mutex.h"
#include "platform/wide.h"

namespace {

constexpr LPCWSTR kMediaListPath = u"\\Application Data\\ZAV\\ZAV ALBUM\\TX_MediaList.db";
constexpr DWORD kListMutexWaitMs = 5000;
constexpr std::size_t kLineUnits = 780;

// The fields of one line, split at ':' the way wcstok splits: a run of colons is one
// separator, so an empty field lets the later ones move forward. A width or height
// that is not positive counts as absent (0): it is no size, and read back unsigned it
// would be a huge one.
struct MediaListLine {
  WCHAR* path = nullptr;
  LONG width = 0;
  LONG height = 0;
  LPCWSTR prerenderedPath = u"";
};

LONG SizeField(const WCHAR* text) {
  const LONG value = _wtol(text);
  return value > 0 ? value : 0;
}

MediaListLine SplitLine(WCHAR* line) {
  MediaListLine fields;
  WCHAR* context = nullptr;
  fields.path = wcstok(line, u":", &context);
  if (!fields.path) return fields;
  if (WCHAR* width = wcstok(nullptr, u":", &context)) {
    fields.width = SizeField(width);
    if (WCHAR* height = wcstok(nullptr, u":", &context)) {
      fields.height = SizeField(height);
      if (WCHAR* prerendered = wcstok(nullptr, u":", &context)) fields.prerenderedPath = prerendered;
    }
  }
  return fields;
}

BYTE IsPlayable(MediaType type, LPCWSTR path) {
  if (type == kMediaVideo) return 1;
  if (type == kMediaGif) return IsAnimatedGif(path) ? 1 : 0;
  return 0;
}

}  // namespace

int CZAVAlbumModule::LoadMediaList() {
  ScopedCriticalSection listGuard(m_ListLock);
  if (!m_MediaItems || !m_ListMutex) return 0;
  if (GetFileAttributesW(kMediaListPath) == INVALID_FILE_ATTRIBUTES) return 0;

  const HANDLE mutex = m_ListMutex->Get();
  if (mutex && WaitForSingleObject(mutex, kListMutexWaitMs) == WAIT_TIMEOUT) return 0;
  BufferedFile file;
  if (!file.Open(kMediaListPath)) {
    if (mutex) ReleaseMutex(mutex);
    return 0;
  }

  m_MediaItems->Clear();
  m_HasPhoto = 0;
  bool restOfLineSkipped = false;
  WCHAR line[kLineUnits];
  while (file.ReadLine(line) != 0) {
    // A line longer than the reader's limit is one item: its first part is read as
    // every line is, the rest of it up to its line feed is no item and is passed
    // over, logged once for the whole line.
    if (file.ContinuesCutLine()) {
      if (!restOfLineSkipped) {
        DEBLOG(u"MediaList: line of more than %d units, the rest of it skipped",
               static_cast<int>(BufferedFile::kLineLimit));
        restOfLineSkipped = true;
      }
      continue;
    }
    restOfLineSkipped = false;
    const MediaListLine fields = SplitLine(line);
    if (!fields.path) continue;  // colons only
    LPCWSTR prerenderedPath = fields.prerenderedPath;
    // A path that does not fit its field cannot name the file: the line is left out.
    // A pre-rendered path that does not fit is dropped; the item then decodes its own file.
    if (wcslen(fields.path) > kMediaPathMaxUnits) {
      DEBLOG(u"MediaList: path of %d units is too long, line skipped", static_cast<int>(wcslen(fields.path)));
      continue;
    }
    if (wcslen(prerenderedPath) > kMediaPathMaxUnits) {
      DEBLOG(u"MediaList: pre-rendered path of %d units is too long, ignored",
             static_cast<int>(wcslen(prerenderedPath)));
      prerenderedPath = u"";
    }

    const MediaType type = GetMediaType(fields.path);
    if (!m_MediaItems->Add(fields.path, prerenderedPath, fields.width, fields.height, type,
                           IsPlayable(type, fields.path))) {
      break;
    }
    if (type == kMediaImage) m_HasPhoto = 1;
    if (m_MediaItems->count >= kMaxItems) break;
  }

  if (mutex) ReleaseMutex(mutex);
  file.Close();
  return 1;
}
