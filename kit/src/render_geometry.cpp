#include "render_geometry.h"

namespace caps {

ImageSize RotatedSize(ImageSize source, int quarterTurns) {
  return quarterTurns % 2 ? ImageSize{source.height, source.width} : source;
}

Rect SourceRectOfView(const Rect& view, ImageSize source, int quarterTurns) {
  switch (quarterTurns) {
    case 1:  // the rotated picture's left edge is the source's bottom edge
      return Rect{view.y, source.height - (view.x + view.width), view.height, view.width};
    case 2:
      return Rect{source.width - (view.x + view.width), source.height - (view.y + view.height), view.width,
                  view.height};
    case 3:  // its left edge is the source's top edge
      return Rect{source.width - (view.y + view.height), view.x, view.height, view.width};
    default:
      return view;
  }
}

}  // namespace caps
