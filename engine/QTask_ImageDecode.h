// The image decode task: one image file turned into a 16-bit RGB565 texture in a
// block its user supplies, one short state per Step.
//
// Sources, best first: a pre-rendered picture that the media list names (pre-rendered
// mode), the item's image cache entry, or the whole file, read into memory in 4096-byte
// pieces (or at once when run synchronously) and decoded through the codec adapter. The
// task applies the Exif orientation, prefers the kit's random-access index of a JPEG,
// crops the picture to its aspect class, renders it at the class's texture size, saves
// a newly decoded texture to the image cache and draws the white frame.
//
// Modes, chosen before the first step:
//   normal:       m_Path the item, m_Cacher the image cache
//   pre-rendered: m_PreRenderedPath set, no cacher, source size in m_CacheInfo set to
//                 the listed size; rendered at the pre-rendered picture's own size
//   full image:   m_FullImage 1, no cacher; the crop is computed but not applied and
//                 no frame is drawn
// A picture that would not fit the external output block is never rendered into it:
// an image cache entry that large counts as a miss; a pre-rendered picture that large
// is passed over and the item's own file decoded in the normal way instead, with
// m_OwnFileCacher as its image cache. An image cache entry whose picture fails to
// render (its JPEG damaged) is passed over too: the file is decoded and saved over it.
#pragma once

#include "caps/caps.h"
#include "engine/QTask.h"
#include "engine/TextureClasses.h"
#include "engine/caps/Buffer.h"
#include "engine/caps/Session.h"
#include "foundation/ScopedKernelHandle.h"
#include "platform/types.h"

class QTask_ImageDecode : public QTask {
 public:
  // The states of Step, in the order a decode from the file walks them.
  enum State : DWORD {
    kStateFormat = 0,
    kStateOpenFile = 1,
    kStateFileTime = 2,
    kStateCacheLookup = 3,
    kStateOpenCached = 4,
    kStateAllocateFile = 5,
    kStateReadFile = 6,
    kStateCloseFile = 7,
    kStateOrientation = 8,
    kStateOpenIndexed = 9,
    kStateOpenPlain = 10,
    kStateSourceSize = 11,
    kStateRotate = 12,
    kStateClassAndCrop = 13,
    kStateOutputSize = 14,
    kStateStartRender = 15,
    kStateRenderStep = 16,
    kStateEndRender = 17,
    kStateSave = 18,
    kStateFrame = 19,
  };

  // Bytes read per step when the task runs in slices.
  static constexpr DWORD kReadChunk = 4096;

  QTask_ImageDecode() = default;
  ~QTask_ImageDecode() override;

  int Step() override;
  // Releases the kit task, the session, the file and its bytes, then the base reset.
  void Reset();

  BYTE m_FullImage = 0;
  DWORD m_State = kStateFormat;
  DWORD m_Format = 0;
  ScopedFileHandle m_File;
  DWORD m_FileSize = 0;
  CodecBuffer m_FileData = {};
  DWORD m_ReadBytes = 0;
  DWORD m_Rotation = 0;
  CodecSession m_Session = {};
  float m_SourceAspect = 1.0f;
  float m_ClassAspect = 1.0f;
  CropRect m_Crop = {0, 0, 0, 0};
  CapsRawImage m_Target = {};
  CapsTask* m_Task = nullptr;
  // Pre-rendered mode: the image cache of the normal decode of the item's own file
  // that replaces a pre-rendered picture too large for the output block; not owned.
  ShareImageCacher* m_OwnFileCacher = nullptr;

 private:
  // The class chosen in kStateClassAndCrop, for the texture size.
  AspectClass m_Class = {1.0f, kClassLandscape, false, false};

  bool PreRendered() const { return m_PreRenderedPath[0] != 0; }
  bool FileInMemory() const { return m_FileData.data != nullptr; }
  LPCWSTR SourcePath() const { return PreRendered() ? m_PreRenderedPath : m_Path; }

  // Ends the task: result `result`, Step returns 0.
  int End(DWORD result);
  void CloseFile();
  void DropFileData();

  int DetectFormat();
  int OpenSourceFile();
  int ReadLastWriteTime();
  int LookUpCache();
  int OpenCachedJpeg();
  int AllocateFileData();
  int ReadFileChunk();
  int FinishReading();
  int ReadOrientation();
  int OpenIndexedSession();
  int OpenPlainSession();
  int TakeSourceSize();
  int ApplyRotation();
  int ChooseClassAndCrop();
  int ChooseOutputSize();
  // Leaves pre-rendered mode and starts over on the item's own file.
  int DecodeOwnFileInstead();
  int StartRender();
  int StepRender();
  // A render that failed: the task ends as failed, unless the picture came from the
  // image cache; that damaged entry is passed over and the file decoded instead.
  int RenderFailed();
  int EndRender();
  int SaveToCache();
  int DrawFrameAndFinish();
};
