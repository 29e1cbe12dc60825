#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/ui/queue.h"
#include "platform/ui/test_driver.h"
#include "ui/winsys_fixture.h"

namespace vexa::platform::ui::test {
namespace {

using QueueTest = WinsysTest;

TEST_F(QueueTest, PostedMessagesFromAnotherThreadArriveInOrderThenQuit) {
  std::shared_ptr<RecordingHandler> h;
  const WindowId w = Make(&h);
  std::thread poster([&] {
    for (std::uintptr_t i = 0; i < 100; ++i) EXPECT_TRUE(PostMessage(w, msg::kUser, i));
  });
  poster.join();
  PostQuitMessage(3);
  Message m;
  std::uintptr_t next = 0;
  while (GetMessage(m)) {
    EXPECT_EQ(m.wparam, next++);
    DispatchMessage(m);
  }
  EXPECT_EQ(next, 100u);
  EXPECT_EQ(m.wparam, 3u);
  EXPECT_EQ(h->Seen(msg::kUser).size(), 100u);
  DestroyWindow(w);
  EXPECT_FALSE(PostMessage(w, msg::kUser));
}

// Two threads that send to each other's windows: each serves the other's call while it
// waits for its own answer.
TEST_F(QueueTest, SendAcrossThreadsServesCallsWhileWaiting) {
  std::shared_ptr<RecordingHandler> mine_h;
  const WindowId mine = Make(&mine_h);
  mine_h->on_message = [](const Message& m) { return static_cast<std::intptr_t>(m.wparam * 10); };
  std::atomic<WindowId> theirs{0};
  std::atomic<bool> stop{false};
  std::thread other([&] {
    auto h = std::make_shared<RecordingHandler>();
    h->on_message = [&](const Message& m) -> std::intptr_t {
      if (m.id != msg::kUser) return 0;
      // Calls back into the sender's window while the sender waits for this answer.
      return SendMessage(mine, msg::kUser, m.wparam) + 1;
    };
    theirs = CreateWindow({.handler = h});
    Message m;
    while (!stop) {
      if (GetMessage(m)) DispatchMessage(m);
    }
    DestroyWindow(theirs);
  });
  while (theirs == 0) std::this_thread::yield();
  EXPECT_EQ(SendMessage(theirs, msg::kUser, 4), 41);
  EXPECT_EQ(mine_h->Seen(msg::kUser).size(), 1u);
  stop = true;
  PostMessage(theirs, msg::kNull);
  other.join();
  EXPECT_EQ(SendMessage(theirs, msg::kUser, 4), 0);  // gone: no answer, no wait
}

// A test waits for a window's thread to have served its input: a chain of messages each
// posted by the last one's handler, and a timer that has come due, all count.
TEST_F(QueueTest, WaitUntilServedWaitsForWhatHandlersPostInTurnAndForDueTimers) {
  ManualClock clock(1000, ManualClock::SleepMode::kAdvanceOnSleep);
  ScopedClockOverride use(clock);
  std::atomic<WindowId> w{0};
  std::atomic<int> served{0}, timers{0};
  std::atomic<bool> stop{false};
  std::thread owner([&] {
    auto h = std::make_shared<RecordingHandler>();
    h->on_message = [&](const Message& m) -> std::intptr_t {
      if (m.id == msg::kTimer) {
        ++timers;
        KillTimer(w, m.wparam);
      }
      if (m.id != msg::kUser) return 0;
      ++served;
      if (m.wparam > 0) PostMessage(w, msg::kUser, m.wparam - 1);
      return 0;
    };
    w = CreateWindow({.handler = h});
    Message m;
    while (!stop) {
      if (GetMessage(m)) DispatchMessage(m);
    }
    DestroyWindow(w);
  });
  while (w == 0) std::this_thread::yield();
  ASSERT_TRUE(WaitUntilServed(w));

  ASSERT_TRUE(PostMessage(w, msg::kUser, 200));
  ASSERT_TRUE(WaitUntilServed(w));
  EXPECT_EQ(served, 201);

  ASSERT_TRUE(SetTimer(w, 5, 100));
  ASSERT_TRUE(WaitUntilServed(w));
  EXPECT_EQ(timers, 0) << "not due yet";
  clock.Advance(100);
  ASSERT_TRUE(WaitUntilServed(w));
  EXPECT_EQ(timers, 1);

  stop = true;
  PostMessage(w, msg::kNull);
  owner.join();
  EXPECT_FALSE(WaitUntilServed(w, 0)) << "a dead window";
}

TEST_F(QueueTest, TimersRunOnTheSteppedClockAndReArmingReplaces) {
  ManualClock clock(1000, ManualClock::SleepMode::kAdvanceOnSleep);
  ScopedClockOverride use(clock);
  const WindowId w = Make();
  std::thread([&] { EXPECT_TRUE(SetTimer(w, 7, 100)); }).join();  // any thread may arm it
  Message m;
  clock.Advance(99);
  EXPECT_FALSE(PeekMessage(m));
  clock.Advance(1);
  ASSERT_TRUE(PeekMessage(m));
  EXPECT_EQ(m.id, msg::kTimer);
  EXPECT_EQ(m.wparam, 7u);
  EXPECT_FALSE(PeekMessage(m));  // one message per interval, however late it is taken

  clock.Advance(50);
  SetTimer(w, 7, 300);  // replaces the 100 ms timer and restarts it
  clock.Advance(299);
  EXPECT_FALSE(PeekMessage(m));
  clock.Advance(1);
  ASSERT_TRUE(PeekMessage(m));
  EXPECT_EQ(m.wparam, 7u);

  // A posted message goes before a due timer; a killed timer never comes again.
  clock.Advance(300);
  PostMessage(w, msg::kUser);
  ASSERT_TRUE(PeekMessage(m));
  EXPECT_EQ(m.id, msg::kUser);
  EXPECT_TRUE(KillTimer(w, 7));
  EXPECT_FALSE(PeekMessage(m));
  EXPECT_FALSE(KillTimer(w, 7));
  EXPECT_FALSE(SetTimer(0xFFFF0001u, 1, 10));
}

TEST_F(QueueTest, TimerWrapsWithTheTickCounter) {
  ManualClock clock(0xFFFFFFF0u, ManualClock::SleepMode::kAdvanceOnSleep);
  ScopedClockOverride use(clock);
  const WindowId w = Make();
  SetTimer(w, 1, 32);
  Message m;
  clock.Advance(31);
  EXPECT_FALSE(PeekMessage(m));
  clock.Advance(1);
  EXPECT_TRUE(PeekMessage(m));
}

TEST_F(QueueTest, HotKeysAreExclusiveAndReleasedWithTheirWindow) {
  std::shared_ptr<RecordingHandler> h;
  const WindowId w = Make(&h, {.visible = true});
  const WindowId other = Make(nullptr, {.visible = true});
  ASSERT_TRUE(RegisterHotKey(w, 1100, kModAlt, 'C'));
  EXPECT_FALSE(RegisterHotKey(other, 1, kModAlt, 'C'));  // combination taken
  EXPECT_FALSE(RegisterHotKey(w, 1100, kModAlt, 'D'));   // id taken on this window
  EXPECT_TRUE(RegisterHotKey(other, 1, kModAlt | kModShift, 'C'));
  SetFocus(w);
  InputKey('C', kModAlt, true);   // the hot key, not the key
  InputKey('C', kModAlt, false);  // key up is no hot key: an Alt key up
  InputKey('X', 0, true);
  Drain();
  ASSERT_EQ(h->Seen(msg::kHotKey).size(), 1u);
  EXPECT_EQ(h->Seen(msg::kHotKey)[0].wparam, 1100u);
  EXPECT_EQ(h->Seen(msg::kSysKeyUp).size(), 1u);
  EXPECT_EQ(h->Seen(msg::kKeyDown).size(), 1u);
  EXPECT_TRUE(h->Seen(msg::kSysKeyDown).empty());

  DestroyWindow(w);
  EXPECT_TRUE(RegisterHotKey(other, 2, kModAlt, 'C'));
  EXPECT_FALSE(UnregisterHotKey(w, 1100));
}

class ModalLoopTest : public WinsysTest {
 protected:
  void SetUp() override {
    owner = Make(nullptr, {.visible = true});
    dialog = Make(&dialog_h, {.owner = owner, .visible = true});
    edit = Make(&edit_h, {.parent = dialog, .visible = true});
    dialog_h->on_message = [this](const Message& m) -> std::intptr_t {
      if (m.id == msg::kCommand) EndModal(dialog, CommandId(m.wparam));
      if (m.id == msg::kUser) owner_enabled_inside = IsWindowEnabled(owner);
      return 0;
    };
    SetFocus(edit);
    Drain();
  }
  WindowId owner = 0, dialog = 0, edit = 0;
  std::shared_ptr<RecordingHandler> dialog_h, edit_h;
  bool owner_enabled_inside = true;
};

TEST_F(ModalLoopTest, EscAndEnterBecomeCancelAndOk) {
  struct Case {
    std::uint32_t key;
    std::intptr_t result;
  };
  for (const Case& c : {Case{kKeyEscape, kIdCancel}, Case{kKeyReturn, kIdOk}}) {
    PostMessage(dialog, msg::kUser);
    InputKey(c.key, 0, true);
    EXPECT_EQ(RunModalLoop(dialog), c.result);
    EXPECT_FALSE(owner_enabled_inside);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsInModalLoop(dialog));
  }
  EXPECT_TRUE(edit_h->Seen(msg::kKeyDown).empty());  // the keys never reached the control
}

TEST_F(ModalLoopTest, PreTranslateChainRunsFromTheTargetUpAndCanSwallow) {
  std::vector<WindowId> offered;
  edit_h->on_pre_translate = [&](const Message& m) {
    offered.push_back(edit);
    return m.wparam == 'A';  // the control swallows A
  };
  dialog_h->on_pre_translate = [&](const Message& m) {
    offered.push_back(dialog);
    if (m.id == msg::kHotKey) EndModal(dialog, 1100);
    return m.wparam == kKeyEscape;  // the dialog swallows Esc: it never cancels
  };
  RegisterHotKey(dialog, 1100, kModAlt, 'C');
  InputKey('A', 0, true);
  InputKey(kKeyEscape, 0, true);
  InputKey('B', 0, true);
  InputKey('C', kModAlt, true);
  EXPECT_EQ(RunModalLoop(dialog), 1100);
  EXPECT_EQ(offered, (std::vector<WindowId>{edit, edit, dialog, edit, dialog, dialog}));
  ASSERT_EQ(edit_h->Seen(msg::kKeyDown).size(), 1u);
  EXPECT_EQ(edit_h->Seen(msg::kKeyDown)[0].wparam, 'B');
  EXPECT_TRUE(dialog_h->Seen(msg::kCommand).empty());
}

TEST_F(ModalLoopTest, LoopEndsWhenTheDialogDiesOrQuitIsPosted) {
  dialog_h->on_message = [this](const Message& m) -> std::intptr_t {
    if (m.id == msg::kUser) DestroyWindow(dialog);
    return 0;
  };
  PostMessage(dialog, msg::kUser);
  EXPECT_EQ(RunModalLoop(dialog), -1);
  EXPECT_TRUE(IsWindowEnabled(owner));

  const WindowId second = Make(nullptr, {.owner = owner});
  PostQuitMessage(9);
  EXPECT_EQ(RunModalLoop(second), -1);
  Message m;
  EXPECT_FALSE(GetMessage(m));  // the quit is put back for the outer loop
  EXPECT_EQ(m.wparam, 9u);
}

TEST_F(ModalLoopTest, EndModalFromAWorkerWakesTheWaitingLoop) {
  std::thread worker;
  dialog_h->on_message = [&](const Message& m) -> std::intptr_t {
    if (m.id == msg::kUser) worker = std::thread([this] { EndModal(dialog, 42); });
    return 0;
  };
  PostMessage(dialog, msg::kUser);
  EXPECT_EQ(RunModalLoop(dialog), 42);
  worker.join();
}

TEST_F(ModalLoopTest, AnEndAskedForBeforeTheLoopEndsItAtOnce) {
  // A dialog that gives up in its initialisation never waits for input.
  EXPECT_TRUE(EndModal(dialog, 7));
  EXPECT_EQ(RunModalLoop(dialog), 7);
  EXPECT_TRUE(IsWindowEnabled(owner));

  // The next loop of the same window starts afresh.
  dialog_h->on_message = [this](const Message& m) -> std::intptr_t {
    if (m.id == msg::kUser) EndModal(dialog, 8);
    return 0;
  };
  PostMessage(dialog, msg::kUser);
  EXPECT_EQ(RunModalLoop(dialog), 8);
}

}  // namespace
}  // namespace vexa::platform::ui::test
