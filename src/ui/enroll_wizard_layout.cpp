// Layout and painting of the enrolment wizard.
#include "ui/enroll_wizard_layout.h"

#include <algorithm>

#include "platform/resources.h"
#include "platform/ui/font.h"
#include "ui/drawing/gray_dib.h"
#include "ui/drawing/resource_dib.h"
#include "ui/enroll_wizard.h"
#include "ui/skin_helpers.h"

namespace vexa::ui {

using platform::ui::Color;
using platform::ui::DeviceContext;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Rgb;

namespace enroll_layout {
namespace {

struct LayoutDefault {
  std::uint32_t id;
  int value;
};

// The code's defaults; the library's own string table differs from them in places.
// clang-format off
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
// clang-format on

}  // namespace

int Default(std::uint32_t id) {
  for (const LayoutDefault& d : kDefaults) {
    if (d.id == id) return d.value;
  }
  return 0;
}

int Value(std::uint32_t id) { return std::clamp(GetSkinInt(id, Default(id)), -kMaxCoordinate, kMaxCoordinate); }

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

TrackButtonImages TrackButtonImagesOf(WizardButton button, bool embedded) {
  using namespace enroll_bitmap;
  switch (button) {
    case WizardButton::kCancel: return {kCancelNormal, kCancelHover, 0, kCancelPressed};
    case WizardButton::kNext: return {kNextNormal, kNextHover, 0, kNextPressed};
    case WizardButton::kBack: return {kBackNormal, kBackHover, 0, kBackPressed};
    case WizardButton::kAdjust: return {kAdjustNormal, kAdjustHover, 0, kAdjustPressed};
    case WizardButton::kDone:
      if (embedded) return {kNextNormal, kNextHover, 0, kNextPressed};
      return {kDoneNormal, kDoneHover, 0, kDonePressed};
  }
  return {0, 0, 0, 0};
}

ToggleButtonImages WelcomeBoxImages() {
  using namespace enroll_bitmap;
  return {kWelcomeBoxNormal, kWelcomeBoxNormal, kWelcomeBoxFocus, kWelcomeBoxNormal, kWelcomeBoxToggled};
}

ToggleButtonImages FingerButtonImages() {
  using namespace enroll_bitmap;
  return {kFingerNormal, kFingerNormal, kFingerFocus, kFingerDisabled, kFingerToggled};
}

std::vector<ButtonPlace> PageButtonPlaces(const EnrollPageState& state) {
  namespace l = enroll_layout;
  using B = WizardButton;
  switch (state.page) {
    case enroll_bitmap::kPageWelcome: {
      std::vector<ButtonPlace> places = {{B::kCancel, l::Position(l::kCancel)},
                                         {B::kNext, l::Position(l::kWelcomeNext)}};
      if (state.embedded) places.push_back({B::kBack, l::Position(l::kWelcomeBack)});
      return places;
    }
    case enroll_bitmap::kPageFingers:
      return {{B::kCancel, l::Position(l::kCancel)},
              {B::kNext, l::Position(l::kFingerNext)},
              {B::kBack, l::Position(state.next_visible ? l::kFingerBackPaired : l::kFingerBackAlone)}};
    case enroll_bitmap::kPageCapture:
      return {{B::kBack, l::Position(l::kCaptureBack)}, {B::kAdjust, l::Position(l::kAdjust)}};
    case enroll_bitmap::kPageFinish:
      return {{B::kBack, l::Position(l::kFinishBack)}, {B::kDone, l::Position(l::kDone)}};
    default: return {};
  }
}

PageControlGroups GroupsHiddenOnPage(std::uint32_t page) {
  switch (page) {
    case enroll_bitmap::kPageWelcome:
    case enroll_bitmap::kPageCapture: return {.finger_buttons = true, .scans = false};
    case enroll_bitmap::kPageFingers: return {.finger_buttons = false, .scans = true};
    case enroll_bitmap::kPageFinish: return {.finger_buttons = true, .scans = true};
    default: return {};
  }
}

PageControlGroups GroupsShownAfterPaint(std::uint32_t page) {
  return {.finger_buttons = page == enroll_bitmap::kPageFingers, .scans = page == enroll_bitmap::kPageCapture};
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
    default: break;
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

EnrollPicturePlaces EnrollPicturePlaces::Read() {
  namespace l = enroll_layout;
  return {.page_origin = l::Position(l::kPageOrigin),
          .guide_text = l::Position(l::kGuideText),
          .hand = l::Position(l::kHand),
          .info = l::Position(l::kInfo),
          .result = l::Position(l::kResult),
          .try_again = l::Position(l::kTryAgain)};
}

Rect GuideTextArea(const EnrollPicturePlaces& places) {
  namespace l = enroll_layout;
  return Rect::FromSize(places.guide_text.x, places.guide_text.y, std::max(0, l::Value(l::kGuideAreaSize)),
                        std::max(0, l::Value(l::kGuideAreaSize + 1)));
}

// ---------------------------------------------------------------------------------------
// Pictures

std::optional<Rect> BitmapResourceSize(std::uint32_t id) {
  const auto bitmap = platform::ui::LoadBitmapResource(id);
  if (!bitmap) return std::nullopt;
  return Rect::FromSize(0, 0, bitmap->width(), bitmap->height());
}

std::optional<Rect> FrameWindowSize(std::uint32_t frame_id) {
  const std::optional<Rect> size = BitmapResourceSize(frame_id);
  if (!size || size->width() > kMaxWindowSide || size->height() > kMaxWindowSide) return std::nullopt;
  return size;
}

EnrollPictures EnrollPictures::Load() {
  using namespace enroll_bitmap;
  EnrollPictures set;
  std::vector<std::uint32_t> ids = {kGuidePlace,    kGuideHold,      kGuideRemove, kGuidePlaceAgain, kHandOnSensor0,
                                    kHandOnSensor1, kHandLifted0,    kHandLifted1, kInfoSecondScan,  kInfoAdjust,
                                    kSuccessText,   kSuccessPicture, kFailureText, kStopHand,        kCrossedHand,
                                    kTryAgainText,  kFinishMark};
  for (int i = 0; i < kAnimationFrames; ++i) ids.push_back(kAnimationFirst + static_cast<std::uint32_t>(i));
  for (std::uint32_t id : ids) {
    auto picture = std::make_shared<CCISBitmap>();
    if (picture->LoadBitmap(id)) set.pictures_.emplace(id, std::move(picture));
  }
  return set;
}

std::shared_ptr<CCISBitmap> EnrollPictures::Get(std::uint32_t id) const {
  const auto it = pictures_.find(id);
  return it == pictures_.end() ? nullptr : it->second;
}

void EnrollPictures::Draw(DeviceContext& dc, std::uint32_t id, Point at) const {
  if (const auto picture = Get(id)) picture->Draw(dc, at.x, at.y);
}

void EnrollPictures::DrawTransparent(DeviceContext& dc, std::uint32_t id, Point at, Color key) const {
  if (const auto picture = Get(id)) picture->DrawTransparent(dc, at.x, at.y, key);
}

// ---------------------------------------------------------------------------------------
// Painting

namespace {

// Page pictures and the banner are read from the resources at each paint.
void DrawResourceBitmap(DeviceContext& dc, std::uint32_t id, Point at) { CResourceDIB(id).Draw(at.x, at.y, dc); }

// Each hint letter's text starts this far above its control.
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

void DrawGuideStep(DeviceContext& dc, const EnrollPictures& pictures, const EnrollPicturePlaces& places,
                   std::uint32_t guide_state, std::uint32_t phase) {
  const GuidePictures p = GuidePicturesFor(guide_state, phase);
  if (p.text != 0) pictures.Draw(dc, p.text, places.guide_text);
  pictures.Draw(dc, p.hand, places.hand);
  pictures.Draw(dc, p.info, places.info);
}

void DrawVerifyResult(DeviceContext& dc, const EnrollPictures& pictures, const EnrollPicturePlaces& places,
                      const EnrollPageState& state) {
  using namespace enroll_bitmap;
  if (state.verify_state == 1) {
    pictures.Draw(dc, kSuccessText, places.guide_text);
    pictures.Draw(dc, kSuccessPicture, places.result);
  } else if (state.verify_state == 2) {
    pictures.Draw(dc, kFailureText, places.guide_text);
    if (state.attempts_exhausted) {
      pictures.Draw(dc, kCrossedHand, places.result);
      pictures.Draw(dc, kTryAgainText, places.try_again);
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
  const platform::ui::Font font = platform::ui::UiFont(platform::FontFace::kLarge);
  for (const HintLetter& hint : hints) {
    const char letter[2] = {hint.letter, '\0'};
    const int x = hint.at.x;
    const int y = hint.at.y - kHintRise;
    // The background under the letter's ink: its box less the descent no capital uses.
    const Rect extent = font.Extent(letter);
    dc.FillRect(Rect::FromSize(x, y, extent.width(), std::min(extent.height(), kHintRise + 1)), background);
    font.Draw(dc, x, y, letter, text);
  }
}

// ---------------------------------------------------------------------------------------
// The wizard's placement and paint

namespace {

namespace ui = platform::ui;

// Moves a control to a place, keeping its size.
void MoveTo(const ui::Window* control, Point at) {
  if (!control) return;
  const Rect r = ui::GetWindowRect(control->id());
  ui::MoveWindow(control->id(), Rect::FromSize(at.x, at.y, r.width(), r.height()));
}

void PlaceBox(const ui::Window* control, const Rect& box) {
  if (control) ui::MoveWindow(control->id(), box);
}

// A push button loads its normal, hover, disabled and pressed images and takes the
// normal one's size; without its images it keeps the template's size.
void LoadTrackImages(enroll::TrackButton* button, const TrackButtonImages& images) {
  if (!button) return;
  button->LoadBitmaps(static_cast<std::uint16_t>(images.normal), static_cast<std::uint16_t>(images.hover),
                      static_cast<std::uint16_t>(images.disabled), static_cast<std::uint16_t>(images.pressed));
}

// A toggle button loads its images, sized to the normal one, over a white background.
void LoadToggleImages(enroll::ToggleButton* button, const ToggleButtonImages& images) {
  if (!button) return;
  button->LoadBitmaps(images.normal, images.selected, images.focus, images.disabled, images.toggled);
  button->SetBackgroundColor(Rgb(255, 255, 255));
}

ChannelColor Channels(Color c) { return {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF}; }

// An image control shows the reader's image on the panel colour: the panel colour is its
// background and its highlight (paper blends into the panel), the image base colour
// tints the ridges.
void SetUpScanImage(enroll::ScanImage* image, const Rect& box, std::uint32_t width, std::uint32_t height) {
  namespace l = enroll_layout;
  if (!image) return;
  PlaceBox(image, box);
  const Color panel = l::ColorOf(l::kPanelColor);
  image->SetImageSize(static_cast<int>(width), static_cast<int>(height));
  image->SetBackgroundColor(panel);
  image->SetColors(Channels(l::ColorOf(l::kImageBaseColor)), Channels(panel));
}

// A quality bar runs from the bar start to the bar end colour over the panel colour.
void SetUpQualityBar(enroll::QualityBar* bar, const Rect& box) {
  namespace l = enroll_layout;
  if (!bar) return;
  PlaceBox(bar, box);
  bar->SetStartColor(l::ColorOf(l::kBarStartColor));
  bar->SetEndColor(l::ColorOf(l::kBarEndColor));
  bar->SetBkColor(l::ColorOf(l::kPanelColor));
}

}  // namespace

void CNewEnrollDlg::LoadLayout() {
  pictures_ = EnrollPictures::Load();
  places_ = EnrollPicturePlaces::Read();
}

void CNewEnrollDlg::LayoutWindow() {
  namespace l = enroll_layout;
  // The window takes the size of its frame; a skin without the frame keeps the template's.
  if (const std::optional<Rect> frame = FrameWindowSize(frame_bitmap_)) {
    const Rect self = ui::GetWindowRect(id());
    ui::MoveWindow(id(), Rect::FromSize(self.left, self.top, frame->width(), frame->height()));
  }
  ui::SetWindowRegion(id(), LoadSkinRegion(kEnrollWindowRegion));
  const Rect page = BitmapResourceSize(enroll_bitmap::kPageWelcome).value_or(Rect{});
  page_rect_ = Rect::FromSize(places_.page_origin.x, places_.page_origin.y, page.width(), page.height());

  // Each button takes the size of its normal image; the pages move them (PlacePageButtons).
  const std::pair<enroll::TrackButton*, WizardButton> buttons[] = {{cancel_button_.get(), WizardButton::kCancel},
                                                                   {next_button_.get(), WizardButton::kNext},
                                                                   {back_button_.get(), WizardButton::kBack},
                                                                   {done_button_.get(), WizardButton::kDone},
                                                                   {adjust_button_.get(), WizardButton::kAdjust}};
  for (const auto& [button, role] : buttons) LoadTrackImages(button, TrackButtonImagesOf(role, embedded()));
  LoadToggleImages(welcome_box_.get(), WelcomeBoxImages());
  MoveTo(welcome_box_.get(), l::Position(l::kWelcomeBox));
  for (std::size_t i = 0; i < enroll::kFingerButtons.size(); ++i) {
    enroll::ToggleButton* button = finger_buttons_[i].get();
    const int index = FingerLayoutIndex(enroll::kFingerButtons[i].finger_id);
    LoadToggleImages(button, FingerButtonImages());
    MoveTo(button, l::Position(l::kFingerButtons + 2 * static_cast<std::uint32_t>(index)));
  }
  SetUpScanImage(first_image_.get(), l::Box(l::kFirstImage), params.width, params.height);
  SetUpScanImage(second_image_.get(), l::Box(l::kSecondImage), params.width, params.height);
  SetUpQualityBar(first_bar_.get(), l::Box(l::kFirstBar));
  SetUpQualityBar(second_bar_.get(), l::Box(l::kSecondBar));
}

void CNewEnrollDlg::PlacePageButtons() {
  EnrollPageState state;
  state.page = page_;
  state.embedded = embedded();
  state.next_visible = ButtonVisible(next_button_.get());
  for (const ButtonPlace& place : PageButtonPlaces(state)) {
    const ui::Window* button = nullptr;
    switch (place.button) {
      case WizardButton::kCancel: button = cancel_button_.get(); break;
      case WizardButton::kNext: button = next_button_.get(); break;
      case WizardButton::kBack: button = back_button_.get(); break;
      case WizardButton::kDone: button = done_button_.get(); break;
      case WizardButton::kAdjust: button = adjust_button_.get(); break;
    }
    MoveTo(button, place.at);
  }
}

EnrollPageState CNewEnrollDlg::PageState() const {
  EnrollPageState state;
  state.page = page_;
  state.embedded = embedded();
  const std::uint32_t enrolled = EnrolledCount();
  state.show_banner = enrolled >= 1 && (params.min_fingers == 0 || enrolled >= params.min_fingers);
  state.verify_state = verify_state_;
  state.attempts_exhausted = attempts_exhausted_ != 0;
  state.guide_state = guide_state_;
  state.guide_phase = guide_phase_;
  for (const EnrollFingerRecord& slot : finger_table) {
    if (slot.IsEnrolled()) state.finished_fingers.push_back(slot.finger_id);
  }
  state.hints_shown = hints_shown_ != 0;
  state.back_visible = ButtonVisible(back_button_.get());
  state.next_visible = ButtonVisible(next_button_.get());
  state.adjust_visible = ButtonVisible(adjust_button_.get());
  for (std::size_t i = 0; i < enroll::kFingerButtons.size(); ++i) {
    const int index = FingerLayoutIndex(enroll::kFingerButtons[i].finger_id);
    const ui::Window* button = finger_buttons_[i].get();
    state.finger_enabled[static_cast<std::size_t>(index)] = button && ui::IsWindowEnabled(button->id());
  }
  return state;
}

std::array<const ui::Window*, 4> CNewEnrollDlg::ScanControls() const {
  return {first_image_.get(), second_image_.get(), first_bar_.get(), second_bar_.get()};
}

void CNewEnrollDlg::ShowControlGroups(const PageControlGroups& groups, bool show) {
  // A skin whose template lacks a control ends the wizard in OnInitDialog, but a paint
  // may still come before the window goes.
  if (groups.finger_buttons) {
    for (const auto& button : finger_buttons_) {
      if (button) ui::ShowWindow(button->id(), show);
    }
  }
  if (groups.scans) {
    for (const ui::Window* w : ScanControls()) {
      if (w) ui::ShowWindow(w->id(), show);
    }
  }
}

void CNewEnrollDlg::ShowPageControls() { ShowControlGroups(GroupsHiddenOnPage(page_), false); }

bool CNewEnrollDlg::OnEraseBkgnd(ui::DeviceContext& dc) {
  // A paint that a page change sets off while it shows the page's controls draws nothing.
  if (page_change_pending_) return true;
  const std::uint32_t page = page_;
  if (page != painted_page_) {
    painted_page_ = page;
    page_change_pending_ = 1;
    result_overlay_ = 0;
    try_again_overlay_ = false;
    animation_frame_ = 0;
    ShowPageControls();
  }
  // The page is composed off screen over the frame and copied in one block.
  const Rect window = ui::GetWindowRect(id());
  ui::MemoryDC memory(window.width(), window.height());
  ComposePage(memory.dc());
  dc.BitBlt(0, 0, window.width(), window.height(), memory.dc(), 0, 0);

  if (page_change_pending_) {
    ShowControlGroups(GroupsShownAfterPaint(page), true);
    page_change_pending_ = 0;
  }
  // An embedded wizard hides its parent once it has painted itself.
  if (parent_to_hide_) {
    parent_to_hide_ = 0;
    ui::ShowWindow(parent_window(), false);
  }
  return true;
}

void CNewEnrollDlg::ComposePage(ui::DeviceContext& dc) {
  const EnrollPageState state = PageState();
  DrawPageBackground(dc, state.page, {page_rect_.left, page_rect_.top});
  DrawFingerBanner(dc, state);
  if (state.page == enroll::kPageCapture) {
    if (state.verify_state == enroll::kVerifyScanning) {
      // A paint shows the guide step as it stands; timer 158 moves it on (StepGuide).
      // Paints come whenever the window is shown or looked at, so a paint that moved the
      // hand on would make it flicker at the pace of paints and keep the timer from firing.
      DrawGuideStep(dc, pictures_, places_, guide_state_, guide_phase_);
    } else {
      if (state.verify_state == enroll::kVerifyMatched) ui::KillTimer(id(), enroll::kTimerGuideStep);
      DrawVerifyResult(dc, pictures_, places_, state);
    }
    if (state.verify_state == enroll::kVerifyFailed) {
      if (result_overlay_ != 0) pictures_.Draw(dc, result_overlay_, places_.result);
      if (try_again_overlay_) pictures_.Draw(dc, enroll_bitmap::kTryAgainText, places_.try_again);
    }
  } else {
    ui::KillTimer(id(), enroll::kTimerGuideStep);
  }
  if (state.page == enroll::kPageFinish) DrawFinishedFingers(dc);
  if (state.hints_shown) DrawHotKeyHints(dc);
}

// The template animation's frames lie over the two scans, so they are drawn after the
// image controls have painted. Once the fade has begun the controls carry the last frame
// as their own overlay and draw it themselves.
void CNewEnrollDlg::OnPaintOverChildren(ui::DeviceContext& dc) {
  if (page_ != enroll::kPageCapture || verify_state_ != enroll::kVerifyMatched || animation_frame_ == 0) return;
  if (animation_step_ >= enroll::kAnimationSteps && fade_level_ != 0) return;
  for (const ui::Window* image : {ScanControls()[0], ScanControls()[1]}) {
    if (!image || !ui::IsWindowVisible(image->id())) continue;
    const Rect r = ui::GetWindowRect(image->id());
    pictures_.DrawTransparent(dc, animation_frame_, {r.left, r.top}, Rgb(255, 255, 255));
  }
}

void CNewEnrollDlg::StepGuide(ui::DeviceContext& dc) {
  DrawGuideStep(dc, pictures_, places_, guide_state_, guide_phase_);
  if (first_guide_step_) {
    first_guide_step_ = 0;
  } else {
    guide_phase_ = 1 - guide_phase_;
  }
  // The next paint shows the new step: a served timer counts as a change of the window.
  ArmCommand(enroll::kTimerGuideStep, 600);
}

void CNewEnrollDlg::DrawFinishedFingers(ui::DeviceContext& dc) {
  const EnrollPageState state = PageState();
  vexa::ui::DrawFinishedFingers(dc, pictures_, state.finished_fingers);
}

void CNewEnrollDlg::DrawHotKeyHints(ui::DeviceContext& dc) {
  const std::vector<HintLetter> hints = HotKeyHints(PageState());
  vexa::ui::DrawHotKeyHints(dc, hints);
}

// The pictures below are drawn straight onto the window; the window system keeps no
// pixels between paints, so each is kept as state that the capture page's paint draws.
void CNewEnrollDlg::DrawMatchFailedPicture(bool crossed_hand) {
  result_overlay_ = crossed_hand ? enroll_bitmap::kCrossedHand : enroll_bitmap::kStopHand;
  Repaint();
}

void CNewEnrollDlg::DrawAttemptsExhausted() {
  result_overlay_ = enroll_bitmap::kCrossedHand;
  try_again_overlay_ = true;
  Repaint();
}

void CNewEnrollDlg::DrawRemoveFingerGuide() {
  result_overlay_ = 0;
  try_again_overlay_ = false;
  Repaint();
}

void CNewEnrollDlg::DrawAnimationFrame(std::uint32_t step) {
  if (step >= static_cast<std::uint32_t>(enroll_bitmap::kAnimationFrames)) return;
  animation_frame_ = enroll_bitmap::kAnimationFirst + step;
  Repaint();
}

void CNewEnrollDlg::InvalidateGuideText() {
  // A skin that gives the area no size repaints nothing.
  if (!GuideTextArea(places_).empty()) Repaint();
}

}  // namespace vexa::ui
