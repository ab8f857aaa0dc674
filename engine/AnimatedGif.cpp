/*
 * Decides whether a GIF holds at least two whole images by walking its block structure, without
 * decoding pixels. The path version reads the file into one counted block and hands the bytes
 * actually read to the data version. That one checks the signature, steps over the header and
 * global colour table, then goes block by block through a bounds-checked cursor. Bad or truncated
 * input ends the walk early, and the count reached so far gives the answer.
 */
#include "engine/AnimatedGif.h"

#include <cstring>

#include "DebLog/DebLog.h"
#include "foundation/CountedBlock.h"
#include "foundation/ScopedKernelHandle.h"
#include "platform/files.h"
#include "platform/handles.h"

namespace {

constexpr LPCWSTR kSourceName = u".\\ZAVAlbumModule";

constexpr BYTE kExtensionIntroducer = 0x21;
constexpr BYTE kImageIntroducer = 0x2C;
constexpr BYTE kTrailer = 0x3B;
constexpr BYTE kGraphicControlLabel = 0xF9;
constexpr std::size_t kHeaderBytes = 13;  // signature and logical screen descriptor
constexpr std::size_t kImageDescriptorBytes = 9;
constexpr std::size_t kGraphicControlBytes = 5;

// Bytes of the colour table that a packed byte with bit 7 set announces.
std::size_t ColourTableBytes(BYTE packed) { return 3u << ((packed & 7) + 1); }

// A cursor over the file's bytes that refuses to pass their end.
class GifReader {
 public:
  GifReader(const BYTE* data, std::size_t size) : m_data(data), m_size(size) {}

  std::size_t Position() const { return m_position; }
  // Subtracting from m_size, after checking position against it, keeps a huge count from wrapping
  // round as position + count could.
  bool HasBytes(std::size_t position, std::size_t count) const {
    return position <= m_size && count <= m_size - position;
  }
  bool ReadByte(BYTE* value) {
    if (!HasBytes(m_position, 1)) return false;
    *value = m_data[m_position++];
    return true;
  }
  // Unchecked: the caller must have confirmed the position with HasBytes.
  BYTE ByteAt(std::size_t position) const { return m_data[position]; }
  bool Skip(std::size_t count) {
    if (!HasBytes(m_position, count)) return false;
    m_position += count;
    return true;
  }
  // Skips data sub-blocks up to and including the zero-size terminator.
  bool SkipSubBlocks() {
    BYTE blockSize = 0;
    do {
      // A failed step leaves the cursor mid-block, so callers give up on false. The bytes 02 AA BB
      // 00 move it by four: size, two data bytes, terminator.
      if (!ReadByte(&blockSize) || !Skip(blockSize)) return false;
    } while (blockSize != 0);
    return true;
  }

 private:
  const BYTE* m_data;
  std::size_t m_size;
  std::size_t m_position = 0;
};

}  // namespace

bool IsAnimatedGifData(const BYTE* data, std::size_t size) {
  if (!data || size < kHeaderBytes) return false;
  if (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0) return false;

  GifReader reader(data, size);
  BYTE screenPacked = 0;
  // These three steps need no check: 10 + 1 + 2 is exactly the 13 bytes guaranteed above.
  reader.Skip(6 + 4);  // signature, screen width and height
  reader.ReadByte(&screenPacked);
  reader.Skip(2);  // background colour index, pixel aspect ratio
  // A packed byte of 0xF7 has bit 7 set and low bits 7, so 3 << 8 = 768 bytes are skipped.
  if ((screenPacked & 0x80) && !reader.Skip(ColourTableBytes(screenPacked))) return false;

  int images = 0;
  bool haveGraphicControl = false;
  std::size_t graphicControl = 0;
  BYTE introducer = 0;
  while (images < 2 && reader.ReadByte(&introducer) && introducer != kTrailer) {
    if (!reader.HasBytes(reader.Position(), 1)) break;  // nothing follows the introducer
    if (introducer == kExtensionIntroducer) {
      BYTE label = 0;
      reader.ReadByte(&label);
      // Any other extension clears the flag, so only a graphic control directly before an image is
      // checked.
      haveGraphicControl = label == kGraphicControlLabel;
      // Points at the block's size byte, which must be 4 when the image arrives.
      graphicControl = reader.Position();
      if (!reader.SkipSubBlocks()) break;
    } else if (introducer == kImageIntroducer) {
      if (haveGraphicControl &&
          (!reader.HasBytes(graphicControl, kGraphicControlBytes) || reader.ByteAt(graphicControl) != 4)) {
        break;
      }
      if (!reader.HasBytes(reader.Position(), kImageDescriptorBytes)) break;
      const BYTE imagePacked = reader.ByteAt(reader.Position() + kImageDescriptorBytes - 1);
      reader.Skip(kImageDescriptorBytes);
      if ((imagePacked & 0x80) && !reader.Skip(ColourTableBytes(imagePacked))) break;
      if (!reader.Skip(1) || !reader.SkipSubBlocks()) break;  // LZW minimum code size, then the data
      // Counted only once its data reached the terminator, so a second image cut short does not
      // count.
      ++images;
      haveGraphicControl = false;
    } else {
      break;
    }
  }
  return images >= 2;
}

bool IsAnimatedGif(LPCWSTR path) {
  ScopedFileHandle file(
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  const DWORD size = GetFileSize(file.Get(), nullptr);
  if (size == INVALID_FILE_SIZE || size < kHeaderBytes) return false;  // too short to hold a GIF header
  const CountedBlock data = CountedBlock::Allocate(size);
  if (!data) {
    DEBLOG(u"elog %d %s %d", static_cast<int>(size), kSourceName, __LINE__);
    return false;
  }
  DWORD bytesRead = 0;
  // A failed read becomes zero bytes, which the header size check turns into false.
  if (!ReadFile(file.Get(), data.Get(), size, &bytesRead, nullptr)) bytesRead = 0;
  file.Reset();
  return IsAnimatedGifData(data.Get(), bytesRead);
}
