#include <gtest/gtest.h>

#include "platform/ui/windows.h"
#include "ui/winsys_fixture.h"

namespace vexa::platform::ui::test {
namespace {

using WindowTableTest = WinsysTest;

TEST_F(WindowTableTest, StaleIdIsRefusedAfterItsSlotIsReused) {
  const WindowId first = Make();
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(DestroyWindow(first));
  const WindowId second = Make();  // takes the freed slot
  EXPECT_NE(first, second);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_FALSE(SetWindowText(first, "x"));
  EXPECT_FALSE(DestroyWindow(first));
  EXPECT_TRUE(IsWindow(second));
  // None of these values was returned by Make() here, and 0 is also what a failed creation
  // returns, so it must never pass as a live window.
  for (WindowId bogus : {0u, 0xFFFFu, 0xFFFF0001u}) EXPECT_FALSE(IsWindow(bogus)) << bogus;
  // A destroyed parent makes creation fail with 0; the new window is not quietly turned into a
  // top-level one.
  EXPECT_EQ(CreateWindow({.parent = first}), 0u);
}

TEST_F(WindowTableTest, DestroyTakesOwnedWindowsAndChildrenWithItInOrder) {
  std::vector<WindowId> destroyed;
  // The handler has to exist before CreateWindow returns the id, so it keeps a pointer to the
  // variable and reads the id only when the destroy message arrives.
  auto record = [&](WindowId* id) {
    auto h = std::make_shared<RecordingHandler>();
    h->on_message = [&destroyed, id](const Message& m) {
      if (m.id == msg::kDestroy) destroyed.push_back(*id);
      return std::intptr_t{0};
    };
    return h;
  };
  WindowId top = 0, child = 0, grandchild = 0, owned = 0;
  top = CreateWindow({.handler = record(&top)});
  child = CreateWindow({.parent = top, .control_id = 5, .handler = record(&child)});
  grandchild = CreateWindow({.parent = child, .handler = record(&grandchild)});
  owned = CreateWindow({.owner = child, .handler = record(&owned)});  // owned by the top-level ancestor
  EXPECT_EQ(GetOwner(owned), top);
  EXPECT_EQ(GetTopLevel(grandchild), top);
  EXPECT_EQ(GetChildById(top, 5), child);

  ASSERT_TRUE(DestroyWindow(top));
  // The owned window goes before its owner, then each parent before its own child.
  EXPECT_EQ(destroyed, (std::vector<WindowId>{owned, top, child, grandchild}));
  for (WindowId w : {top, child, grandchild, owned}) EXPECT_FALSE(IsWindow(w));
  EXPECT_TRUE(GetTopLevelWindows().empty());
}

TEST_F(WindowTableTest, ZOrderKeepsTheTopmostBandAndOwnedWindowsAboveTheirOwner) {
  const WindowId a = Make();
  const WindowId pinned = Make(nullptr, {.topmost = true});
  const WindowId b = Make();
  const WindowId owned_by_a = Make(nullptr, {.owner = a});
  // The list runs from front to back. Each new window enters at the head of its band, so b lies
  // above the older a, while pinned stays first although b was made after it.
  EXPECT_EQ(GetTopLevelWindows(), (std::vector<WindowId>{pinned, owned_by_a, b, a}));

  BringWindowToTop(a);  // a rises but stays below the topmost band, its owned window above it
  EXPECT_EQ(GetTopLevelWindows(), (std::vector<WindowId>{pinned, owned_by_a, a, b}));

  SetTopmost(b, true);
  SetTopmost(pinned, false);
  // After both calls b is alone in the topmost band, and pinned has dropped to the head of the
  // ordinary one, above owned_by_a and a.
  EXPECT_EQ(GetTopLevelWindows(), (std::vector<WindowId>{b, pinned, owned_by_a, a}));
  EXPECT_TRUE(IsTopmost(b));
}

TEST_F(WindowTableTest, TopLevelWindowsOpenCentredAndWhollyOnTheScreen) {
  EXPECT_EQ(GetScreenArea(), kHeadlessScreen);
  SetScreenArea(Rect{0, 0, 800, 600});
  const WindowId owner = CreateWindow({.class_name = "owner", .rect = Rect::FromSize(100, 100, 300, 200)});
  const WindowId child = CreateWindow({.class_name = "child", .rect = Rect::FromSize(5, 5, 10, 10), .parent = owner});
  const Rect size{0, 0, 100, 50};
  struct Case {
    const char* what;
    Rect owner_at;
    WindowId owner;
    Rect size, expected;
  };
  for (const Case& c : {
           Case{"no owner: the screen's centre", {}, 0, size, Rect::FromSize(350, 275, 100, 50)},
           Case{"on the owner", Rect::FromSize(100, 100, 300, 200), owner, size, Rect::FromSize(200, 175, 100, 50)},
           Case{"a child names its top-level window", Rect::FromSize(100, 100, 300, 200), child, size,
                Rect::FromSize(200, 175, 100, 50)},
           Case{"owner past the right and bottom", Rect::FromSize(700, 560, 300, 200), owner, size,
                Rect::FromSize(700, 550, 100, 50)},
           Case{"owner past the left and top", Rect::FromSize(-400, -300, 300, 200), owner, size,
                Rect::FromSize(0, 0, 100, 50)},
           Case{"larger than the screen", Rect::FromSize(100, 100, 300, 200), owner, Rect{0, 0, 900, 700},
                Rect::FromSize(0, 0, 900, 700)},
           Case{"an owner that is no window", {}, 0xDEAD, size, Rect::FromSize(350, 275, 100, 50)},
       }) {
    if (c.owner == owner || c.owner == child) MoveWindow(owner, c.owner_at);
    EXPECT_EQ(PlaceCentred(c.size, c.owner), c.expected) << c.what;
  }
  SetScreenArea(Rect{});  // an empty area is refused
  EXPECT_EQ(GetScreenArea(), (Rect{0, 0, 800, 600}));
  SetScreenArea(kHeadlessScreen);
}

TEST_F(WindowTableTest, VisibilityEnablingAndFocusFollowTheAncestors) {
  const WindowId top = Make(nullptr, {.visible = true});
  const WindowId child = Make(nullptr, {.parent = top, .visible = true});
  EXPECT_TRUE(IsWindowVisible(child));
  // The result is 0 although child does get the focus, so it is no success flag; this is why
  // GetFocus() is asked after each call.
  EXPECT_EQ(SetFocus(child), 0u);
  EXPECT_EQ(GetFocus(), child);
  EXPECT_EQ(GetActiveWindow(), top);

  ShowWindow(top, false);  // hiding an ancestor hides the child and takes the focus away
  EXPECT_FALSE(IsWindowVisible(child));
  EXPECT_EQ(GetFocus(), 0u);
  EXPECT_EQ(SetFocus(child), 0u);
  EXPECT_EQ(GetFocus(), 0u);

  ShowWindow(top, true);
  EnableWindow(top, false);
  EXPECT_FALSE(IsWindowEnabled(child));
  SetFocus(child);
  EXPECT_EQ(GetFocus(), 0u);
  EnableWindow(top, true);
  SetFocus(child);
  EXPECT_EQ(GetFocus(), child);
  // Destroying the focused window leaves no focus at all; it does not pass to the parent.
  DestroyWindow(child);
  EXPECT_EQ(GetFocus(), 0u);
}

TEST_F(WindowTableTest, HitTestingHonoursZOrderRegionsAndChildren) {
  const WindowId back = Make(nullptr, {.rect = {0, 0, 100, 100}, .visible = true});
  const WindowId front = Make(nullptr, {.rect = {50, 50, 150, 150}, .visible = true});
  const WindowId button = Make(nullptr, {.rect = {10, 10, 30, 30}, .parent = front, .visible = true});
  // The front window is shaped: only its top-left 40 x 40 corner is there.
  SetWindowRegion(front, Region::FromRect({0, 0, 40, 40}));

  struct Case {
    Point at;
    WindowId expected;
  };
  // Front starts at (50, 50), so (65, 65) is its client point (15, 15), inside the button. (95,
  // 95) becomes (45, 45), outside the 40 x 40 region, and falls through to back; (120, 120) misses
  // back as well. (100, 20) gives 0 because the right edge of a rectangle is exclusive.
  for (const Case& c : {Case{{55, 55}, front}, Case{{65, 65}, button}, Case{{95, 95}, back}, Case{{120, 120}, 0},
                        Case{{5, 5}, back}, Case{{100, 20}, 0}}) {
    EXPECT_EQ(WindowFromPoint(c.at), c.expected) << c.at.x << "," << c.at.y;
  }
  // A child's rectangle is relative to its parent: 50 + 10 = 60 and 50 + 30 = 80.
  EXPECT_EQ(GetScreenRect(button), (Rect{60, 60, 80, 80}));
  EXPECT_EQ(ScreenToClient(button, {65, 66}), (Point{5, 6}));
  ShowWindow(front, false);
  EXPECT_EQ(WindowFromPoint({55, 55}), back);
}

TEST_F(WindowTableTest, MouseGoesToTheCaptureElseToAnEnabledWindowUnderIt) {
  std::shared_ptr<RecordingHandler> left_h, right_h;
  const WindowId left = Make(&left_h, {.rect = {0, 0, 50, 50}, .visible = true});
  const WindowId right = Make(&right_h, {.rect = {50, 0, 100, 50}, .visible = true});
  InputMouse(msg::kLButtonDown, {60, 10});
  SetCapture(left);
  InputMouse(msg::kLButtonUp, {60, 10});  // over right, but left holds the capture
  // The capture is released before Drain() runs, yet left must still get the button-up, so the
  // target has to be settled when the input comes in and not at dispatch.
  ReleaseCapture();
  EnableWindow(right, false);
  InputMouse(msg::kLButtonDown, {60, 10});  // a disabled window gets no clicks
  Drain();
  ASSERT_EQ(right_h->Seen(msg::kLButtonDown).size(), 1u);
  // The point arrives in client coordinates: 60 - 50 = 10.
  EXPECT_EQ(right_h->Seen(msg::kLButtonDown)[0].lparam, PackPoint(10, 10));
  ASSERT_EQ(left_h->Seen(msg::kLButtonUp).size(), 1u);
  // Left begins at x = 0 and is 50 wide, so a captured point may lie outside the window and is not
  // clamped.
  EXPECT_EQ(PointX(left_h->Seen(msg::kLButtonUp)[0].lparam), 60);
  EXPECT_EQ(GetCapture(), 0u);
  (void)right;
}

}  // namespace
}  // namespace vexa::platform::ui::test
