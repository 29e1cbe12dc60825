// Message queues: one per thread, posting from any thread, sending across threads,
// timers on the platform clock, hot keys, input, modal loops and message boxes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/geometry.h"
#include "platform/ui/message.h"

namespace vexa::platform::ui {

// Puts a message on the queue of the window's thread. False for a dead window or a thread
// whose queue is gone.
bool PostMessage(WindowId window, std::uint32_t id, std::uintptr_t wparam = 0, std::intptr_t lparam = 0);
// Puts kQuit on the calling thread's queue.
void PostQuitMessage(int exit_code);

// Calls the window's handler and returns its result. From another thread the call waits
// until the window's thread serves it, serving messages sent to the caller meanwhile so two
// threads sending to each other do not lock up. A dead window, or one destroyed while the
// call waits, gives 0.
std::intptr_t SendMessage(WindowId window, std::uint32_t id, std::uintptr_t wparam = 0, std::intptr_t lparam = 0);

// Serves sent messages, then takes the next posted message, else kQuit, else a due timer.
// GetMessage blocks until one comes and returns false for kQuit; PeekMessage returns at
// once, false when there is nothing.
bool GetMessage(Message& out);
bool PeekMessage(Message& out);
// Serves messages sent to this thread until done() holds, waiting while none come; for a
// thread that waits on another which may send to it meanwhile. done() is called with the
// window system's lock held, so it must only read a flag; whoever sets the flag then
// calls WakeAllQueues().
void ServeSentMessagesUntil(const std::function<bool()>& done);
// Gives the message to its window's handler; 0 for a thread message or a dead window.
std::intptr_t DispatchMessage(const Message& message);
// Wakes every waiting queue; a test calls it after stepping a hand-driven clock.
void WakeAllQueues();
// Whether the window's thread waits in GetMessage with nothing to serve: no message posted
// or sent to it, no quit and no timer due. False for a dead window.
bool IsWindowThreadIdle(WindowId window);

// Timers: any thread may arm one on a live window; re-arming an id replaces it. kTimer
// (wparam: the id) comes every interval of the platform clock on the window's thread, no
// more than one per GetMessage call, and only when no posted message is waiting.
bool SetTimer(WindowId window, std::uintptr_t id, std::uint32_t interval_ms);
bool KillTimer(WindowId window, std::uintptr_t id);

// Hot keys: a key with modifiers sends kHotKey (wparam: id) to the window that holds it,
// in place of the key itself. A combination held by any window, or an id the window
// already uses, is refused. Destroying the window releases its hot keys.
bool RegisterHotKey(WindowId window, int id, std::uint32_t modifiers, std::uint32_t key);
bool UnregisterHotKey(WindowId window, int id);

// Input: a key goes to a hot key, else to the focus (kSysKeyDown/kSysKeyUp with Alt).
// A mouse button goes to the capture, else to the window under the point when that
// window is enabled. Both are posted, so they are served by the window's own thread.
// Mouse messages carry kMouseLeftButton while the left button is held; a move that is not
// captured is preceded by kSetCursor to the window under the point.
void InputKey(std::uint32_t key, std::uint32_t modifiers, bool down);
void InputMouse(std::uint32_t id, Point screen);

// Runs a modal loop for a dialog until EndModal, disabling its owner meanwhile. Each
// message is first offered to its window's pre-translate chain (the window, then each
// ancestor), then Esc sends the dialog kCommand kIdCancel and Enter kCommand of its
// default button (kIdOk); the rest is dispatched. kQuit ends the loop and is put back.
// Returns the result given to EndModal, or -1 when the dialog died or the loop quit.
std::intptr_t RunModalLoop(WindowId dialog);
// Ends the dialog's modal loop with the result; called before the loop runs (from the
// dialog's initialisation) it makes the loop end at once.
bool EndModal(WindowId dialog, std::intptr_t result);
bool IsInModalLoop(WindowId dialog);

}  // namespace vexa::platform::ui
