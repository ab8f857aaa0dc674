/*
 * Renders a photo file through the imaging library into RGB565 pixels, using the album's rules for
 * turn, aspect class, crop and texture size. Both public functions share one helper and differ by
 * a flag that leaves out the crop and the white frame. The turn comes first because the turned
 * width and height decide the aspect class, which in turn decides the crop and the size of the
 * pixel block. A session that cannot be opened, or a render that fails, gives a Picture with zero
 * sizes and no pixels.
 */
#include "kit_texture.h"

#include <cstring>
#include <utility>

#include "caps/caps.h"
#include "engine/BitmapFile.h"
#include "engine/ExifRotation.h"
#include "engine/TextureClasses.h"
#include "engine/TextureResolutions.h"
#include "engine/WhiteFrame.h"
#include "foundation/PanelQuery.h"

namespace e2e {
namespace {

// The texture, or with `whole` the whole picture at the class's texture size: no
// crop and no frame, as the album's whole-picture decode renders it.
Picture KitRender(const std::u16string& path, bool whole) {
  Picture picture;
  CapsExif* exif = nullptr;
  const CapsResult opened = CapsExifOpenFromFile(path.c_str(), &exif);
  const DWORD rotation = ExifRotation(opened, exif);
  int32_t format = 0;
  CapsSession* session = nullptr;
  if (CapsFormatFromFileName(path.c_str(), &format) != CERR_OK ||
      CapsSessionCreateFromFile(path.c_str(), format, &session) != CERR_OK)
    return picture;
  CapsSessionSetDecoderOption(session, 0);
  int32_t width = 0, height = 0;
  CapsSessionGetSourceSize(session, &width, &height);
  // A quarter turn exchanges the sides, so the aspect, crop and size below describe the turned
  // picture: 640 by 480 at 90 degrees counts as 480 by 640.
  if (rotation == 90 || rotation == 270) std::swap(width, height);
  if (rotation != 0 && CapsRotationBegin(session) == CERR_OK) {
    CapsRotationSet(session, rotation == 90 ? CAPS_ROTATE_90 : rotation == 180 ? CAPS_ROTATE_180 : CAPS_ROTATE_270);
    CapsRotationEnd(session);
  }
  const float aspect = SourceAspect(width, height);
  const AspectClass aspectClass = ClassifyAspect(aspect, DecodeTaskClassTable(IsPanelHVGA()));
  if (aspectClass.needsCrop && !whole) {
    const CropRect crop = ComputeCrop(width, height, aspectClass);
    CapsCropAdd(session, crop.x, crop.y, crop.width, crop.height);
  }
  const TextureSize size = ComputeTextureSize(aspectClass, aspect, GetTextureResolutions());
  const std::size_t stride = PixelRowBytes(size.width);
  std::vector<BYTE> block(stride * size.height);
  CapsBuffer buffer{static_cast<uint32_t>(block.size()), block.data()};
  const CapsRawImage target{&buffer, static_cast<int32_t>(size.width), static_cast<int32_t>(size.height),
                            static_cast<int32_t>(stride), CAPS_COLOUR_RGB565};
  const bool rendered = CapsSessionRenderToRawImage(session, &target, 1, nullptr) == CERR_OK;
  CapsSessionDestroy(session);
  if (!rendered) return picture;
  if (!whole) DrawWhiteFrame(block.data(), size.width, size.height);
  picture.width = static_cast<int>(size.width);
  picture.height = static_cast<int>(size.height);
  picture.sourceWidth = width;
  picture.sourceHeight = height;
  for (DWORD y = 0; y < size.height; ++y)
    for (DWORD x = 0; x < size.width; ++x) {
      std::uint16_t pixel;
      // Rows start at multiples of the stride, not of the width, so any padding at a row's end is
      // left out of the packed result.
      std::memcpy(&pixel, &block[y * stride + 2 * x], 2);
      picture.pixels.push_back(pixel);
    }
  return picture;
}

}  // namespace

Picture KitTexture(const std::u16string& path) { return KitRender(path, false); }

Picture KitWholePicture(const std::u16string& path) { return KitRender(path, true); }

}  // namespace e2e
