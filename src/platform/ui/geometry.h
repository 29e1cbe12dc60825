// Points, rectangles and regions of the stand-in window system.
//
// Rectangles are half-open: they hold the points with left <= x < right and
// top <= y < bottom, so a rectangle's width is right - left and two rectangles that
// share an edge do not overlap.
#pragma once

#include <algorithm>
#include <vector>

namespace vexa::platform::ui {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  static Rect FromSize(int x, int y, int width, int height) { return {x, y, x + width, y + height}; }
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  Rect Intersect(const Rect& o) const {
    Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    return r.empty() ? Rect{} : r;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A window's visible shape: the union of rectangles, in the window's own coordinates.
class Region {
 public:
  Region() = default;
  explicit Region(std::vector<Rect> rects) : rects_(std::move(rects)) {}
  static Region FromRect(const Rect& r) { return Region({r}); }

  void Add(const Rect& r) {
    if (!r.empty()) rects_.push_back(r);
  }
  bool Contains(Point p) const {
    return std::any_of(rects_.begin(), rects_.end(), [&](const Rect& r) { return r.Contains(p); });
  }
  const std::vector<Rect>& rects() const { return rects_; }

 private:
  std::vector<Rect> rects_;
};

}  // namespace vexa::platform::ui
