// A decode scheduler on a fresh root over a list of small JPEGs whose flat colour
// names their item, with a test item source and a listener that records what it hears.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "decode/jpeg_fixture.h"
#include "engine/BitmapFile.h"
#include "engine/DecodeFinishedListener.h"
#include "engine/IAlbumItemSource.h"
#include "engine/ImageProvider.h"
#include "foundation/CountedAllocation.h"
#include "support/logged_test.h"

namespace scheduler_fixture {

using decode_fixture::Rgb;

// The media list as the scheduler reads it; the tests edit it only while the decode
// thread is paused or not running, as the media module's list is.
class TestItemSource : public IAlbumItemSource {
 public:
  struct Item {
    std::u16string path;
    MediaType type = kMediaImage;
    std::u16string preRendered;
    DWORD width = 0;
    DWORD height = 0;
  };

  void Add(Item item) { items_.push_back(std::move(item)); }
  void Add(std::u16string path, MediaType type = kMediaImage) {
    Item item;
    item.path = std::move(path);
    item.type = type;
    Add(std::move(item));
  }
  void Remove(DWORD index) { items_.erase(items_.begin() + index); }

  DWORD GetCount() override { return static_cast<DWORD>(items_.size()); }
  bool GetItemPath(LONG index, WCHAR path[MAX_PATH], MediaType* type) override {
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return false;
    Copy(items_[index].path, path);
    *type = items_[index].type;
    return true;
  }
  bool GetItemCacheInfo(LONG index, WCHAR path[MAX_PATH], DWORD* width, DWORD* height) override {
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return false;
    const Item& item = items_[index];
    if (item.preRendered.empty() || item.width == 0 || item.height == 0) return false;
    Copy(item.preRendered, path);
    *width = item.width;
    *height = item.height;
    return true;
  }

 private:
  static void Copy(const std::u16string& from, WCHAR* to) {
    const std::size_t n = from.size() < MAX_PATH - 1 ? from.size() : MAX_PATH - 1;
    from.copy(to, n);
    to[n] = 0;
  }

  std::vector<Item> items_;
};

class RecordingListener : public DecodeFinishedListener {
 public:
  void OnDecodeFinished(DWORD index, int hasBuffer) override {
    std::lock_guard<std::mutex> guard(lock_);
    calls_.emplace_back(index, hasBuffer);
  }
  std::vector<std::pair<DWORD, int>> Calls() const {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::pair<DWORD, int>> calls_;
};

// A colour of its own for each of 64 items, 85 levels apart in every channel.
inline Rgb ItemColour(DWORD item) {
  static const JSAMPLE kLevels[] = {0, 85, 170, 255};
  return Rgb{kLevels[item % 4], kLevels[(item / 4) % 4], kLevels[(item / 16) % 4]};
}

inline std::u16string ItemPath(DWORD item) {
  char name[32];
  std::snprintf(name, sizeof name, "%02u", static_cast<unsigned>(item));
  return u"\\photos\\item" + std::u16string(name, name + std::char_traits<char>::length(name)) + u".jpg";
}

// A flat JPEG of the item's colour; 4:3, so that it is rendered uncropped.
inline std::string ItemJpeg(DWORD item, int width = 64, int height = 48) {
  const Rgb colour = ItemColour(item);
  return decode_fixture::Jpeg(width, height, [colour](int, int, int, int) { return colour; });
}

// An in-memory BMP copied out of the counted block it came in.
struct Bitmap {
  std::vector<BYTE> bytes;
  DWORD Width() const { return Dword(18); }
  DWORD Height() const { return Dword(22); }
  DWORD Dword(std::size_t at) const {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<DWORD>(bytes[at + 3]) << 24;
  }
  WORD Pixel(DWORD x, DWORD y) const {  // y from the top row
    const std::size_t row = PixelRowBytes(Width());
    const std::size_t at = kBitmapHeaderBytes + row * (Height() - 1 - y) + 2 * x;
    return static_cast<WORD>(bytes[at] | bytes[at + 1] << 8);
  }
};

inline Bitmap TakeBitmap(BYTE* block, DWORD size) {
  Bitmap bitmap{std::vector<BYTE>(block, block + size)};
  CountedFree(block);
  return bitmap;
}

inline bool Near(int channel5or6, int bits, JSAMPLE expected) {
  const int value = channel5or6 * 255 / ((1 << bits) - 1);
  return std::abs(value - expected) <= 24;
}

// Every pixel inside the one-pixel frame has the colour, and the block is complete.
inline ::testing::AssertionResult IsWholePictureIn(const Bitmap& bitmap, Rgb colour) {
  if (bitmap.bytes.size() < kBitmapHeaderBytes) return ::testing::AssertionFailure() << "no header";
  const DWORD width = bitmap.Width();
  const DWORD height = bitmap.Height();
  if (bitmap.bytes.size() != kBitmapHeaderBytes + PixelRowBytes(width) * height) {
    return ::testing::AssertionFailure() << "block of " << bitmap.bytes.size() << " bytes for " << width << "x"
                                         << height;
  }
  for (DWORD y = 1; y + 1 < height; ++y) {
    for (DWORD x = 1; x + 1 < width; ++x) {
      const WORD p = bitmap.Pixel(x, y);
      if (!Near(p >> 11, 5, colour.r) || !Near((p >> 5) & 0x3F, 6, colour.g) || !Near(p & 0x1F, 5, colour.b)) {
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex << p;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class SchedulerTest : public LoggedTest {
 protected:
  void TearDown() override {
    provider_.Deinit();
    LoggedTest::TearDown();
  }

  // Items 0 to count - 1, each a JPEG of its own colour.
  void MakeList(DWORD count) {
    for (DWORD k = 0; k < count; ++k) AddItem(k);
  }
  void AddItem(DWORD item) {
    WriteDeviceFile(ItemPath(item), ItemJpeg(item));
    source_.Add(ItemPath(item));
  }
  // An item whose file is no image.
  void AddBrokenItem(DWORD item) {
    WriteDeviceFile(ItemPath(item), "not a picture");
    source_.Add(ItemPath(item));
  }

  void InitAndReset(ShareImageCacher* cacher = nullptr) {
    provider_.Init(&source_, &listener_, nullptr, cacher);
    provider_.ResetItems();
  }

  // Makes `current` the current item, starts or wakes the decode thread and waits
  // until it has paused itself with everything done for that item.
  void RunAround(DWORD current) {
    const std::size_t seen = Count(u"Finish all decode task for current.");
    provider_.SetCurrentItem(current);
    provider_.Start();
    ASSERT_TRUE(WaitForLine(u"Finish all decode task for current.", seen));
    ASSERT_TRUE(provider_.Pause(TRUE));
  }

  // Lines whose text, after the logger's bracketed prefix, is exactly `text`.
  std::size_t CountLine(std::u16string_view text) const {
    std::size_t count = 0;
    for (std::u16string line : capture_.Lines()) {
      while (!line.empty() && (line.back() == u'\n' || line.back() == u'\r')) line.pop_back();
      const std::size_t end = line.rfind(u']');
      if (end != std::u16string::npos && std::u16string_view(line).substr(end + 1) == text) ++count;
    }
    return count;
  }

  // The item's picture from its decode buffer; empty when it is not there.
  Bitmap BufferedPicture(DWORD index, DWORD* sourceWidth = nullptr, DWORD* sourceHeight = nullptr) {
    BYTE* block = nullptr;
    DWORD size = 0;
    DWORD width = 0;
    DWORD height = 0;
    if (!provider_.GetImageBitmap(index, &block, &size, &width, &height)) return {};
    if (sourceWidth) *sourceWidth = width;
    if (sourceHeight) *sourceHeight = height;
    return TakeBitmap(block, size);
  }

  // The item's picture from a forced request; empty when the request failed.
  Bitmap Forced(DWORD index, bool* ok, DWORD* sourceWidth = nullptr, DWORD* sourceHeight = nullptr) {
    BYTE* block = nullptr;
    DWORD size = 0;
    DWORD width = 0;
    DWORD height = 0;
    *ok = provider_.ForceGetImageBitmap(index, &block, &size, &width, &height);
    if (!*ok) return {};
    if (sourceWidth) *sourceWidth = width;
    if (sourceHeight) *sourceHeight = height;
    return TakeBitmap(block, size);
  }

  // The items whose decodes the main task set up, in order, from its log lines.
  std::vector<DWORD> DecodesSetUp() const {
    static const std::regex kSetUp(R"((\d+) \\photos\\item\d+\.jpg  \d)");
    std::vector<DWORD> items;
    for (const std::string& line : capture_.Utf8Lines()) {
      std::smatch match;
      if (line.find("InitTask") == std::string::npos && std::regex_search(line, match, kSetUp)) {
        items.push_back(static_cast<DWORD>(std::stoul(match[1])));
      }
    }
    return items;
  }

  TestItemSource source_;
  RecordingListener listener_;
  ImageProvider provider_;
};

}  // namespace scheduler_fixture
