#include "ContactSheet.h"

#include <algorithm>

#include "BitmapFont.h"
#include "host/dravik/Image.h"
#include "platform/wide.h"
#include "shell/tools/ImageResize.h"

namespace shell {
namespace {

constexpr std::uint16_t kBackground = 0x2104;  // dark grey
constexpr std::uint16_t kEmptyBox = 0x4208;
constexpr std::uint16_t kText = 0xFFFF;
constexpr int kPadding = 8;
constexpr int kLineHeight = kGlyphHeight + 3;

// The characters of UTF-8 text, each ill-formed sequence one U+FFFD.
std::u32string Characters(const std::string& utf8) {
  const std::u16string units = platform::Utf8ToUtf16(utf8);
  std::u32string characters;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                      units[i + 1] <= 0xDFFF;
    characters.push_back(pair ? 0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00) : unit);
  }
  return characters;
}

}  // namespace

ContactSheet::ContactSheet(int columns, int box) : m_Columns(std::max(columns, 1)), m_Box(std::max(box, 16)) {}

int ContactSheet::CellWidth() const { return m_Box + 2 * kPadding; }
int ContactSheet::CellHeight() const { return m_Box + 2 * kPadding + 2 * kLineHeight; }

void ContactSheet::Add(const dravik::Image& picture, double aspect, const std::string& firstLine,
                       const std::string& secondLine) {
  Cell cell;
  if (picture.Pixels() && picture.GetWidth() > 0 && picture.GetHeight() > 0) {
    // Kept no larger than the box on either side, all that any aspect's fit can use.
    cell.width = std::min(picture.GetWidth(), m_Box);
    cell.height = std::min(picture.GetHeight(), m_Box);
    cell.pixels = ResamplePixels(picture, cell.width, cell.height);
    cell.aspect = static_cast<double>(picture.GetWidth()) / picture.GetHeight();
  }
  const std::size_t fits = static_cast<std::size_t>(CellWidth() - kPadding) / kGlyphAdvance;
  const std::string* lines[2] = {&firstLine, &secondLine};
  for (int i = 0; i < 2; ++i) {
    cell.lines[i] = Characters(*lines[i]);
    if (cell.lines[i].size() > fits && fits > 3) cell.lines[i] = cell.lines[i].substr(0, fits - 3) + U"...";
  }
  m_Cells.push_back(std::move(cell));
  SetLastAspect(aspect);
}

void ContactSheet::SetLastAspect(double aspect) {
  // Aspects beyond the box's side to one pixel would fit no pixel; NaN fails the test.
  if (m_Cells.empty() || m_Cells.back().pixels.empty() || !(aspect >= 1.0 / m_Box && aspect <= m_Box)) return;
  m_Cells.back().aspect = aspect;
}

std::vector<std::uint16_t> ContactSheet::FittedPicture(const Cell& cell, int* width, int* height) const {
  // The shorter side truncated, as the picture's own would be when scaled; the guard
  // keeps a side that is whole in exact arithmetic from falling to the integer below.
  const int side = std::min(m_Box, std::max(cell.width, cell.height));
  const double shorter = cell.aspect >= 1 ? side / cell.aspect : side * cell.aspect;
  const int cut = std::max(1, static_cast<int>(shorter + 1e-9));
  *width = cell.aspect >= 1 ? side : cut;
  *height = cell.aspect >= 1 ? cut : side;
  dravik::Image picture;
  if (!picture.LoadPixels(cell.width, cell.height, cell.pixels.data())) return {};
  return ResamplePixels(picture, *width, *height);
}

void ContactSheet::DrawCell(const Cell& cell, int left, int top, std::vector<std::uint16_t>& canvas,
                            int canvasWidth) const {
  auto put = [&](int x, int y, std::uint16_t colour) { canvas[static_cast<std::size_t>(y) * canvasWidth + x] = colour; };
  const int boxLeft = left + kPadding, boxTop = top + kPadding;
  int width = 0, height = 0;
  const std::vector<std::uint16_t> pixels = cell.pixels.empty() ? cell.pixels : FittedPicture(cell, &width, &height);
  if (pixels.empty()) {
    for (int y = 0; y < m_Box; ++y)
      for (int x = 0; x < m_Box; ++x) put(boxLeft + x, boxTop + y, (x == y || x == m_Box - 1 - y) ? kText : kEmptyBox);
  } else {
    const int offsetX = (m_Box - width) / 2, offsetY = (m_Box - height) / 2;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        put(boxLeft + offsetX + x, boxTop + offsetY + y, pixels[static_cast<std::size_t>(y) * width + x]);
  }
  for (int line = 0; line < 2; ++line) {
    const int textTop = boxTop + m_Box + 3 + line * kLineHeight;
    int x = boxLeft;
    for (char32_t ch : cell.lines[line]) {
      for (int c = 0; c < kGlyphWidth; ++c) {
        const std::uint8_t bits = GlyphColumn(ch, c);
        for (int r = 0; r < kGlyphHeight; ++r)
          if (bits & (1u << r)) put(x + c, textTop + r, kText);
      }
      x += kGlyphAdvance;
    }
  }
}

bool ContactSheet::Compose(dravik::Image* out) const {
  const int count = std::max(Count(), 1);
  const int columns = std::min(m_Columns, count);
  const int rows = (count + columns - 1) / columns;
  const long long width = static_cast<long long>(columns) * CellWidth();
  const long long height = static_cast<long long>(rows) * CellHeight();
  if (width > 16384 || height > 16384) return false;
  std::vector<std::uint16_t> canvas(static_cast<std::size_t>(width * height), kBackground);
  for (int i = 0; i < Count(); ++i)
    DrawCell(m_Cells[i], (i % columns) * CellWidth(), (i / columns) * CellHeight(), canvas, static_cast<int>(width));
  return out->LoadPixels(static_cast<int>(width), static_cast<int>(height), canvas.data());
}

}  // namespace shell
