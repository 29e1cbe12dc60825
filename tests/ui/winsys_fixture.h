// Shared helpers of the window-system tests: a handler that records what it gets and a
// fixture that destroys every window a test left behind.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/queue.h"
#include "platform/ui/windows.h"

namespace vexa::platform::ui::test {

class RecordingHandler : public MessageHandler {
 public:
  std::function<std::intptr_t(const Message&)> on_message;
  std::function<bool(const Message&)> on_pre_translate;

  std::intptr_t HandleMessage(const Message& m) override {
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(m);
    }
    return on_message ? on_message(m) : 0;
  }
  bool PreTranslateMessage(const Message& m) override { return on_pre_translate && on_pre_translate(m); }

  std::vector<std::uint32_t> Ids() {
    std::lock_guard lock(mutex_);
    std::vector<std::uint32_t> ids;
    for (const Message& m : seen_) ids.push_back(m.id);
    return ids;
  }
  std::vector<Message> Seen(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    std::vector<Message> out;
    for (const Message& m : seen_) {
      if (m.id == id) out.push_back(m);
    }
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<Message> seen_;
};

class WinsysTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (WindowId w : GetTopLevelWindows()) DestroyWindow(w);
    Message m;
    while (PeekMessage(m)) {
    }
  }

  // A window with a recording handler.
  WindowId Make(std::shared_ptr<RecordingHandler>* handler_out = nullptr, WindowParams params = {}) {
    auto handler = std::make_shared<RecordingHandler>();
    if (!params.handler) params.handler = handler;
    if (handler_out != nullptr) *handler_out = handler;
    return CreateWindow(std::move(params));
  }
};

// Takes every waiting message of this thread and dispatches it.
inline void Drain() {
  Message m;
  while (PeekMessage(m)) DispatchMessage(m);
}

}  // namespace vexa::platform::ui::test
