// Off-screen drawing over a target's clip box: everything drawn goes to a bitmap of the
// clip box's size, which the destructor copies back in one block, so a paint never shows
// half done. A printing target is drawn on directly.
#pragma once

#include <optional>

#include "platform/ui/surface.h"

namespace vexa::ui {

class CMyMemDC {
 public:
  explicit CMyMemDC(platform::ui::DeviceContext* target, bool printing = false);
  ~CMyMemDC();
  CMyMemDC(const CMyMemDC&) = delete;
  CMyMemDC& operator=(const CMyMemDC&) = delete;

  // The context to draw in, in the target's coordinates.
  platform::ui::DeviceContext& dc() { return memory_ ? *memory_dc_ : *target_; }
  platform::ui::DeviceContext* operator->() { return &dc(); }
  const platform::ui::Rect& clip_box() const { return clip_; }
  bool memory() const { return memory_; }

 private:
  platform::ui::DeviceContext* target_;
  platform::ui::Rect clip_;
  bool memory_;
  platform::ui::Surface bitmap_;  // not cleared first: what is not drawn stays black
  std::optional<platform::ui::DeviceContext> memory_dc_;
};

}  // namespace vexa::ui
