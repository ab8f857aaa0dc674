// A contact sheet: the pictures of an album in a grid, each with a label under it,
// composed in RGB565 and handed out as a dravik::Image that the shell writes to a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dravik {
class Image;
}

namespace shell {

class ContactSheet {
 public:
  // Each picture is fitted into a square box of `box` pixels, its longer side no
  // longer than the picture's own.
  ContactSheet(int columns, int box);

  // Appends a cell: the picture (an empty one draws a crossed box) and up to two label
  // lines in UTF-8, one glyph a character, cut to the cell's width between characters. The picture is shown at `aspect` (width over
  // height), the aspect of what it shows when its pixels hold that squeezed; at its own
  // aspect when `aspect` is not a positive number.
  void Add(const dravik::Image& picture, double aspect, const std::string& firstLine, const std::string& secondLine);
  // Shows the last cell's picture at `aspect`, as if it had been given to Add; nothing
  // when there is no cell or `aspect` is not a positive number.
  void SetLastAspect(double aspect);
  int Count() const { return static_cast<int>(m_Cells.size()); }

  // The sheet as an image: ceil(count / columns) rows of cells, at least one cell wide.
  // False when the sheet would not fit the image limits.
  bool Compose(dravik::Image* out) const;

  int CellWidth() const;
  int CellHeight() const;

 private:
  struct Cell {
    int width = 0, height = 0;  // of the picture as kept, neither side past the box
    std::vector<std::uint16_t> pixels;
    double aspect = 0;  // at which it is shown
    std::u32string lines[2];
  };
  void DrawCell(const Cell& cell, int left, int top, std::vector<std::uint16_t>& canvas, int canvasWidth) const;
  // The cell's picture fitted into the box at its aspect; its size in `width`, `height`.
  std::vector<std::uint16_t> FittedPicture(const Cell& cell, int* width, int* height) const;

  int m_Columns;
  int m_Box;
  std::vector<Cell> m_Cells;
};

}  // namespace shell
