// The X11 back end of the presenter: one X window for each visible top-level window,
// repainted from Snapshot when the window system changes, its shape from the window's
// region; X pointer and key events become InputMouse and InputKey calls.
//
// Only the presenter thread talks to its display. The presenter reads the window system
// through its public calls and never changes it, except for kClose posted when the user
// closes an X window.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/framework.h"
#include "platform/ui/presenter.h"
#include "platform/ui/presenter_backend.h"
#include "platform/ui/queue.h"
#include "platform/ui/windows.h"

// Xlib's headers define macros (None, Bool, Status...), so they come after ours.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

namespace vexa::platform::ui::detail {
namespace {

// A burst of changes (a mouse sweep over buttons, a live image) is painted at most this
// often; when nothing changes nothing is painted.
constexpr auto kPaintInterval = std::chrono::milliseconds(16);
// A held Alt key repeats like a held letter, as the dialogs expect (they show their hint
// letters after a few repeats); X does not repeat modifier keys.
constexpr auto kAltRepeatDelay = std::chrono::milliseconds(500);
constexpr auto kAltRepeatInterval = std::chrono::milliseconds(33);
// Windows larger than this on a side are not shown (a snapshot of one would be huge).
constexpr int kMaxSide = 8192;

// X errors are the presenter's own business: a protocol error on one of its displays is
// noted and ignored, a lost connection ends the presenter; neither ends the process. The
// handlers are process-wide, so errors of other displays go to the handlers set before.
std::mutex g_displays_mutex;
std::set<Display*> g_displays;  // the presenters' displays
std::set<Display*> g_lost;      // of these, the ones whose connection was lost
XErrorHandler g_previous_error = nullptr;
XIOErrorHandler g_previous_io_error = nullptr;

bool IsOurs(Display* display) {
  std::lock_guard lock(g_displays_mutex);
  return g_displays.contains(display);
}

int OnXError(Display* display, XErrorEvent* event) {
  if (IsOurs(display)) return 0;
  return g_previous_error != nullptr ? g_previous_error(display, event) : 0;
}

int OnXIoError(Display* display) {
  if (IsOurs(display)) {
    std::lock_guard lock(g_displays_mutex);
    g_lost.insert(display);
    return 0;
  }
  return g_previous_io_error != nullptr ? g_previous_io_error(display) : 0;
}

#ifdef VEXA_HAVE_XIO_EXIT_HANDLER
// Called in place of exit() when the connection of one of our displays is lost.
void OnXIoErrorExit(Display* display, void*) {
  std::lock_guard lock(g_displays_mutex);
  g_lost.insert(display);
}
#endif

// Puts the handlers that were there before back when the library is unloaded, so that no
// handler of an unloaded library stays set; a handler someone set after ours stays.
struct ErrorHandlersInstalled {
  bool installed = false;
  ~ErrorHandlersInstalled() {
    if (!installed) return;
    if (XErrorHandler now = XSetErrorHandler(g_previous_error); now != &OnXError) XSetErrorHandler(now);
    if (XIOErrorHandler now = XSetIOErrorHandler(g_previous_io_error); now != &OnXIoError) XSetIOErrorHandler(now);
  }
} g_error_handlers;

void InstallErrorHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_previous_error = XSetErrorHandler(&OnXError);
    g_previous_io_error = XSetIOErrorHandler(&OnXIoError);
    g_error_handlers.installed = true;
  });
}

bool Lost(Display* display) {
  std::lock_guard lock(g_displays_mutex);
  return g_lost.contains(display);
}

// The window system's key code of an X key, 0 for keys it has no code for.
std::uint32_t KeyOf(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<std::uint32_t>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<std::uint32_t>(sym);
  if (sym >= XK_0 && sym <= XK_9) return static_cast<std::uint32_t>(sym);
  switch (sym) {
    case XK_Return:
    case XK_KP_Enter: return kKeyReturn;
    case XK_Escape: return kKeyEscape;
    case XK_Up:
    case XK_KP_Up: return kKeyUp;
    case XK_Down:
    case XK_KP_Down: return kKeyDown;
    case XK_Left:
    case XK_KP_Left: return kKeyLeft;
    case XK_Right:
    case XK_KP_Right: return kKeyRight;
    case XK_Home:
    case XK_KP_Home: return kKeyHome;
    case XK_End:
    case XK_KP_End: return kKeyEnd;
    case XK_Page_Up:
    case XK_KP_Page_Up: return kKeyPageUp;
    case XK_Page_Down:
    case XK_KP_Page_Down: return kKeyPageDown;
    case XK_Alt_L:
    case XK_Alt_R: return kKeyAlt;
    default: return 0;
  }
}

std::uint32_t ModifiersOf(unsigned int state) {
  std::uint32_t modifiers = 0;
  if ((state & Mod1Mask) != 0) modifiers |= kModAlt;
  if ((state & ControlMask) != 0) modifiers |= kModControl;
  if ((state & ShiftMask) != 0) modifiers |= kModShift;
  return modifiers;
}

// X coordinates and sizes are 16 bits on the wire.
short ClampCoordinate(int v) { return static_cast<short>(std::clamp(v, -32768, 32767)); }
unsigned short ClampSize(int v) { return static_cast<unsigned short>(std::clamp(v, 0, 65535)); }

// How a 0x00RRGGBB pixel becomes a pixel of a true-colour visual.
class PixelFormat {
 public:
  explicit PixelFormat(const Visual* visual)
      : red_(visual->red_mask), green_(visual->green_mask), blue_(visual->blue_mask) {}
  unsigned long Pixel(Color c) const {
    return Channel((c >> 16) & 0xFF, red_) | Channel((c >> 8) & 0xFF, green_) | Channel(c & 0xFF, blue_);
  }
  // The pixels can be handed to X as they are.
  bool Native(const XImage& image) const {
    const bool little = [] {
      const std::uint16_t probe = 1;
      return *reinterpret_cast<const unsigned char*>(&probe) == 1;
    }();
    return image.bits_per_pixel == 32 && red_ == 0xFF0000 && green_ == 0xFF00 && blue_ == 0xFF &&
           image.byte_order == (little ? LSBFirst : MSBFirst);
  }

 private:
  static unsigned long Channel(unsigned long value, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    int bits = 0;
    while (((mask >> (shift + bits)) & 1) != 0) ++bits;
    const unsigned long scaled = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
    return (scaled << shift) & mask;
  }
  unsigned long red_, green_, blue_;
};

// What the X window of one window-system window shows now.
struct Shown {
  ::Window xid = 0;
  Rect rect;
  std::optional<std::vector<Rect>> shape;  // none: the whole rectangle
  std::string title;
  bool mapped = false;
  Surface picture;
};

// A window of the application that a window of the window system stands for: what the
// presenter last did to it, and what it paints into it.
struct Foreign {
  ::Window xid = 0;
  Rect rect;  // the stand-in's rectangle last carried over
  bool visible = false;
  int width = 0, height = 0;  // the X window's size now
  int depth = 0;
  Visual* visual = nullptr;
  GC gc = nullptr;
  std::shared_ptr<const Surface> picture;  // last painted
};

class X11Presenter {
 public:
  X11Presenter(Display* display, const PresenterLink& link) : display_(display), link_(link) {}

  // Picks a true-colour visual; false when the display has none.
  bool Init() {
    screen_ = DefaultScreen(display_);
    root_ = RootWindow(display_, screen_);
    // The screen's own visual when it is true-colour, else one of the usual depths (not 32:
    // its pixels would carry an alpha the pictures do not have).
    visual_ = DefaultVisual(display_, screen_);
    depth_ = DefaultDepth(display_, screen_);
    if (visual_->c_class != TrueColor || depth_ > 24) {
      XVisualInfo info{};
      const int depths[] = {24, 16, 15};
      visual_ = nullptr;
      for (int depth : depths) {
        if (XMatchVisualInfo(display_, screen_, depth, TrueColor, &info) != 0) {
          visual_ = info.visual;
          depth_ = info.depth;
          break;
        }
      }
      if (visual_ == nullptr) return false;
    }
    colormap_ = XCreateColormap(display_, root_, visual_, AllocNone);
    int event_base = 0, error_base = 0;
    shape_ = XShapeQueryExtension(display_, &event_base, &error_base) != 0;
    wm_protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    wm_delete_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    id_property_ = XInternAtom(display_, kPresenterWindowProperty, False);
    motif_hints_ = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
    net_state_ = XInternAtom(display_, "_NET_WM_STATE", False);
    net_above_ = XInternAtom(display_, "_NET_WM_STATE_ABOVE", False);
    net_name_ = XInternAtom(display_, "_NET_WM_NAME", False);
    net_icon_name_ = XInternAtom(display_, "_NET_WM_ICON_NAME", False);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
    // Dialogs open centred on this screen.
    SetScreenArea(Rect{0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)});
    arrow_ = XCreateFontCursor(display_, XC_left_ptr);
    hand_ = XCreateFontCursor(display_, XC_hand2);
    return true;
  }

  ~X11Presenter() {
    if (Lost(display_)) return;  // nothing can be sent any more
    for (auto& [id, shown] : shown_) XDestroyWindow(display_, shown.xid);
    for (auto& [id, foreign] : foreign_) Forget(foreign);
    XFreeCursor(display_, arrow_);
    XFreeCursor(display_, hand_);
    XFreeColormap(display_, colormap_);
    XFlush(display_);
  }

  // Shows the windows until told to stop; returns why it ended by itself.
  std::string Run() {
    using Clock = std::chrono::steady_clock;
    std::uint64_t painted = ChangeCount() - 1;  // paint once at the start
    Clock::time_point last_paint = Clock::now() - kPaintInterval;
    const int x_fd = ConnectionNumber(display_);
    link_.clear_wake();
    for (;;) {
      if (link_.stop->load()) return {};
      if (Lost(display_)) return LostReason();
      AnswerQueries();
      int timeout_ms = -1;
      if (ChangeCount() != painted) {
        const auto due = last_paint + kPaintInterval;
        const auto now = Clock::now();
        if (now >= due) {
          link_.clear_wake();
          painted = ChangeCount();
          Sync();
          last_paint = Clock::now();
          continue;
        }
        timeout_ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
      }
      if (alt_held_) {
        const auto now = Clock::now();
        if (now >= alt_repeat_at_) {
          InputKey(kKeyAlt, alt_modifiers_, true);
          alt_repeat_at_ = now + kAltRepeatInterval;
        }
        const int alt_ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(alt_repeat_at_ - now).count());
        timeout_ms = timeout_ms < 0 ? alt_ms : std::min(timeout_ms, alt_ms);
      }
      XFlush(display_);
      if (XPending(display_) == 0) {
        pollfd fds[2] = {{link_.wake_fd, POLLIN, 0}, {x_fd, POLLIN, 0}};
        poll(fds, 2, timeout_ms);
        if ((fds[0].revents & POLLIN) != 0) link_.clear_wake();
        if ((fds[1].revents & (POLLHUP | POLLERR)) != 0 && XPending(display_) == 0) {
          // XPending reads the socket and notes a lost connection through the handlers.
          if (!Lost(display_)) return LostReason();
        }
      }
      while (!Lost(display_) && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        HandleEvent(event);
      }
    }
  }

 private:
  // Brings the X windows in line with the window system.
  void Sync() {
    const std::vector<WindowId> tops = GetTopLevelWindows();
    for (auto it = shown_.begin(); it != shown_.end();) {
      if (std::find(tops.begin(), tops.end(), it->first) == tops.end()) {
        XDestroyWindow(display_, it->second.xid);
        it = shown_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = foreign_.begin(); it != foreign_.end();) {
      if (std::find(tops.begin(), tops.end(), it->first) == tops.end()) {
        Forget(it->second);
        it = foreign_.erase(it);
      } else {
        ++it;
      }
    }
    std::vector<::Window> stack;  // front first
    for (WindowId window : tops) {
      if (const std::uintptr_t xid = GetDisplayWindow(window)) {
        FollowForeign(window, static_cast<::Window>(xid));
        continue;
      }
      const Rect rect = GetWindowRect(window);
      const bool showable =
          IsWindowVisible(window) && !rect.empty() && rect.width() <= kMaxSide && rect.height() <= kMaxSide;
      auto it = shown_.find(window);
      if (!showable) {
        if (it != shown_.end() && it->second.mapped) {
          XUnmapWindow(display_, it->second.xid);
          it->second.mapped = false;
        }
        continue;
      }
      if (it == shown_.end()) it = shown_.emplace(window, Create(window, rect)).first;
      Shown& shown = it->second;
      Follow(window, rect, shown);
      Surface picture = Snapshot(window);
      const bool repaint = picture.width() != shown.picture.width() || picture.height() != shown.picture.height() ||
                           picture.pixels() != shown.picture.pixels();
      shown.picture = std::move(picture);
      if (!shown.mapped) {
        XMapWindow(display_, shown.xid);
        shown.mapped = true;
      }
      if (repaint) Put(shown, Rect{0, 0, shown.picture.width(), shown.picture.height()});
      stack.push_back(shown.xid);
    }
    if (stack != stack_ && !stack.empty()) XRestackWindows(display_, stack.data(), static_cast<int>(stack.size()));
    stack_ = stack;
    const Cursor cursor = GetCursor();
    if (cursor != cursor_) {
      cursor_ = cursor;
      for (auto& [id, shown] : shown_) XDefineCursor(display_, shown.xid, XCursor());
    }
  }

  std::string LostReason() const {
    return "the connection to X display \"" + std::string(DisplayString(display_)) + "\" was lost";
  }

  ::Cursor XCursor() const { return cursor_ == Cursor::kHand ? hand_ : arrow_; }

  Shown Create(WindowId window, const Rect& rect) {
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;  // no flash of a background before each paint
    attributes.border_pixel = 0;
    attributes.colormap = colormap_;
    attributes.cursor = XCursor();
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                            KeyReleaseMask | StructureNotifyMask | FocusChangeMask | LeaveWindowMask;
    Shown shown;
    shown.xid = XCreateWindow(display_, root_, ClampCoordinate(rect.left), ClampCoordinate(rect.top),
                              std::max<unsigned>(1, ClampSize(rect.width())),
                              std::max<unsigned>(1, ClampSize(rect.height())), 0, depth_, InputOutput, visual_,
                              CWBackPixmap | CWBorderPixel | CWColormap | CWCursor | CWEventMask, &attributes);
    shown.rect = rect;
    const unsigned long id = window;
    XChangeProperty(display_, shown.xid, id_property_, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&id), 1);
    XSetWMProtocols(display_, shown.xid, &wm_delete_, 1);
    XClassHint class_hint{};
    std::string name = GetClassName(window);
    std::string class_name = "vexabsp";
    class_hint.res_name = name.data();
    class_hint.res_class = class_name.data();
    XSetClassHint(display_, shown.xid, &class_hint);
    XWMHints wm_hints{};
    wm_hints.flags = InputHint;
    wm_hints.input = True;
    XSetWMHints(display_, shown.xid, &wm_hints);
    // An owned window stays with its owner.
    if (auto owner = shown_.find(GetOwner(window)); owner != shown_.end()) {
      XSetTransientForHint(display_, shown.xid, owner->second.xid);
    } else if (const std::uintptr_t application = GetDisplayWindow(GetOwner(window))) {
      XSetTransientForHint(display_, shown.xid, static_cast<::Window>(application));
    }
    if (IsTopmost(window)) {
      XChangeProperty(display_, shown.xid, net_state_, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&net_above_), 1);
    }
    SetSizeHints(shown.xid, rect);
    shown.title = GetWindowText(window);
    SetTitle(shown.xid, shown.title);
    ApplyShape(shown, GetWindowRegion(window));
    return shown;
  }

  // The title as a window manager reads it: the UTF-8 names of current window managers
  // and the older WM_NAME and WM_ICON_NAME.
  void SetTitle(::Window xid, const std::string& title) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
    const int length = static_cast<int>(title.size());
    XChangeProperty(display_, xid, net_name_, utf8_, 8, PropModeReplace, bytes, length);
    XChangeProperty(display_, xid, net_icon_name_, utf8_, 8, PropModeReplace, bytes, length);
    XStoreName(display_, xid, title.c_str());
    XSetIconName(display_, xid, title.c_str());
  }

  // Place and size are the window's own (a window manager is asked not to change them).
  void SetSizeHints(::Window xid, const Rect& rect) {
    XSizeHints hints{};
    hints.flags = USPosition | PPosition | PSize | PMinSize | PMaxSize;
    hints.x = rect.left;
    hints.y = rect.top;
    hints.width = hints.min_width = hints.max_width = std::max(1, rect.width());
    hints.height = hints.min_height = hints.max_height = std::max(1, rect.height());
    XSetWMNormalHints(display_, xid, &hints);
  }

  void Follow(WindowId window, const Rect& rect, Shown& shown) {
    if (rect != shown.rect) {
      SetSizeHints(shown.xid, rect);
      XMoveResizeWindow(display_, shown.xid, ClampCoordinate(rect.left), ClampCoordinate(rect.top),
                        std::max<unsigned>(1, ClampSize(rect.width())),
                        std::max<unsigned>(1, ClampSize(rect.height())));
      shown.rect = rect;
    }
    std::string title = GetWindowText(window);
    if (title != shown.title) {
      shown.title = std::move(title);
      SetTitle(shown.xid, shown.title);
    }
    ApplyShape(shown, GetWindowRegion(window));
  }

  // The window's region as the X window's shape; a shaped window has no frame from a
  // window manager, since the window draws its own.
  void ApplyShape(Shown& shown, const std::optional<Region>& region) {
    std::optional<std::vector<Rect>> shape;
    if (region) shape = region->rects();
    if (shape == shown.shape && shown.xid != 0 && shown.mapped) return;
    shown.shape = shape;
    if (!shape_) return;
    if (!shape) {
      XShapeCombineMask(display_, shown.xid, ShapeBounding, 0, 0, None, ShapeSet);
    } else {
      std::vector<XRectangle> rects;
      rects.reserve(shape->size());
      for (const Rect& r : *shape) {
        if (r.empty()) continue;
        rects.push_back({ClampCoordinate(r.left), ClampCoordinate(r.top), ClampSize(r.width()), ClampSize(r.height())});
      }
      XShapeCombineRectangles(display_, shown.xid, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                              ShapeSet, Unsorted);
    }
    // _MOTIF_WM_HINTS: flags (decorations given), functions, decorations (none or all).
    const unsigned long hints[5] = {2, 0, shape ? 0UL : 1UL, 0, 0};
    XChangeProperty(display_, shown.xid, motif_hints_, motif_hints_, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
  }

  // Puts an area of the window's picture into its X window.
  void Put(const Shown& shown, const Rect& area) {
    const Surface& picture = shown.picture;
    const Rect part = area.Intersect(picture.bounds());
    if (part.empty() || !shown.mapped) return;
    XImage* image =
        XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                     static_cast<unsigned>(picture.width()), static_cast<unsigned>(picture.height()), 32, 0);
    if (image == nullptr) return;
    const PixelFormat format(visual_);
    std::vector<char> converted;
    if (format.Native(*image)) {
      // XPutImage only reads the pixels.
      image->data = reinterpret_cast<char*>(const_cast<Color*>(picture.pixels().data()));
      image->bytes_per_line = picture.width() * 4;
    } else {
      converted.resize(static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(picture.height()));
      image->data = converted.data();
      for (int y = part.top; y < part.bottom; ++y) {
        for (int x = part.left; x < part.right; ++x) XPutPixel(image, x, y, format.Pixel(picture.Pixel(x, y)));
      }
    }
    XPutImage(display_, shown.xid, DefaultGC(display_, screen_), image, part.left, part.top, part.left, part.top,
              static_cast<unsigned>(part.width()), static_cast<unsigned>(part.height()));
    image->data = nullptr;  // the pixels are not X's to free
    XDestroyImage(image);
  }

  // ---- Windows of the application ----

  void AnswerQueries() {
    if (link_.take_query == nullptr) return;
    DisplayQuery query;
    while (link_.take_query(&query)) {
      if (query.kind == DisplayQuery::Kind::kInspect) {
        Inspect(query);
      } else {
        Release(query);
      }
      link_.answer_query(query);
    }
    XFlush(display_);
  }

  // Where a window of the display is and whether it is mapped; not found for an id that
  // names no window (X's error for it is ignored) or one of the presenter's own.
  void Inspect(DisplayQuery& query) {
    query.found = false;
    const auto xid = static_cast<::Window>(query.window);
    for (const auto& [id, shown] : shown_) {
      if (shown.xid == xid) return;
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, xid, &attributes) == 0) return;
    int x = 0, y = 0;
    ::Window child = 0;
    if (XTranslateCoordinates(display_, xid, root_, 0, 0, &x, &y, &child) == 0) return;
    query.found = true;
    query.rect = Rect::FromSize(x, y, attributes.width, attributes.height);
    query.mapped = attributes.map_state != IsUnmapped;
  }

  // Leaves the window where its stand-in was, mapped as it was, and lets go of it.
  void Release(const DisplayQuery& query) {
    const auto xid = static_cast<::Window>(query.window);
    for (auto it = foreign_.begin(); it != foreign_.end(); ++it) {
      if (it->second.xid != xid) continue;
      Forget(it->second);
      foreign_.erase(it);
      break;
    }
    DisplayQuery now = query;
    Inspect(now);
    if (!now.found) return;
    if (now.rect.left != query.rect.left || now.rect.top != query.rect.top) {
      XMoveWindow(display_, xid, ClampCoordinate(query.rect.left), ClampCoordinate(query.rect.top));
    }
    if (now.mapped != query.mapped) {
      if (query.mapped) {
        XMapWindow(display_, xid);
      } else {
        XUnmapWindow(display_, xid);
      }
    }
  }

  void Forget(Foreign& foreign) {
    if (foreign.xid != 0) XSelectInput(display_, foreign.xid, NoEventMask);
    if (foreign.gc != nullptr) XFreeGC(display_, foreign.gc);
    foreign.gc = nullptr;
  }

  // Carries the stand-in's place and visibility over to the application's window, and
  // paints a new picture into it.
  void FollowForeign(WindowId window, ::Window xid) {
    const Rect rect = GetWindowRect(window);
    const bool visible = IsWindowVisible(window);
    auto [it, fresh] = foreign_.try_emplace(window);
    Foreign& foreign = it->second;
    if (fresh) {
      // What the stand-in was made with is where the window is: nothing to carry over.
      foreign.xid = xid;
      foreign.rect = rect;
      foreign.visible = visible;
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display_, xid, &attributes) != 0) {
        foreign.width = attributes.width;
        foreign.height = attributes.height;
        foreign.depth = attributes.depth;
        foreign.visual = attributes.visual;
        foreign.gc = XCreateGC(display_, xid, 0, nullptr);
      }
      // Another client may watch these too; the application's own choice stays.
      XSelectInput(display_, xid, ExposureMask | StructureNotifyMask);
    }
    if (rect.left != foreign.rect.left || rect.top != foreign.rect.top) {
      XMoveWindow(display_, xid, ClampCoordinate(rect.left), ClampCoordinate(rect.top));
    }
    foreign.rect = rect;
    if (visible != foreign.visible) {
      if (visible) {
        XMapWindow(display_, xid);
      } else {
        XUnmapWindow(display_, xid);
      }
      foreign.visible = visible;
    }
    std::shared_ptr<const Surface> picture = GetWindowPicture(window);
    if (picture != foreign.picture) {
      foreign.picture = std::move(picture);
      PaintForeign(foreign);
    }
  }

  // The picture stretched over the window's whole area (the nearest pixel).
  void PaintForeign(const Foreign& foreign) {
    const std::shared_ptr<const Surface>& picture = foreign.picture;
    if (!picture || picture->width() <= 0 || picture->height() <= 0 || foreign.gc == nullptr) return;
    if (foreign.visual == nullptr || foreign.visual->c_class != TrueColor) return;
    const int width = std::min(foreign.width, kMaxSide), height = std::min(foreign.height, kMaxSide);
    if (width <= 0 || height <= 0) return;
    XImage* image = XCreateImage(display_, foreign.visual, static_cast<unsigned>(foreign.depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (image == nullptr) return;
    std::vector<char> bytes(static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height));
    image->data = bytes.data();
    const PixelFormat format(foreign.visual);
    const std::vector<Color>& pixels = picture->pixels();
    const int source_width = picture->width(), source_height = picture->height();
    for (int y = 0; y < height; ++y) {
      const int sy = static_cast<int>(static_cast<long long>(y) * source_height / height);
      for (int x = 0; x < width; ++x) {
        const int sx = static_cast<int>(static_cast<long long>(x) * source_width / width);
        XPutPixel(image, x, y, format.Pixel(pixels[static_cast<std::size_t>(sy) * source_width + sx]));
      }
    }
    XPutImage(display_, foreign.xid, foreign.gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    image->data = nullptr;
    XDestroyImage(image);
  }

  Foreign* ForeignOf(::Window xid) {
    for (auto& [id, foreign] : foreign_) {
      if (foreign.xid == xid) return &foreign;
    }
    return nullptr;
  }

  void HandleForeignEvent(Foreign& foreign, const XEvent& event) {
    switch (event.type) {
      case Expose:
        if (event.xexpose.count == 0) PaintForeign(foreign);
        break;
      case ConfigureNotify:
        if (event.xconfigure.width != foreign.width || event.xconfigure.height != foreign.height) {
          foreign.width = event.xconfigure.width;
          foreign.height = event.xconfigure.height;
          PaintForeign(foreign);
        }
        break;
      case DestroyNotify:
        // The application's window is gone; nothing is to be done to it any more.
        if (event.xdestroywindow.window == foreign.xid) {
          if (foreign.gc != nullptr) XFreeGC(display_, foreign.gc);
          foreign.gc = nullptr;
          foreign.xid = 0;
        }
        break;
      default: break;
    }
  }

  Shown* ShownOf(::Window xid, WindowId* window) {
    for (auto& [id, shown] : shown_) {
      if (shown.xid == xid) {
        *window = id;
        return &shown;
      }
    }
    return nullptr;
  }

  void HandleEvent(XEvent& event) {
    if (Foreign* foreign = ForeignOf(event.xany.window)) return HandleForeignEvent(*foreign, event);
    WindowId window = 0;
    Shown* shown = ShownOf(event.xany.window, &window);
    if (shown == nullptr) return;
    switch (event.type) {
      case Expose:
        Put(*shown, Rect::FromSize(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height));
        break;
      case MotionNotify: {
        // Only the latest place of a sweep matters; a press or release after it keeps its turn.
        XEvent next;
        while (XPending(display_) > 0 && XPeekEvent(display_, &next) == 1 && next.type == MotionNotify &&
               next.xmotion.window == shown->xid) {
          XNextEvent(display_, &event);
        }
        InputMouse(msg::kMouseMove, {shown->rect.left + event.xmotion.x, shown->rect.top + event.xmotion.y});
        break;
      }
      case LeaveNotify:
        // X reports no moves outside its windows; the last place, outside, lets a control
        // that took the mouse on hover see it go (a move anywhere reaches the capture).
        if (event.xcrossing.mode == NotifyNormal) {
          InputMouse(msg::kMouseMove, {shown->rect.left + event.xcrossing.x, shown->rect.top + event.xcrossing.y});
        }
        break;
      case ButtonPress:
      case ButtonRelease:
        if (event.xbutton.button == Button1) {
          InputMouse(event.type == ButtonPress ? msg::kLButtonDown : msg::kLButtonUp,
                     {shown->rect.left + event.xbutton.x, shown->rect.top + event.xbutton.y});
        }
        break;
      case KeyPress:
      case KeyRelease: {
        const std::uint32_t key = KeyOf(XLookupKeysym(&event.xkey, 0));
        if (key == 0) break;
        std::uint32_t modifiers = ModifiersOf(event.xkey.state);
        // The Alt key itself comes as a key pressed with Alt.
        if (key == kKeyAlt) {
          modifiers |= kModAlt;
          alt_held_ = event.type == KeyPress;
          alt_modifiers_ = modifiers;
          alt_repeat_at_ = std::chrono::steady_clock::now() + kAltRepeatDelay;
        }
        InputKey(key, modifiers, event.type == KeyPress);
        break;
      }
      case FocusOut:
        // The release of a key held while the focus leaves never comes.
        alt_held_ = false;
        break;
      case ClientMessage:
        if (event.xclient.message_type == wm_protocols_ && static_cast<Atom>(event.xclient.data.l[0]) == wm_delete_) {
          PostMessage(window, msg::kClose);
        }
        break;
      case DestroyNotify:
        // Destroyed by someone else: made anew at the next paint.
        if (event.xdestroywindow.window == shown->xid) {
          shown_.erase(window);
          stack_.clear();
          NoteChange();
        }
        break;
      default: break;
    }
  }

  Display* display_;
  PresenterLink link_;
  int screen_ = 0;
  ::Window root_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  Colormap colormap_ = 0;
  bool shape_ = false;
  Atom wm_protocols_ = 0, wm_delete_ = 0, id_property_ = 0, motif_hints_ = 0, net_state_ = 0, net_above_ = 0;
  Atom net_name_ = 0, net_icon_name_ = 0, utf8_ = 0;
  ::Cursor arrow_ = 0, hand_ = 0;
  Cursor cursor_ = Cursor::kArrow;
  std::map<WindowId, Shown> shown_;
  std::map<WindowId, Foreign> foreign_;
  std::vector<::Window> stack_;
  bool alt_held_ = false;
  std::uint32_t alt_modifiers_ = 0;
  std::chrono::steady_clock::time_point alt_repeat_at_;
};

}  // namespace

std::string RunPresenterBackend(const PresenterLink& link) {
  InstallErrorHandlers();
  const char* name = std::getenv("DISPLAY");
  const std::string display_name = name != nullptr ? name : "";
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return "cannot open X display \"" + display_name + "\"";
  {
    std::lock_guard lock(g_displays_mutex);
    g_displays.insert(display);
  }
#ifdef VEXA_HAVE_XIO_EXIT_HANDLER
  XSetIOErrorExitHandler(display, &OnXIoErrorExit, nullptr);
#endif
  std::string outcome;
  {
    X11Presenter presenter(display, link);
    if (presenter.Init()) {
      *link.connected = true;
      outcome = presenter.Run();
    } else {
      outcome = "X display \"" + display_name + "\" has no true-colour visual";
    }
  }
  // A lost connection is closed too: what closing it would still send fails quietly in
  // the handlers above.
  XCloseDisplay(display);
  std::lock_guard lock(g_displays_mutex);
  g_displays.erase(display);
  g_lost.erase(display);
  return outcome;
}

bool PresenterBackendBuiltIn() { return true; }

}  // namespace vexa::platform::ui::detail
