// The messages owner-drawn controls rely on: enabling and showing, the cursor question
// before a move, and the left button's state in mouse messages.
#include <thread>

#include <gtest/gtest.h>

#include "ui/winsys_fixture.h"

namespace vexa::platform::ui::test {
namespace {

class WindowMessagesTest : public WinsysTest {};

TEST_F(WindowMessagesTest, EnableAndShowTellTheWindowOncePerChange) {
  std::shared_ptr<RecordingHandler> h;
  const WindowId w = Make(&h, {.rect = {0, 0, 10, 10}, .visible = true});
  // Sent at once on the window's own thread: seen before the call returns.
  EnableWindow(w, false);
  EnableWindow(w, false);
  ASSERT_EQ(h->Seen(msg::kEnable).size(), 1u);
  EXPECT_EQ(h->Seen(msg::kEnable)[0].wparam, 0u);
  ShowWindow(w, true);  // already shown
  EXPECT_TRUE(h->Seen(msg::kShowWindow).empty());
  // The window hears of a hide while it is still visible.
  bool visible_when_told = false;
  h->on_message = [&](const Message& m) {
    if (m.id == msg::kShowWindow) visible_when_told = IsWindowVisible(w);
    return 0;
  };
  ShowWindow(w, false);
  h->on_message = nullptr;
  ASSERT_EQ(h->Seen(msg::kShowWindow).size(), 1u);
  EXPECT_EQ(h->Seen(msg::kShowWindow)[0].wparam, 0u);
  EXPECT_TRUE(visible_when_told);
  // From another thread the news is posted, so the caller never waits for this thread.
  std::thread([w] { EnableWindow(w, true); }).join();
  EXPECT_EQ(h->Seen(msg::kEnable).size(), 1u);
  Drain();
  ASSERT_EQ(h->Seen(msg::kEnable).size(), 2u);
  EXPECT_EQ(h->Seen(msg::kEnable)[1].wparam, 1u);
}

TEST_F(WindowMessagesTest, MovesAskForTheCursorAndCarryTheLeftButton) {
  std::shared_ptr<RecordingHandler> h;
  const WindowId w = Make(&h, {.rect = Rect::FromSize(50, 50, 20, 20), .visible = true});
  InputMouse(msg::kMouseMove, {55, 56});
  InputMouse(msg::kLButtonDown, {55, 56});
  InputMouse(msg::kMouseMove, {57, 56});
  InputMouse(msg::kLButtonUp, {57, 56});
  SetCapture(w);
  InputMouse(msg::kMouseMove, {90, 90});  // captured: no cursor question
  Drain();
  const std::vector<std::uint32_t> expected = {msg::kSetCursor, msg::kMouseMove, msg::kLButtonDown, msg::kSetCursor,
                                               msg::kMouseMove, msg::kLButtonUp, msg::kMouseMove};
  std::vector<std::uint32_t> mouse;
  for (std::uint32_t id : h->Ids()) {
    if (id == msg::kSetCursor || id == msg::kMouseMove || id == msg::kLButtonDown || id == msg::kLButtonUp) {
      mouse.push_back(id);
    }
  }
  EXPECT_EQ(mouse, expected);
  const std::vector<Message> moves = h->Seen(msg::kMouseMove);
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[0].wparam, 0u);
  EXPECT_EQ(moves[1].wparam, kMouseLeftButton);
  EXPECT_EQ(moves[2].wparam, 0u);
  EXPECT_EQ(PointX(moves[2].lparam), 40);
  EXPECT_EQ(h->Seen(msg::kSetCursor)[0].wparam, w);
}

// A window that asks for a caption drag on each press, as the skinned dialogs do.
TEST_F(WindowMessagesTest, CaptionPressDragsTheWindowWhileTheButtonIsHeld) {
  std::shared_ptr<RecordingHandler> h;
  const WindowId w = Make(&h, {.rect = {100, 100, 200, 150}, .visible = true});
  h->on_message = [&](const Message& m) {
    if (m.id == msg::kLButtonDown) PostMessage(w, msg::kNcLButtonDown, kHitCaption, m.lparam);
    return 0;
  };
  InputMouse(msg::kLButtonDown, {110, 120});
  Drain();
  InputMouse(msg::kMouseMove, {140, 100});
  InputMouse(msg::kMouseMove, {150, 90});
  EXPECT_EQ(GetWindowRect(w), (Rect{140, 70, 240, 120}));
  InputMouse(msg::kLButtonUp, {160, 95});
  EXPECT_EQ(GetWindowRect(w), (Rect{150, 75, 250, 125}));
  Drain();
  // The drag took the mouse: the window saw neither the moves nor the release.
  EXPECT_TRUE(h->Seen(msg::kMouseMove).empty());
  EXPECT_TRUE(h->Seen(msg::kLButtonUp).empty());
  // Released: moves reach the window again and leave it in place.
  InputMouse(msg::kMouseMove, {170, 100});
  Drain();
  EXPECT_EQ(GetWindowRect(w), (Rect{150, 75, 250, 125}));
  EXPECT_EQ(h->Seen(msg::kMouseMove).size(), 1u);
  // A click whose release comes before the drag request is served drags nothing.
  InputMouse(msg::kLButtonDown, {170, 100});
  InputMouse(msg::kLButtonUp, {170, 100});
  Drain();
  InputMouse(msg::kMouseMove, {190, 110});
  EXPECT_EQ(GetWindowRect(w), (Rect{150, 75, 250, 125}));
}

}  // namespace
}  // namespace vexa::platform::ui::test
