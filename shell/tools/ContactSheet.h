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
  // Each picture is fitted into a square box of `box` pixels, never enlarged.
  ContactSheet(int columns, int box);

  // Appends a cell: the picture (an empty one draws a crossed box) and up to two label
  // lines, cut to the cell's width.
  void Add(const dravik::Image& picture, const std::string& firstLine, const std::string& secondLine);
  int Count() const { return static_cast<int>(m_Cells.size()); }

  // The sheet as an image: ceil(count / columns) rows of cells, at least one cell wide.
  // False when the sheet would not fit the image limits.
  bool Compose(dravik::Image* out) const;

  int CellWidth() const;
  int CellHeight() const;

 private:
  struct Cell {
    int width = 0, height = 0;  // of the fitted picture
    std::vector<std::uint16_t> pixels;
    std::string lines[2];
  };
  void DrawCell(const Cell& cell, int left, int top, std::vector<std::uint16_t>& canvas, int canvasWidth) const;

  int m_Columns;
  int m_Box;
  std::vector<Cell> m_Cells;
};

}  // namespace shell
