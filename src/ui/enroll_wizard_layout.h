// Layout and painting of the enrolment wizard: the bitmaps it is drawn from, the layout
// numbers it reads from the skin's string table (each with a default of its own), where
// every control goes on every page, and the pieces a paint of the wizard is made of.
//
// Everything here works on plain values and device contexts; CNewEnrollDlg
// (enroll_wizard.h) fills an EnrollPageState from its fields and calls these pieces from
// its paint and page functions.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/surface.h"
#include "ui/drawing/cis_bitmap.h"

namespace vexa::ui {

// Bitmap resource ids of the wizard's art.
namespace enroll_bitmap {
inline constexpr std::uint32_t kFrame = 1082;  // the whole window; the window takes its size
inline constexpr std::uint32_t kPageWelcome = 1081;
inline constexpr std::uint32_t kPageFingers = 1101;
inline constexpr std::uint32_t kPageCapture = 1106;
inline constexpr std::uint32_t kPageFinish = 1127;
inline constexpr std::uint32_t kFingerBanner = 1150;  // select another finger, or Next to finish
inline constexpr std::uint32_t kGuidePlace = 1110;
inline constexpr std::uint32_t kGuideHold = 1112;
inline constexpr std::uint32_t kGuideRemove = 1109;
inline constexpr std::uint32_t kGuidePlaceAgain = 1111;
inline constexpr std::uint32_t kHandOnSensor0 = 1108;
inline constexpr std::uint32_t kHandOnSensor1 = 1107;
inline constexpr std::uint32_t kHandLifted0 = 1149;
inline constexpr std::uint32_t kHandLifted1 = 1148;
inline constexpr std::uint32_t kInfoSecondScan = 1113;  // the second scan confirms the first
inline constexpr std::uint32_t kInfoAdjust = 1114;      // use Adjust when the print looks wrong
inline constexpr std::uint32_t kAnimationFirst = 1115;  // six frames, 1115..1120
inline constexpr int kAnimationFrames = 6;
inline constexpr std::uint32_t kSuccessText = 1121;
inline constexpr std::uint32_t kSuccessPicture = 1122;
inline constexpr std::uint32_t kStopHand = 1123;
inline constexpr std::uint32_t kCrossedHand = 1124;
inline constexpr std::uint32_t kFailureText = 1125;
inline constexpr std::uint32_t kTryAgainText = 1126;
inline constexpr std::uint32_t kFinishMark = 1131;  // 5 x 5
inline constexpr std::uint32_t kWelcomeBoxToggled = 1098;
inline constexpr std::uint32_t kWelcomeBoxFocus = 1099;
inline constexpr std::uint32_t kWelcomeBoxNormal = 1100;
inline constexpr std::uint32_t kFingerToggled = 1102;
inline constexpr std::uint32_t kFingerFocus = 1103;
inline constexpr std::uint32_t kFingerNormal = 1104;
inline constexpr std::uint32_t kFingerDisabled = 1105;
inline constexpr std::uint32_t kCancelPressed = 1083;
inline constexpr std::uint32_t kCancelHover = 1084;
inline constexpr std::uint32_t kCancelNormal = 1085;
inline constexpr std::uint32_t kBackNormal = 1086;
inline constexpr std::uint32_t kBackHover = 1087;
inline constexpr std::uint32_t kBackPressed = 1088;
inline constexpr std::uint32_t kNextNormal = 1089;
inline constexpr std::uint32_t kAdjustHover = 1090;
inline constexpr std::uint32_t kAdjustNormal = 1091;
inline constexpr std::uint32_t kDonePressed = 1092;
inline constexpr std::uint32_t kDoneHover = 1093;
inline constexpr std::uint32_t kDoneNormal = 1094;
inline constexpr std::uint32_t kNextPressed = 1095;
inline constexpr std::uint32_t kNextHover = 1096;
inline constexpr std::uint32_t kAdjustPressed = 1097;
}  // namespace enroll_bitmap

// The wizard's window region ("SkinRegion" resource).
inline constexpr std::uint32_t kEnrollWindowRegion = 1078;

// Layout string ids. A position is two strings (x, y), a box four (x, y, width, height),
// a colour three (red, green, blue); each constant names the first of them.
namespace enroll_layout {
inline constexpr std::uint32_t kPageOrigin = 100;
inline constexpr std::uint32_t kCancel = 102;  // welcome and finger pages (and after)
inline constexpr std::uint32_t kWelcomeNext = 104;
inline constexpr std::uint32_t kWelcomeBack = 106;  // embedded wizards only
inline constexpr std::uint32_t kWelcomeBox = 108;
inline constexpr std::uint32_t kFingerButtons = 110;    // ten positions, in FingerLayoutIndex order
inline constexpr std::uint32_t kFingerBackAlone = 130;  // Back when no finger counts
inline constexpr std::uint32_t kFirstImage = 132;       // box
inline constexpr std::uint32_t kSecondImage = 136;      // box
inline constexpr std::uint32_t kPanelColor = 140;
inline constexpr std::uint32_t kGuideText = 143;
inline constexpr std::uint32_t kHand = 145;
inline constexpr std::uint32_t kFirstBar = 147;   // box
inline constexpr std::uint32_t kSecondBar = 151;  // box
inline constexpr std::uint32_t kBarStartColor = 155;
inline constexpr std::uint32_t kBarEndColor = 158;
inline constexpr std::uint32_t kInfo = 161;
inline constexpr std::uint32_t kAdjust = 163;
inline constexpr std::uint32_t kGuideAreaSize = 165;  // width, height of the area repainted on a result
inline constexpr std::uint32_t kTryAgain = 167;
inline constexpr std::uint32_t kResult = 169;
inline constexpr std::uint32_t kCaptureBack = 171;
inline constexpr std::uint32_t kDone = 173;
inline constexpr std::uint32_t kFinishBack = 175;
inline constexpr std::uint32_t kFinishMarks = 177;  // ten positions, in FingerLayoutIndex order
inline constexpr std::uint32_t kHintBackground = 197;
inline constexpr std::uint32_t kHintText = 200;
inline constexpr std::uint32_t kFingerBackPaired = 203;  // Back when fingers count
inline constexpr std::uint32_t kFingerNext = 205;
inline constexpr std::uint32_t kBanner = 207;
inline constexpr std::uint32_t kImageBaseColor = 286;

// The code's own value of a layout string, used when the skin lacks it; 0 for an id
// that is not a layout value.
int Default(std::uint32_t id);

// Layout numbers as the current resources give them. Skin strings are outside input:
// positions are kept within +-kMaxCoordinate, sizes within 0..kMaxCoordinate, colour
// components within 0..255.
inline constexpr int kMaxCoordinate = 32767;
int Value(std::uint32_t id);
platform::ui::Point Position(std::uint32_t x_id);
platform::ui::Rect Box(std::uint32_t x_id);
platform::ui::Color ColorOf(std::uint32_t red_id);
}  // namespace enroll_layout

// A finger id's place (0..9) in the layout's finger order: left little, left ring, left
// middle, left index, left thumb, right thumb, right index, right middle, right ring,
// right little. -1 for ids outside 1..10.
int FingerLayoutIndex(int finger_id);

// The push buttons the layout places.
enum class WizardButton { kCancel, kNext, kBack, kDone, kAdjust };

// Images a button is loaded with, in the order its LoadBitmaps takes them; 0 = none.
struct TrackButtonImages {
  std::uint32_t normal, hover, disabled, pressed;
};
struct ToggleButtonImages {
  std::uint32_t normal, selected, focus, disabled, toggled;
};
// The images of Cancel, Next, Back, Adjust and Done (Done looks like Next when embedded).
TrackButtonImages TrackButtonImagesOf(WizardButton button, bool embedded);
ToggleButtonImages WelcomeBoxImages();
ToggleButtonImages FingerButtonImages();

// What a paint of the wizard depends on, filled by the wizard from its fields and the
// visibility of its buttons.
struct EnrollPageState {
  std::uint32_t page = enroll_bitmap::kPageWelcome;
  bool embedded = false;
  // Finger page: at least one finger enrolled and the minimum number reached.
  bool show_banner = false;
  // Capture page.
  std::uint32_t verify_state = 0;  // 0 scanning, 1 scans matched, 2 match failed
  bool attempts_exhausted = false;
  std::uint32_t guide_state = 0;  // 0 place, 1 hold, 2 remove, 3 place again, 4 accepted
  std::uint32_t guide_phase = 0;
  // Finish page: finger ids of the enrolled slots, in slot order.
  std::vector<int> finished_fingers;
  // Hot-key letters.
  bool hints_shown = false;
  bool back_visible = false;
  bool next_visible = false;
  bool adjust_visible = false;
  std::array<bool, 10> finger_enabled{};  // by FingerLayoutIndex
};

// Where a button goes; it keeps its size.
struct ButtonPlace {
  WizardButton button;
  platform::ui::Point at;
  friend bool operator==(const ButtonPlace&, const ButtonPlace&) = default;
};
// Places of the buttons a page shows. On the finger page Back takes its paired place when
// Next shows (state.next_visible: fingers count), else its place alone.
std::vector<ButtonPlace> PageButtonPlaces(const EnrollPageState& state);

// The groups of controls that only some pages use: the ten finger buttons, and the two
// scan images with their quality bars.
struct PageControlGroups {
  bool finger_buttons = false;
  bool scans = false;
  friend bool operator==(const PageControlGroups&, const PageControlGroups&) = default;
};
// What a page hides when it is first painted, and what it shows once that paint is done.
PageControlGroups GroupsHiddenOnPage(std::uint32_t page);
PageControlGroups GroupsShownAfterPaint(std::uint32_t page);

// A hot-key letter and the layout position of the control it names; it is drawn 15
// pixels above that position.
struct HintLetter {
  char letter;
  platform::ui::Point at;
  friend bool operator==(const HintLetter&, const HintLetter&) = default;
};
std::vector<HintLetter> HotKeyHints(const EnrollPageState& state);

// Pictures of the capture page at a guide step: the guide text (0: none), the hand and
// the info text.
struct GuidePictures {
  std::uint32_t text;
  std::uint32_t hand;
  std::uint32_t info;
};
GuidePictures GuidePicturesFor(std::uint32_t guide_state, std::uint32_t phase);

// The places the wizard reads once, when it is made: the page origin and the pictures of
// the capture page.
struct EnrollPicturePlaces {
  platform::ui::Point page_origin, guide_text, hand, info, result, try_again;
  static EnrollPicturePlaces Read();
};

// The area of the guide text that a verify result repaints, in client coordinates.
platform::ui::Rect GuideTextArea(const EnrollPicturePlaces& places);

// The size of a bitmap resource of the current resources; nullopt when it is missing or
// its bytes are refused.
std::optional<platform::ui::Rect> BitmapResourceSize(std::uint32_t id);

// The window size a frame bitmap gives: nullopt when it is missing, refused, or larger
// than kMaxWindowSide on a side (a skin's bitmap must not make each paint of the window
// allocate without bound).
inline constexpr int kMaxWindowSide = 4096;
std::optional<platform::ui::Rect> FrameWindowSize(std::uint32_t frame_id);

// The pictures the wizard keeps for its life (loaded once): guide texts, hands, info
// texts, animation frames, success, failure and the finish mark. A missing one, or one
// whose bytes are refused, is simply not drawn.
class EnrollPictures {
 public:
  // Loads every picture from the current resources.
  static EnrollPictures Load();
  bool Has(std::uint32_t id) const { return pictures_.count(id) != 0; }
  // The picture, shared (an image control may draw it as its overlay); null when missing.
  std::shared_ptr<CCISBitmap> Get(std::uint32_t id) const;
  // Opaque copy at (x, y) in the picture's size; nothing when it is missing.
  void Draw(platform::ui::DeviceContext& dc, std::uint32_t id, platform::ui::Point at) const;
  // The same with the pixels of the key colour left out.
  void DrawTransparent(platform::ui::DeviceContext& dc, std::uint32_t id, platform::ui::Point at,
                       platform::ui::Color key) const;

 private:
  std::map<std::uint32_t, std::shared_ptr<CCISBitmap>> pictures_;
};

// The pieces of a wizard paint, each into a context in client coordinates.
// The frame, then the page picture at the page origin (both read from the resources at
// each paint).
void DrawPageBackground(platform::ui::DeviceContext& dc, std::uint32_t page, platform::ui::Point origin);
// The finger-page banner at its place when state.show_banner.
void DrawFingerBanner(platform::ui::DeviceContext& dc, const EnrollPageState& state);
// The guide text, hand and info pictures of a guide step.
void DrawGuideStep(platform::ui::DeviceContext& dc, const EnrollPictures& pictures, const EnrollPicturePlaces& places,
                   std::uint32_t guide_state, std::uint32_t phase);
// The success or failure pictures of verify state 1 or 2.
void DrawVerifyResult(platform::ui::DeviceContext& dc, const EnrollPictures& pictures,
                      const EnrollPicturePlaces& places, const EnrollPageState& state);
// One mark per enrolled finger with an id of 1..10.
void DrawFinishedFingers(platform::ui::DeviceContext& dc, const EnrollPictures& pictures,
                         std::span<const int> finger_ids);
// Each letter on the hint background colour in the hint text colour.
void DrawHotKeyHints(platform::ui::DeviceContext& dc, std::span<const HintLetter> hints);

}  // namespace vexa::ui
