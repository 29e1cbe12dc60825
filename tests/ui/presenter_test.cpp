// The X11 presenter under a virtual X server: what it shows matches the window system's
// own snapshots, it follows the windows, and X mouse and keys reach the dialogs. Skipped
// when Xvfb or the X11 back end is missing.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/ui/application_window.h"
#include "platform/ui/presenter.h"
#include "platform/ui/test_driver.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/virtual_x_server.h"
#include "ui/winsys_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#ifdef VEXA_HAVE_XTEST
#include <X11/extensions/XTest.h>
#endif

namespace vexa::platform::ui::test {
namespace {

using namespace std::chrono_literals;
using vexa::test::ScopedEnv;

// Polls until the condition holds, up to a bound that only keeps a broken run from hanging.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds bound = 10s) {
  const auto give_up = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(5ms);
  }
}

// The test's own connection looks at windows that may go at any moment (the presenter's),
// so its errors are ignored. Installed before any presenter starts, so the presenter's
// handler passes the errors of this connection on to it.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
const bool g_test_error_handler = (XSetErrorHandler(&IgnoreXError), true);

// The presenter module is loaded from the library folder. This program links the window
// system itself, so the folder the build put the module in is named (unless the caller
// named another).
const bool g_module_folder = (setenv("VEXA_LIBRARY_DIR", VEXA_PRESENTER_MODULE_DIR, 0), true);

using vexa::test::HaveXvfb;
using vexa::test::VirtualServer;

constexpr int kTemplate = 5150;
constexpr int kPress = 1001, kLabel = 1002;
constexpr int kHotKeyId = 1200;
constexpr Color kBackground = Rgb(0x20, 0x60, 0xA0);
// 200 x 100: where DoModal opens it, centred on the 640 x 480 screen of the display.
constexpr Rect kPlace{220, 190, 420, 290};

// A dialog with a button and a label whose lower right corner is cut away by its region.
// The button ends it with its own id; Alt+C is a hot key it counts.
class ShownDialog : public Dialog {
 public:
  ShownDialog() : Dialog(kTemplate) {}
  std::atomic<int> hot_keys{0};
  std::atomic<int> alt_downs{0};

 protected:
  void OnInitDialog() override {
    MakeControl<Button>(id(), kPress, Rect::FromSize(10, 10, 80, 24), "Press");
    MakeControl<Static>(id(), kLabel, Rect::FromSize(10, 50, 80, 12), "Shown");
    Region shape;
    shape.Add({0, 0, 200, 80});
    shape.Add({0, 80, 100, 100});
    SetWindowRegion(id(), shape);
    RegisterHotKey(id(), kHotKeyId, kModAlt, 'C');
  }
  std::intptr_t OnOtherMessage(const Message& m) override {
    if (m.id == msg::kSysKeyDown && m.wparam == kKeyAlt) ++alt_downs;
    return 0;
  }
  void OnHotKey(int id) override {
    if (id == kHotKeyId) ++hot_keys;
  }
  bool OnCommand(int control_id, std::uint16_t notification) override {
    if (control_id == kPress && notification == kNotifyClicked) {
      EndDialog(kPress);
      return true;
    }
    return Dialog::OnCommand(control_id, notification);
  }
  void OnPaint(DeviceContext& dc) override { dc.FillRect({0, 0, kPlace.width(), kPlace.height()}, kBackground); }
  // A press anywhere on it drags it, as on the skinned dialogs.
  void OnLButtonDown(Point) override { PostMessage(id(), msg::kNcLButtonDown, kHitCaption, 0); }
};

class PresenterTest : public WinsysTest {
 protected:
  void SetUp() override {
    if (!PresenterBuiltIn()) GTEST_SKIP() << "this build has no X11 presenter";
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    server_.emplace(ScreenGeometry());
    if (server_->name().empty()) GTEST_SKIP() << "Xvfb did not start";
    display_env_.emplace("DISPLAY", server_->name());
    mode_env_.emplace("VEXA_DISPLAY", "x11");
    display_ = XOpenDisplay(server_->name().c_str());
    ASSERT_NE(display_, nullptr);
    id_atom_ = XInternAtom(display_, kPresenterWindowProperty, False);
  }
  void TearDown() override {
    WinsysTest::TearDown();
    if (display_ != nullptr) {
      // The presenter goes with the last window.
      EXPECT_TRUE(Eventually([] { return !PresenterRunning(); }));
      XCloseDisplay(display_);
    }
  }

  void StartDialog(WindowId owner = 0) {
    dialog_ = std::make_shared<ShownDialog>();
    result_ = std::async(std::launch::async, [d = dialog_, owner] { return d->DoModal(owner, kPlace, "Presenter"); });
    window_ = WaitForDialog(kTemplate);
    ASSERT_NE(window_, 0u);
  }
  std::intptr_t Result() {
    if (result_.wait_for(10s) != std::future_status::ready) {
      EndModal(window_, -1);  // do not leave the dialog's thread behind
      ADD_FAILURE() << "the dialog did not end";
    }
    return result_.get();
  }

  // The X window showing a window-system window, 0 while there is none.
  ::Window XWindowOf(WindowId window) {
    ::Window root_return = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    XSync(display_, False);
    if (XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children, &count) == 0) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display_, children[i], id_atom_, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                             &data) == Success &&
          data != nullptr) {
        // Xlib hands 32-bit items over as longs, sign-extended: the low 32 bits are the id.
        if (items == 1 && static_cast<std::uint32_t>(*reinterpret_cast<unsigned long*>(data)) == window)
          found = children[i];
        XFree(data);
      }
    }
    if (children != nullptr) XFree(children);
    return found;
  }
  bool Viewable(::Window xid) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, xid, &attributes) != 0 && attributes.map_state == IsViewable;
  }
  Rect XRectOf(::Window xid) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, xid, &attributes);
    return Rect::FromSize(attributes.x, attributes.y, attributes.width, attributes.height);
  }
  // Whether the X window shows the window's snapshot at each point.
  virtual std::string ScreenGeometry() const { return "640x480x24"; }

  // Whether an X pixel holds a colour, to the precision of the display's visual.
  bool SameColour(unsigned long pixel, Color c) {
    const Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
    const int shifts[] = {16, 8, 0};
    const unsigned long masks[] = {visual->red_mask, visual->green_mask, visual->blue_mask};
    for (int i = 0; i < 3; ++i) {
      unsigned long mask = masks[i];
      unsigned long value = pixel & mask;
      while ((mask & 1) == 0) {
        mask >>= 1;
        value >>= 1;
      }
      int bits = 0;
      for (; (mask & 1) != 0; mask >>= 1) ++bits;
      if (value != ((c >> shifts[i]) & 0xFF) >> (8 - bits)) return false;
    }
    return true;
  }

  bool ShowsSnapshotAt(::Window xid, const std::vector<Point>& points) {
    const Surface picture = Snapshot(window_);
    XImage* image = XGetImage(display_, xid, 0, 0, static_cast<unsigned>(picture.width()),
                              static_cast<unsigned>(picture.height()), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool same = true;
    for (const Point& p : points) same = same && SameColour(XGetPixel(image, p.x, p.y), picture.Pixel(p.x, p.y));
    XDestroyImage(image);
    return same;
  }
  ::Window ShownXWindow() {
    ::Window xid = 0;
    Eventually([&] { return (xid = XWindowOf(window_)) != 0 && Viewable(xid); });
    return xid;
  }

  // Clicks the left button at a place of the screen, as a user would.
  void ClickAt(::Window xid, Point screen) {
#ifdef VEXA_HAVE_XTEST
    (void)xid;
    XTestFakeMotionEvent(display_, DefaultScreen(display_), screen.x, screen.y, 0);
    XTestFakeButtonEvent(display_, Button1, True, 0);
    XTestFakeButtonEvent(display_, Button1, False, 0);
#else
    const Rect at = XRectOf(xid);
    for (int type : {ButtonPress, ButtonRelease}) {
      XEvent event{};
      event.xbutton = {type,
                       0,
                       True,
                       display_,
                       xid,
                       DefaultRootWindow(display_),
                       0,
                       CurrentTime,
                       screen.x - at.left,
                       screen.y - at.top,
                       screen.x,
                       screen.y,
                       0,
                       Button1,
                       True};
      XSendEvent(display_, xid, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
#endif
    XFlush(display_);
  }
  // Presses and releases a key with Alt held or not, into the X window.
  void TypeKey(::Window xid, KeySym sym, bool alt) {
    XSetInputFocus(display_, xid, RevertToPointerRoot, CurrentTime);
#ifdef VEXA_HAVE_XTEST
    const KeyCode alt_code = XKeysymToKeycode(display_, XK_Alt_L);
    const KeyCode code = XKeysymToKeycode(display_, sym);
    if (alt) XTestFakeKeyEvent(display_, alt_code, True, 0);
    XTestFakeKeyEvent(display_, code, True, 0);
    XTestFakeKeyEvent(display_, code, False, 0);
    if (alt) XTestFakeKeyEvent(display_, alt_code, False, 0);
#else
    for (int type : {KeyPress, KeyRelease}) {
      XEvent event{};
      event.xkey = {type,        0, True, display_, xid, DefaultRootWindow(display_), 0,
                    CurrentTime, 1, 1,    1,        1,   alt ? Mod1Mask : 0u,         XKeysymToKeycode(display_, sym),
                    True};
      XSendEvent(display_, xid, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
#endif
    XFlush(display_);
  }

  std::optional<VirtualServer> server_;
  std::optional<ScopedEnv> display_env_, mode_env_;
  Display* display_ = nullptr;
  Atom id_atom_ = 0;
  std::shared_ptr<ShownDialog> dialog_;
  std::future<std::intptr_t> result_;
  WindowId window_ = 0;
};

TEST_F(PresenterTest, TheDialogsTitleIsInTheWindowManagersNames) {
  StartDialog();
  const ::Window xid = ShownXWindow();
  ASSERT_NE(xid, 0u);
  auto text = [&](const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(display_, xid, XInternAtom(display_, name, False), 0, 256, False, AnyPropertyType, &type,
                           &format, &items, &after, &data) == Success &&
        data != nullptr) {
      value.assign(reinterpret_cast<const char*>(data), items);
      XFree(data);
    }
    return value;
  };
  for (const char* name : {"_NET_WM_NAME", "_NET_WM_ICON_NAME", "WM_NAME", "WM_ICON_NAME"}) {
    EXPECT_EQ(text(name), "Presenter") << name;
  }
  EndModal(window_, kIdCancel);
  EXPECT_EQ(Result(), kIdCancel);
}

TEST_F(PresenterTest, ShowsTheDialogInItsShapeAndTakesAClickOnItsButton) {
  StartDialog();
  const ::Window xid = ShownXWindow();
  ASSERT_NE(xid, 0u);
  EXPECT_EQ(XRectOf(xid), kPlace);
  // Background, the button's face, the label, and the part of the region below the cut.
  const std::vector<Point> probes{{150, 40}, {14, 14}, {12, 52}, {50, 90}};
  EXPECT_TRUE(Eventually([&] { return ShowsSnapshotAt(xid, probes); }));
  EXPECT_EQ(Snapshot(window_).Pixel(150, 40), kBackground);

  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(display_, xid, ShapeBounding, &count, &ordering);
  const auto shaped_in = [&](int x, int y) {
    for (int i = 0; i < count; ++i) {
      if (x >= rects[i].x && x < rects[i].x + rects[i].width && y >= rects[i].y && y < rects[i].y + rects[i].height) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(shaped_in(50, 90));
  EXPECT_TRUE(shaped_in(150, 40));
  EXPECT_FALSE(shaped_in(150, 90));
  if (rects != nullptr) XFree(rects);

  ClickAt(xid, {kPlace.left + 50, kPlace.top + 22});
  EXPECT_EQ(Result(), kPress);
  EXPECT_TRUE(Eventually([&] { return XWindowOf(window_) == 0; }));
}

// A display of 16-bit pixels: the presenter packs each pixel for the visual.
class PresenterOn16BitTest : public PresenterTest {
 protected:
  std::string ScreenGeometry() const override { return "640x480x16"; }
};

TEST_F(PresenterOn16BitTest, ShowsTheDialogInTheDisplaysPixels) {
  StartDialog();
  const ::Window xid = ShownXWindow();
  ASSERT_NE(xid, 0u);
  ASSERT_EQ(DefaultDepth(display_, DefaultScreen(display_)), 16);
  std::vector<Point> probes;
  for (int y = 0; y < 80; y += 7) {
    for (int x = 0; x < 200; x += 9) probes.push_back({x, y});
  }
  EXPECT_TRUE(Eventually([&] { return ShowsSnapshotAt(xid, probes); }));
  PressKey(kKeyEscape);
  EXPECT_EQ(Result(), kIdCancel);
}

// A control that takes the mouse while it is over it, as the skinned buttons do on hover.
class HoverControl : public Window {
 public:
  static constexpr const char* kClass = "hover";

 protected:
  std::intptr_t OnOtherMessage(const Message& m) override {
    if (m.id != msg::kMouseMove) return 0;
    const Rect r = GetWindowRect(id());
    if (Rect{0, 0, r.width(), r.height()}.Contains({PointX(m.lparam), PointY(m.lparam)})) {
      SetCapture(id());
    } else if (GetCapture() == id()) {
      ReleaseCapture();
    }
    return 0;
  }
};

#ifdef VEXA_HAVE_XTEST
TEST_F(PresenterTest, PointerLeavingTheWindowIsSeenByTheControlHoldingTheMouse) {
  StartDialog();
  const ::Window xid = ShownXWindow();
  ASSERT_NE(xid, 0u);
  // Made on this thread, which serves its messages while it waits.
  const auto hover = MakeControl<HoverControl>(window_, 1003, Rect::FromSize(120, 10, 40, 20));
  ASSERT_TRUE(hover);
  const int screen = DefaultScreen(display_);
  EXPECT_TRUE(Eventually([&] {
    XTestFakeMotionEvent(display_, screen, kPlace.left + 130, kPlace.top + 20, 0);
    XFlush(display_);
    Drain();
    return GetCapture() == hover->id();
  }));
  // Straight out of the dialog: no move lands inside it on the way.
  XTestFakeMotionEvent(display_, screen, 600, 400, 0);
  XFlush(display_);
  EXPECT_TRUE(Eventually([&] {
    Drain();
    return GetCapture() == 0;
  }));
  hover->Destroy();  // here, where its thread is
  PressKey(kKeyEscape);
  EXPECT_EQ(Result(), kIdCancel);
}
#endif

// The window manager's close (WM_DELETE_WINDOW) cancels the dialog.
TEST_F(PresenterTest, WindowManagersCloseCancelsTheDialog) {
  StartDialog();
  const ::Window xid = ShownXWindow();
  ASSERT_NE(xid, 0u);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = xid;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, xid, False, NoEventMask, &event);
  XFlush(display_);
  EXPECT_EQ(Result(), kIdCancel);
}

TEST_F(PresenterTest, AltHotKeyAndEscapeComeFromTheXKeyboard) {
  StartDialog();
  const ::Window xid = ShownXWindow();
  ASSERT_NE(xid, 0u);
  TypeKey(xid, XK_c, true);
  EXPECT_TRUE(Eventually([&] { return dialog_->hot_keys == 1; }));
#ifdef VEXA_HAVE_XTEST
  // A held Alt repeats, as the hint letters of the dialogs need.
  const int before = dialog_->alt_downs;
  XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XK_Alt_L), True, 0);
  XFlush(display_);
  EXPECT_TRUE(Eventually([&] { return dialog_->alt_downs >= before + 4; }));
  XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XK_Alt_L), False, 0);
  XFlush(display_);
#endif
  TypeKey(xid, XK_Escape, false);
  EXPECT_EQ(Result(), kIdCancel);
}

TEST_F(PresenterTest, FollowsMovesHidingTextAndAWindowDestroyedBehindItsBack) {
  StartDialog();
  const ::Window xid = ShownXWindow();
  ASSERT_NE(xid, 0u);
  const Rect moved = Rect::FromSize(120, 90, 200, 100);
  MoveWindow(window_, moved);
  EXPECT_TRUE(Eventually([&] { return XRectOf(xid) == moved; }));

  ShowWindow(window_, false);
  EXPECT_TRUE(Eventually([&] { return !Viewable(xid); }));
  ShowWindow(window_, true);
  EXPECT_TRUE(Eventually([&] { return Viewable(xid); }));
  SetFocus(window_);  // hiding it took the focus away

  // The label's new text is painted: the X window follows the snapshot where the old text
  // and the new one differ.
  SetWindowText(GetChildById(window_, kLabel), "WWWWWWWWWWWW");
  std::vector<Point> label;
  for (int x = 10; x < 90; ++x) label.push_back({x, 54});
  EXPECT_TRUE(Eventually([&] { return ShowsSnapshotAt(xid, label); }));

  // Someone else destroys the X window: the presenter gets errors it ignores and shows the
  // dialog in a new one.
  XDestroyWindow(display_, xid);
  XSync(display_, False);
  ::Window again = 0;
  EXPECT_TRUE(Eventually([&] { return (again = XWindowOf(window_)) != 0 && again != xid && Viewable(again); }));
  PressKey(kKeyEscape);
  EXPECT_EQ(Result(), kIdCancel);
}

// A window the application made with plain Xlib, named by its X id: the window system
// takes it as a stand-in at its place, paints a picture into it, moves, hides and shows it,
// and leaves it where the stand-in was; a dialog it owns is transient for it.
TEST_F(PresenterTest, AnApplicationsOwnXWindowIsPaintedMovedHiddenAndOwned) {
  const int screen = DefaultScreen(display_);
  const ::Window app = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 100, 80, 160, 120, 0,
                                           BlackPixel(display_, screen), WhitePixel(display_, screen));
  XMapWindow(display_, app);
  XSync(display_, False);
  ASSERT_TRUE(Eventually([&] { return Viewable(app); }));
  {
    WindowHandle handle(app);
    const WindowId stand_in = handle.window();
    ASSERT_NE(stand_in, 0u) << "the display knows the window";
    EXPECT_EQ(GetWindowRect(stand_in), Rect::FromSize(100, 80, 160, 120));
    EXPECT_TRUE(IsWindowVisible(stand_in));
    EXPECT_EQ(GetDisplayWindow(stand_in), app);
    EXPECT_EQ(WindowFromPoint({150, 100}), 0u) << "the application's window takes no input from the library";

    // A picture of two columns, red and blue, stretched over the whole window.
    auto picture = std::make_shared<Surface>(2, 1);
    picture->SetPixel(0, 0, Rgb(0xFF, 0, 0));
    picture->SetPixel(1, 0, Rgb(0, 0, 0xFF));
    SetWindowPicture(stand_in, picture);
    auto shows = [&](Point at, Color c) {
      XImage* image = XGetImage(display_, app, at.x, at.y, 1, 1, AllPlanes, ZPixmap);
      if (image == nullptr) return false;
      const bool same = SameColour(XGetPixel(image, 0, 0), c);
      XDestroyImage(image);
      return same;
    };
    EXPECT_TRUE(Eventually([&] { return shows({5, 5}, Rgb(0xFF, 0, 0)) && shows({150, 110}, Rgb(0, 0, 0xFF)); }));
    // Painted over by someone else, it is painted again when exposed.
    XClearArea(display_, app, 0, 0, 0, 0, True);
    XSync(display_, False);
    EXPECT_TRUE(Eventually([&] { return shows({5, 110}, Rgb(0xFF, 0, 0)); }));

    // A dialog owned by it opens centred on it, transient for it.
    StartDialog(stand_in);
    const ::Window xid = ShownXWindow();
    ASSERT_NE(xid, 0u);
    EXPECT_EQ(XRectOf(xid), Rect::FromSize(80, 90, 200, 100));
    ::Window transient_for = 0;
    EXPECT_NE(XGetTransientForHint(display_, xid, &transient_for), 0);
    EXPECT_EQ(transient_for, app);
    EndModal(window_, kIdCancel);
    EXPECT_EQ(Result(), kIdCancel);

    MoveWindow(stand_in, Rect::FromSize(30, 40, 160, 120));
    EXPECT_TRUE(Eventually([&] { return XRectOf(app).left == 30 && XRectOf(app).top == 40; }));
    ShowWindow(stand_in, false);
    EXPECT_TRUE(Eventually([&] { return !Viewable(app); }));
    // Shown and moved just before the stand-in goes: the window is left so at once.
    ShowWindow(stand_in, true);
    MoveWindow(stand_in, Rect::FromSize(50, 60, 160, 120));
  }
  XSync(display_, False);
  EXPECT_TRUE(Viewable(app));
  EXPECT_EQ(XRectOf(app), Rect::FromSize(50, 60, 160, 120));
  EXPECT_TRUE(GetTopLevelWindows().empty());

  // An id the display does not know, or one of the library's own, is no stand-in.
  EXPECT_EQ(WindowHandle(0x1FFFFF00).window(), 0u);
  XDestroyWindow(display_, app);
  XSync(display_, False);
}

TEST_F(PresenterTest, DraggedByThePointerAndTheXWindowFollows) {
  StartDialog();
  const ::Window xid = ShownXWindow();
  ASSERT_NE(xid, 0u);
#ifdef VEXA_HAVE_XTEST
  const int screen = DefaultScreen(display_);
  XTestFakeMotionEvent(display_, screen, kPlace.left + 150, kPlace.top + 40, 0);
  XTestFakeButtonEvent(display_, Button1, True, 0);
  XFlush(display_);
  // The drag begins once the dialog has served its press; step until the window moves.
  int step = 0;
  EXPECT_TRUE(Eventually([&] {
    ++step;
    XTestFakeMotionEvent(display_, screen, kPlace.left + 150 + step, kPlace.top + 40 + step, 0);
    XFlush(display_);
    return GetWindowRect(window_) != kPlace;
  }));
  XTestFakeButtonEvent(display_, Button1, False, 0);
  XFlush(display_);
  EXPECT_TRUE(Eventually([&] {
    const Rect now = GetWindowRect(window_);
    return now.left > kPlace.left && now.top > kPlace.top && XRectOf(xid) == now;
  }));
#else
  GTEST_SKIP() << "dragging needs XTest";
#endif
  PressKey(kKeyEscape);
  EXPECT_EQ(Result(), kIdCancel);
}

// Two windows of this thread, so the test serves their paints while it waits.
TEST_F(PresenterTest, StacksTheWindowsAsTheWindowSystemDoesAndDropsTheDestroyed) {
  struct Fill : MessageHandler {
    Color color;
    explicit Fill(Color c) : color(c) {}
    std::intptr_t HandleMessage(const Message& m) override {
      if (m.id == msg::kPaint) reinterpret_cast<DeviceContext*>(m.lparam)->FillRect({0, 0, 80, 60}, color);
      return 0;
    }
  };
  const WindowId back = CreateWindow(
      {.rect = Rect::FromSize(20, 20, 80, 60), .visible = true, .handler = std::make_shared<Fill>(Rgb(255, 0, 0))});
  const WindowId front = CreateWindow(
      {.rect = Rect::FromSize(60, 40, 80, 60), .visible = true, .handler = std::make_shared<Fill>(Rgb(0, 0, 255))});
  // The X windows' order, back first, with what the screen shows where they overlap.
  const auto order = [&] {
    Drain();
    const ::Window a = XWindowOf(back), b = XWindowOf(front);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<WindowId> stack;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) != 0) {
      for (unsigned i = 0; i < count; ++i) {
        if (children[i] != 0 && (children[i] == a || children[i] == b))
          stack.push_back(children[i] == a ? back : front);
      }
      XFree(children);
    }
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), 70, 50, 1, 1, AllPlanes, ZPixmap);
    const Color overlap = image != nullptr ? static_cast<Color>(XGetPixel(image, 0, 0) & 0xFFFFFF) : 0;
    if (image != nullptr) XDestroyImage(image);
    return std::make_pair(stack, overlap);
  };
  EXPECT_TRUE(Eventually([&] {
    return order() == std::make_pair(std::vector<WindowId>{back, front}, Rgb(0, 0, 255));
  }));
  BringWindowToTop(back);
  EXPECT_TRUE(Eventually([&] {
    return order() == std::make_pair(std::vector<WindowId>{front, back}, Rgb(255, 0, 0));
  }));
  DestroyWindow(back);
  EXPECT_TRUE(Eventually([&] { return order().first == std::vector<WindowId>{front}; }));
  DestroyWindow(front);
  EXPECT_TRUE(Eventually([] { return !PresenterRunning(); }));
}

// A program that exits while its window is shown and a paint of it is due: the presenter
// is stopped and joined at unload, before the window table goes.
TEST_F(PresenterTest, ExitWithAWindowShownStopsThePresenter) {
  EXPECT_EXIT(
      {
        display_ = XOpenDisplay(server_->name().c_str());  // the parent's connection stays the parent's
        auto handler = std::make_shared<RecordingHandler>();
        const WindowId window =
            CreateWindow({.rect = Rect::FromSize(10, 10, 50, 50), .visible = true, .handler = handler});
        Eventually([&] {
          Drain();
          return XWindowOf(window) != 0;
        });
        // Not served from here on: the next paint waits for this thread.
        SetWindowText(window, "exiting");
        std::this_thread::sleep_for(50ms);
        std::exit(PresenterRunning() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(PresenterTest, ALostConnectionLeavesTheProcessAndTheDialogRunning) {
  StartDialog();
  const ::Window xid = ShownXWindow();
  ASSERT_NE(xid, 0u);
  ::testing::internal::CaptureStderr();
  XKillClient(display_, xid);
  XSync(display_, False);
  EXPECT_TRUE(Eventually([] { return !PresenterRunning(); }));
  const std::string said = ::testing::internal::GetCapturedStderr();
  // Passed on, so that what a sanitizer reported meanwhile reaches the terminal.
  std::fputs(said.c_str(), stderr);
  EXPECT_NE(said.find("running headless"), std::string::npos) << said;
  // Headless from here on, and the dialog still answers.
  PressKey(kKeyEscape);
  EXPECT_EQ(Result(), kIdCancel);
}

// Without a display that opens, windows stay headless, and that is said once.
TEST_F(WinsysTest, PresenterWithoutADisplayStaysHeadlessAndSaysSoOnce) {
  // A display that failed is not tried again, so each run of the test names a new one.
  static int run = 0;
  const std::string name = ":98" + std::to_string(7000 + run++);
  ScopedEnv mode("VEXA_DISPLAY", "x11");
  ScopedEnv display("DISPLAY", name);
  ::testing::internal::CaptureStderr();
  for (int round = 0; round < 2; ++round) {
    const WindowId window = Make(nullptr, {.rect = Rect::FromSize(0, 0, 10, 10), .visible = true});
    EXPECT_TRUE(Eventually([] { return !PresenterRunning(); }));
    DestroyWindow(window);
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  if (!PresenterBuiltIn()) {
    EXPECT_NE(said.find("no X11 support"), std::string::npos) << said;
  } else {
    EXPECT_NE(said.find("cannot open X display \"" + name + "\""), std::string::npos) << said;
  }
  EXPECT_EQ(said.find("headless"), said.rfind("headless")) << said;
}

// Without the module in the library folder, windows stay headless, and that is said once.
// In a fresh process (the module stays loaded once a test here has loaded it).
TEST_F(WinsysTest, PresenterWithoutItsModuleStaysHeadlessAndSaysSoOnce) {
  if (!PresenterBuiltIn()) GTEST_SKIP() << "this build has no X11 presenter";
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const vexa::test::TempDir empty;
  ScopedEnv library("VEXA_LIBRARY_DIR", empty.path().string());
  ScopedEnv mode("VEXA_DISPLAY", "x11");
  ScopedEnv display("DISPLAY", ":97");
  EXPECT_EXIT(
      {
        ::testing::internal::CaptureStderr();
        for (int round = 0; round < 2; ++round) {
          const WindowId window = Make(nullptr, {.rect = Rect::FromSize(0, 0, 10, 10), .visible = true});
          DestroyWindow(window);
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        std::fputs(said.c_str(), stderr);
        std::exit(!PresenterRunning() && said.find("headless") == said.rfind("headless") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "presenter module is missing: cannot load '.*/vexa_presenter_x11.so'.*running headless");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
}  // namespace vexa::platform::ui::test
