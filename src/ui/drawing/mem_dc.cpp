#include "ui/drawing/mem_dc.h"

namespace vexa::ui {

using namespace platform::ui;

CMyMemDC::CMyMemDC(DeviceContext* target, bool printing)
    : target_(target), clip_(target->ClipBox()), memory_(!printing) {
  if (!memory_) return;
  bitmap_ = Surface(clip_.width(), clip_.height());
  // The window origin at the clip box's top-left: (clip.left, clip.top) is the bitmap's (0, 0).
  memory_dc_.emplace(bitmap_, Point{-clip_.left, -clip_.top}, bitmap_.bounds());
  memory_dc_->SetBkColor(target->bk_color());
  memory_dc_->SetTextColor(target->text_color());
}

CMyMemDC::~CMyMemDC() {
  if (!memory_) return;
  DeviceContext source(bitmap_);
  target_->BitBlt(clip_.left, clip_.top, clip_.width(), clip_.height(), source, 0, 0);
}

}  // namespace vexa::ui
