// Layout and painting of the enrolment wizard.
#include "ui/enroll_wizard_layout.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/resources.h"
#include "ui/skin_helpers.h"

namespace vexa::ui {

using platform::ui::Color;
using platform::ui::DeviceContext;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Rgb;
using platform::ui::Surface;

namespace enroll_layout {
namespace {

struct LayoutDefault {
  std::uint32_t id;
  int value;
};

// The code's defaults; the library's own string table differs from them in places.
constexpr LayoutDefault kDefaults[] = {
    {100, 22},  {101, 31},                                     // page origin
    {102, 272}, {103, 339},                                    // Cancel
    {104, 198}, {105, 339},                                    // Next, welcome page
    {106, 124}, {107, 229},                                    // Back, welcome page
    {108, 198}, {109, 307},                                    // welcome box
    {110, 50},  {111, 133}, {112, 75},  {113, 109},            // finger buttons
    {114, 101}, {115, 101}, {116, 133}, {117, 111},
    {118, 175}, {119, 172}, {120, 201}, {121, 171},
    {122, 236}, {123, 109}, {124, 268}, {125, 98},
    {126, 294}, {127, 104}, {128, 319}, {129, 127},
    {130, 198}, {131, 339},                                    // Back alone, finger page
    {132, 51},  {133, 86},  {134, 79},  {135, 88},             // first image
    {136, 51},  {137, 204}, {138, 79},  {139, 88},             // second image
    {140, 223}, {141, 223}, {142, 223},                        // panel colour
    {143, 132}, {144, 86},                                     // guide text
    {145, 132}, {146, 130},                                    // hand
    {147, 51},  {148, 177}, {149, 79},  {150, 4},              // first quality bar
    {151, 51},  {152, 295}, {153, 79},  {154, 4},              // second quality bar
    {155, 255}, {156, 0},   {157, 0},                          // bar start colour
    {158, 0},   {159, 255}, {160, 0},                          // bar end colour
    {161, 132}, {162, 267},                                    // info
    {163, 38},  {164, 38},                                     // Adjust
    {165, 226}, {166, 258},                                    // guide area size
    {167, 132}, {168, 256},                                    // try-again text
    {169, 132}, {170, 143},                                    // result picture
    {171, 198}, {172, 339},                                    // Back, capture page
    {173, 198}, {174, 339},                                    // Done
    {175, 125}, {176, 339},                                    // Back, finish page
    {177, 105}, {178, 176}, {179, 120}, {180, 162},            // finish marks
    {181, 135}, {182, 157}, {183, 155}, {184, 163},
    {185, 180}, {186, 200}, {187, 197}, {188, 200},
    {189, 220}, {190, 162}, {191, 239}, {192, 154},
    {193, 256}, {194, 159}, {195, 271}, {196, 172},
    {197, 255}, {198, 255}, {199, 100},                        // hint background
    {200, 0},   {201, 0},   {202, 0},                          // hint text
    {203, 125}, {204, 339},                                    // Back paired, finger page
    {205, 198}, {206, 339},                                    // Next, finger page
    {207, 22},  {208, 280},                                    // banner
    {286, 0},   {287, 0},   {288, 255},                        // image base colour
};

}  // namespace

int Default(std::uint32_t id) {
  for (const LayoutDefault& d : kDefaults) {
    if (d.id == id) return d.value;
  }
  return 0;
}

int Value(std::uint32_t id) {
  return std::clamp(GetSkinInt(id, Default(id)), -kMaxCoordinate, kMaxCoordinate);
}

Point Position(std::uint32_t x_id) { return {Value(x_id), Value(x_id + 1)}; }

Rect Box(std::uint32_t x_id) {
  const Point at = Position(x_id);
  return Rect::FromSize(at.x, at.y, std::max(0, Value(x_id + 2)), std::max(0, Value(x_id + 3)));
}

Color ColorOf(std::uint32_t red_id) {
  auto component = [&](std::uint32_t id) { return static_cast<std::uint8_t>(std::clamp(Value(id), 0, 255)); };
  return Rgb(component(red_id), component(red_id + 1), component(red_id + 2));
}

}  // namespace enroll_layout

int FingerLayoutIndex(int finger_id) {
  if (finger_id >= 6 && finger_id <= 10) return 10 - finger_id;
  if (finger_id >= 1 && finger_id <= 5) return finger_id + 4;
  return -1;
}

int FingerButtonControl(int finger_id) {
  if (finger_id >= 6 && finger_id <= 10) return enroll_control::kFirstFinger + (finger_id - 6);
  if (finger_id >= 1 && finger_id <= 5) return enroll_control::kFirstFinger + 5 + (finger_id - 1);
  return 0;
}

TrackButtonImages TrackButtonImagesOf(int control_id, bool embedded) {
  using namespace enroll_bitmap;
  switch (control_id) {
    case enroll_control::kCancel:
      return {kCancelNormal, kCancelHover, 0, kCancelPressed};
    case enroll_control::kNext:
      return {kNextNormal, kNextHover, 0, kNextPressed};
    case enroll_control::kBack:
      return {kBackNormal, kBackHover, 0, kBackPressed};
    case enroll_control::kAdjust:
      return {kAdjustNormal, kAdjustHover, 0, kAdjustPressed};
    case enroll_control::kDone:
      if (embedded) return {kNextNormal, kNextHover, 0, kNextPressed};
      return {kDoneNormal, kDoneHover, 0, kDonePressed};
    default:
      return {0, 0, 0, 0};
  }
}

ToggleButtonImages WelcomeBoxImages() {
  using namespace enroll_bitmap;
  return {kWelcomeBoxNormal, kWelcomeBoxNormal, kWelcomeBoxFocus, kWelcomeBoxNormal, kWelcomeBoxToggled};
}

ToggleButtonImages FingerButtonImages() {
  using namespace enroll_bitmap;
  return {kFingerNormal, kFingerNormal, kFingerFocus, kFingerDisabled, kFingerToggled};
}

std::vector<ControlPlace> PageButtonPlaces(const EnrollPageState& state) {
  using namespace enroll_control;
  namespace l = enroll_layout;
  std::vector<ControlPlace> places;
  switch (state.page) {
    case enroll_bitmap::kPageWelcome:
      places = {{kCancel, l::Position(l::kCancel)}, {kNext, l::Position(l::kWelcomeNext)}};
      if (state.embedded) places.push_back({kBack, l::Position(l::kWelcomeBack)});
      break;
    case enroll_bitmap::kPageFingers:
      places = {{kCancel, l::Position(l::kCancel)}, {kNext, l::Position(l::kFingerNext)},
                {kBack, l::Position(state.next_visible ? l::kFingerBackPaired : l::kFingerBackAlone)}};
      break;
    case enroll_bitmap::kPageCapture:
      places = {{kBack, l::Position(l::kCaptureBack)}, {kAdjust, l::Position(l::kAdjust)}};
      break;
    case enroll_bitmap::kPageFinish:
      places = {{kBack, l::Position(l::kFinishBack)}, {kDone, l::Position(l::kDone)}};
      break;
    default:
      break;
  }
  return places;
}

namespace {

std::vector<int> FingerControls() {
  std::vector<int> ids;
  for (int i = 0; i < 10; ++i) ids.push_back(enroll_control::kFirstFinger + i);
  return ids;
}

std::vector<int> ScanControls() {
  using namespace enroll_control;
  return {kFirstImage, kSecondImage, kFirstBar, kSecondBar};
}

}  // namespace

std::vector<int> ControlsHiddenOnPage(std::uint32_t page) {
  switch (page) {
    case enroll_bitmap::kPageWelcome:
    case enroll_bitmap::kPageCapture:
      return FingerControls();
    case enroll_bitmap::kPageFingers:
      return ScanControls();
    case enroll_bitmap::kPageFinish: {
      std::vector<int> ids = ScanControls();
      for (int id : FingerControls()) ids.push_back(id);
      return ids;
    }
    default:
      return {};
  }
}

std::vector<int> ControlsShownAfterPaint(std::uint32_t page) {
  if (page == enroll_bitmap::kPageFingers) return FingerControls();
  if (page == enroll_bitmap::kPageCapture) return ScanControls();
  return {};
}

std::vector<HintLetter> HotKeyHints(const EnrollPageState& state) {
  namespace l = enroll_layout;
  std::vector<HintLetter> hints;
  auto add = [&](char letter, std::uint32_t x_id) { hints.push_back({letter, l::Position(x_id)}); };
  switch (state.page) {
    case enroll_bitmap::kPageWelcome:
      add('D', l::kWelcomeBox);
      add('C', l::kCancel);
      add('N', l::kWelcomeNext);
      if (state.embedded) add('B', l::kWelcomeBack);
      break;
    case enroll_bitmap::kPageFingers: {
      add('C', l::kCancel);
      // The letters follow the buttons: Back sits at its paired place exactly when Next
      // shows, and neither letter names a hidden button.
      if (state.back_visible) add('B', state.next_visible ? l::kFingerBackPaired : l::kFingerBackAlone);
      if (state.next_visible) add('N', l::kFingerNext);
      for (int index = 0; index < 10; ++index) {
        if (!state.finger_enabled[static_cast<std::size_t>(index)]) continue;
        add(static_cast<char>('0' + (index + 1) % 10), l::kFingerButtons + 2 * static_cast<std::uint32_t>(index));
      }
      break;
    }
    case enroll_bitmap::kPageCapture:
      add('C', l::kCancel);
      if (state.back_visible) add('B', l::kCaptureBack);
      if (state.adjust_visible) add('A', l::kAdjust);
      break;
    case enroll_bitmap::kPageFinish:
      add('C', l::kCancel);
      add('B', l::kFinishBack);
      add(state.embedded ? 'N' : 'F', l::kDone);
      break;
    default:
      break;
  }
  return hints;
}

GuidePictures GuidePicturesFor(std::uint32_t guide_state, std::uint32_t phase) {
  using namespace enroll_bitmap;
  GuidePictures p{};
  switch (guide_state) {
    case 0: p.text = kGuidePlace; break;
    case 1: p.text = kGuideHold; break;
    case 2: p.text = kGuideRemove; break;
    case 3: p.text = kGuidePlaceAgain; break;
    default: p.text = 0; break;
  }
  if (guide_state == 1) {
    p.hand = kHandOnSensor1;
  } else if (guide_state == 2) {
    p.hand = phase == 0 ? kHandLifted0 : kHandLifted1;
  } else {
    p.hand = phase == 0 ? kHandOnSensor0 : kHandOnSensor1;
  }
  p.info = guide_state == 3 ? kInfoSecondScan : kInfoAdjust;
  return p;
}

Rect GuideTextArea() {
  namespace l = enroll_layout;
  const Point at = l::Position(l::kGuideText);
  return Rect::FromSize(at.x, at.y, std::max(0, l::Value(l::kGuideAreaSize)), std::max(0, l::Value(l::kGuideAreaSize + 1)));
}

// ---------------------------------------------------------------------------------------
// Pictures

namespace {

// Bitmaps larger than this are refused: no skin picture of a window needs more, and a
// lying header must not make us allocate gigabytes.
constexpr std::int64_t kMaxPicturePixels = 4096 * 4096;

std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t ReadU16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

std::optional<EnrollPicture> EnrollPicture::Decode(std::span<const std::uint8_t> dib) {
  if (dib.size() < 12) return std::nullopt;
  const std::uint32_t header_size = ReadU32(dib, 0);
  std::int64_t width = 0;
  std::int64_t height = 0;
  int bits = 0;
  std::uint32_t used_colors = 0;
  std::size_t entry_size = 4;
  bool top_down = false;
  if (header_size == 12) {
    width = ReadU16(dib, 4);
    height = ReadU16(dib, 6);
    if (ReadU16(dib, 8) != 1) return std::nullopt;
    bits = ReadU16(dib, 10);
    entry_size = 3;
  } else if (header_size == 40) {
    if (dib.size() < 40) return std::nullopt;
    width = static_cast<std::int32_t>(ReadU32(dib, 4));
    height = static_cast<std::int32_t>(ReadU32(dib, 8));
    if (ReadU16(dib, 12) != 1) return std::nullopt;
    bits = ReadU16(dib, 14);
    if (ReadU32(dib, 16) != 0) return std::nullopt;  // compressed bitmaps are not used by skins
    used_colors = ReadU32(dib, 32);
    if (height < 0) {
      top_down = true;
      height = -height;
    }
  } else {
    return std::nullopt;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  if (width <= 0 || height <= 0 || width * height > kMaxPicturePixels) return std::nullopt;

  std::size_t colors = 0;
  if (bits <= 8) {
    const std::size_t most = std::size_t{1} << bits;
    colors = used_colors == 0 ? most : used_colors;
    if (colors > most) return std::nullopt;
  }
  const std::size_t table_at = header_size;
  const std::size_t pixels_at = table_at + colors * entry_size;
  const std::size_t stride = ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
  if (pixels_at > dib.size() || stride * static_cast<std::size_t>(height) > dib.size() - pixels_at) return std::nullopt;

  std::vector<Color> palette(colors);
  for (std::size_t i = 0; i < colors; ++i) {
    const std::size_t e = table_at + i * entry_size;
    palette[i] = Rgb(dib[e + 2], dib[e + 1], dib[e]);
  }
  Surface surface(static_cast<int>(width), static_cast<int>(height));
  for (int y = 0; y < surface.height(); ++y) {
    const int stored_row = top_down ? y : surface.height() - 1 - y;
    const std::uint8_t* row = dib.data() + pixels_at + stride * static_cast<std::size_t>(stored_row);
    for (int x = 0; x < surface.width(); ++x) {
      Color c = 0;
      if (bits == 24 || bits == 32) {
        const std::uint8_t* p = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(bits / 8);
        c = Rgb(p[2], p[1], p[0]);
      } else {
        const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
        const unsigned shift = static_cast<unsigned>(8 - bits - static_cast<int>(bit % 8));
        const std::size_t index = (row[bit / 8] >> shift) & ((1u << bits) - 1);
        c = index < palette.size() ? palette[index] : 0;  // an index past the table draws black
      }
      surface.SetPixel(x, y, c);
    }
  }
  return EnrollPicture(std::move(surface));
}

std::optional<EnrollPicture> EnrollPicture::Load(std::uint32_t id) {
  return Decode(platform::CurrentResources().FindBitmap(id));
}

namespace {
// A context over a picture that is only read from, as the source of a copy.
DeviceContext SourceContext(const Surface& surface) { return DeviceContext(const_cast<Surface&>(surface)); }
}  // namespace

void EnrollPicture::Draw(DeviceContext& dc, int x, int y) const {
  dc.BitBlt(x, y, width(), height(), SourceContext(surface_), 0, 0);
}

void EnrollPicture::DrawTransparent(DeviceContext& dc, int x, int y, Color key) const {
  dc.TransparentBlt(x, y, width(), height(), SourceContext(surface_), 0, 0, key);
}

std::optional<Rect> BitmapResourceSize(std::uint32_t id) {
  const auto picture = EnrollPicture::Load(id);
  if (!picture) return std::nullopt;
  return Rect::FromSize(0, 0, picture->width(), picture->height());
}

EnrollPictures EnrollPictures::Load() {
  using namespace enroll_bitmap;
  EnrollPictures set;
  std::vector<std::uint32_t> ids = {kGuidePlace,     kGuideHold,     kGuideRemove,   kGuidePlaceAgain,
                                    kHandOnSensor0,  kHandOnSensor1, kHandLifted0,   kHandLifted1,
                                    kInfoSecondScan, kInfoAdjust,    kSuccessText,   kSuccessPicture,
                                    kFailureText,    kStopHand,      kCrossedHand,   kTryAgainText,
                                    kFinishMark};
  for (int i = 0; i < kAnimationFrames; ++i) ids.push_back(kAnimationFirst + static_cast<std::uint32_t>(i));
  for (std::uint32_t id : ids) {
    if (auto picture = EnrollPicture::Load(id)) set.pictures_.emplace(id, std::move(*picture));
  }
  return set;
}

const EnrollPicture* EnrollPictures::Find(std::uint32_t id) const {
  const auto it = pictures_.find(id);
  return it == pictures_.end() ? nullptr : &it->second;
}

void EnrollPictures::Draw(DeviceContext& dc, std::uint32_t id, Point at) const {
  if (const EnrollPicture* picture = Find(id)) picture->Draw(dc, at.x, at.y);
}

// ---------------------------------------------------------------------------------------
// Painting

namespace {

void DrawResourceBitmap(DeviceContext& dc, std::uint32_t id, Point at) {
  if (const auto picture = EnrollPicture::Load(id)) picture->Draw(dc, at.x, at.y);
}

// The hint letters are drawn in the built-in font at twice its size, about the height of
// a dialog's default font.
constexpr int kHintScale = 2;
constexpr int kHintRise = 15;

}  // namespace

void DrawPageBackground(DeviceContext& dc, std::uint32_t page, Point origin) {
  DrawResourceBitmap(dc, enroll_bitmap::kFrame, {0, 0});
  DrawResourceBitmap(dc, page, origin);
}

void DrawFingerBanner(DeviceContext& dc, const EnrollPageState& state) {
  if (state.page != enroll_bitmap::kPageFingers || !state.show_banner) return;
  DrawResourceBitmap(dc, enroll_bitmap::kFingerBanner, enroll_layout::Position(enroll_layout::kBanner));
}

void DrawGuideStep(DeviceContext& dc, const EnrollPictures& pictures, std::uint32_t guide_state, std::uint32_t phase) {
  namespace l = enroll_layout;
  const GuidePictures p = GuidePicturesFor(guide_state, phase);
  if (p.text != 0) pictures.Draw(dc, p.text, l::Position(l::kGuideText));
  pictures.Draw(dc, p.hand, l::Position(l::kHand));
  pictures.Draw(dc, p.info, l::Position(l::kInfo));
}

void DrawVerifyResult(DeviceContext& dc, const EnrollPictures& pictures, const EnrollPageState& state) {
  namespace l = enroll_layout;
  using namespace enroll_bitmap;
  if (state.verify_state == 1) {
    pictures.Draw(dc, kSuccessText, l::Position(l::kGuideText));
    pictures.Draw(dc, kSuccessPicture, l::Position(l::kResult));
  } else if (state.verify_state == 2) {
    pictures.Draw(dc, kFailureText, l::Position(l::kGuideText));
    if (state.attempts_exhausted) {
      pictures.Draw(dc, kCrossedHand, l::Position(l::kResult));
      pictures.Draw(dc, kTryAgainText, l::Position(l::kTryAgain));
    }
  }
}

void DrawFinishedFingers(DeviceContext& dc, const EnrollPictures& pictures, std::span<const int> finger_ids) {
  for (int finger_id : finger_ids) {
    const int index = FingerLayoutIndex(finger_id);
    if (index < 0) continue;
    pictures.Draw(dc, enroll_bitmap::kFinishMark,
                  enroll_layout::Position(enroll_layout::kFinishMarks + 2 * static_cast<std::uint32_t>(index)));
  }
}

void DrawHotKeyHints(DeviceContext& dc, std::span<const HintLetter> hints) {
  namespace l = enroll_layout;
  const Color background = l::ColorOf(l::kHintBackground);
  const Color text = l::ColorOf(l::kHintText);
  for (const HintLetter& hint : hints) {
    const char letter[2] = {hint.letter, '\0'};
    const Rect extent = platform::ui::TextExtent(letter, kHintScale);
    const int x = hint.at.x;
    const int y = hint.at.y - kHintRise;
    dc.FillRect(extent.Offset(x, y), background);
    dc.DrawText(x, y, letter, text, kHintScale);
  }
}

}  // namespace vexa::ui
