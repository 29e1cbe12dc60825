// Messages, their ids, key codes and command ids of the stand-in window system.
#pragma once

#include <cstdint>

namespace vexa::platform::ui {

// A window id from the handle table: 0 is no window. The low 16 bits name a slot, the
// next 15 its generation, so an id kept after its window was destroyed is refused. The top
// bit is always set: a display's own window ids (X11's are 29 bits) never have it, so a
// handle a caller passes is told apart from the library's own windows.
using WindowId = std::uint32_t;
inline constexpr WindowId kLibraryWindowBit = 0x80000000u;

struct Message {
  WindowId window = 0;  // 0: a message for the thread itself
  std::uint32_t id = 0;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
};

namespace msg {
inline constexpr std::uint32_t kNull = 0;  // wakes a loop; handlers ignore it
inline constexpr std::uint32_t kCreate = 1;
inline constexpr std::uint32_t kDestroy = 2;
inline constexpr std::uint32_t kClose = 3;
inline constexpr std::uint32_t kPaint = 4;
inline constexpr std::uint32_t kEraseBackground = 5;
inline constexpr std::uint32_t kTimer = 6;    // wparam: the timer id
inline constexpr std::uint32_t kHotKey = 7;   // wparam: the hot key id
inline constexpr std::uint32_t kKeyDown = 8;  // wparam: key code
inline constexpr std::uint32_t kKeyUp = 9;
inline constexpr std::uint32_t kSysKeyDown = 10;  // a key pressed with Alt held
inline constexpr std::uint32_t kSysKeyUp = 11;
inline constexpr std::uint32_t kMouseMove = 12;  // lparam: PackPoint of client coordinates, wparam: kMouse... bits
inline constexpr std::uint32_t kLButtonDown = 13;
inline constexpr std::uint32_t kLButtonUp = 14;
inline constexpr std::uint32_t kCommand = 15;        // wparam: PackCommand, lparam: the control
inline constexpr std::uint32_t kNcLButtonDown = 16;  // wparam: the hit area (kHitCaption)
inline constexpr std::uint32_t kSetFocus = 17;
inline constexpr std::uint32_t kKillFocus = 18;
inline constexpr std::uint32_t kInitDialog = 19;
inline constexpr std::uint32_t kQuit = 20;               // wparam: the exit code
inline constexpr std::uint32_t kLButtonDblClk = 21;      // like kLButtonDown
inline constexpr std::uint32_t kEnable = 22;             // wparam: 1 enabled, 0 disabled (after the change)
inline constexpr std::uint32_t kShowWindow = 23;         // wparam: 1 shown, 0 hidden (before the change)
inline constexpr std::uint32_t kSetCursor = 24;          // wparam: the window under the mouse; 1 = cursor set
inline constexpr std::uint32_t kSysColorChange = 25;     // the system colours changed
inline constexpr std::uint32_t kPaintOverChildren = 26;  // lparam: the DeviceContext, after the children painted
inline constexpr std::uint32_t kUser = 0x400;            // first id free for callers
}  // namespace msg

inline constexpr std::uintptr_t kHitCaption = 2;

// Bits of a mouse message's wparam: the buttons held when it was made.
inline constexpr std::uintptr_t kMouseLeftButton = 0x1;

// Command ids of the standard dialog buttons and message box answers.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Notification codes carried in the high half of a command's wparam.
inline constexpr std::uint16_t kNotifyClicked = 0;
inline constexpr std::uint16_t kNotifyScroll = 1;

// Key codes: letters and digits are their upper-case ASCII codes.
inline constexpr std::uint32_t kKeyReturn = 0x0D;
inline constexpr std::uint32_t kKeyEscape = 0x1B;
inline constexpr std::uint32_t kKeyPageUp = 0x21;
inline constexpr std::uint32_t kKeyPageDown = 0x22;
inline constexpr std::uint32_t kKeyEnd = 0x23;
inline constexpr std::uint32_t kKeyHome = 0x24;
inline constexpr std::uint32_t kKeyLeft = 0x25;
inline constexpr std::uint32_t kKeyUp = 0x26;
inline constexpr std::uint32_t kKeyRight = 0x27;
inline constexpr std::uint32_t kKeyDown = 0x28;
inline constexpr std::uint32_t kKeyAlt = 0x12;

// Modifier bits of hot keys and key input.
inline constexpr std::uint32_t kModAlt = 1;
inline constexpr std::uint32_t kModControl = 2;
inline constexpr std::uint32_t kModShift = 4;

inline std::uintptr_t PackCommand(int control_id, std::uint16_t notification) {
  return (static_cast<std::uintptr_t>(notification) << 16) | (static_cast<std::uintptr_t>(control_id) & 0xFFFF);
}
inline int CommandId(std::uintptr_t wparam) { return static_cast<int>(wparam & 0xFFFF); }
inline std::uint16_t CommandNotification(std::uintptr_t wparam) { return static_cast<std::uint16_t>(wparam >> 16); }

inline std::intptr_t PackPoint(int x, int y) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) |
                                    static_cast<std::uint16_t>(x));
}
inline int PointX(std::intptr_t lparam) { return static_cast<std::int16_t>(lparam & 0xFFFF); }
inline int PointY(std::intptr_t lparam) { return static_cast<std::int16_t>((lparam >> 16) & 0xFFFF); }

// What a window does with its messages. The table holds it through a shared pointer, so a
// handler stays alive while one of its calls runs, even if its window is destroyed meanwhile.
class MessageHandler {
 public:
  virtual ~MessageHandler() = default;
  virtual std::intptr_t HandleMessage(const Message& message) = 0;
  // Offered each message a modal loop takes for this window or one of its descendants
  // before it is dispatched; true means the message was used up.
  virtual bool PreTranslateMessage(const Message&) { return false; }
};

}  // namespace vexa::platform::ui
