// The enrolment wizard's dialog template (6020) with every control it binds, and its
// texts in the string table. Its pictures and layout numbers are added by
// AddEnrollLayoutArt.
#include <cstdint>
#include <vector>

#include "art.h"
#include "platform/resources.h"

namespace vexa::skingen {

namespace {

constexpr std::uint32_t kTemplateId = 6020;
// The window takes the size of its frame bitmap; these are the template's own.
constexpr int kWidth = 364;
constexpr int kHeight = 376;
constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 24;
constexpr int kFingerButtonSide = 16;

platform::DialogControl Control(std::uint32_t id, const char* class_name, int x, int y, int width, int height,
                                const char* text = "", bool visible = true) {
  return {.id = id,
          .class_name = class_name,
          .x = x,
          .y = y,
          .width = width,
          .height = height,
          .text = text,
          .visible = visible,
          .enabled = true};
}

platform::DialogControl Button(std::uint32_t id, int x, int y, const char* text, bool visible = true) {
  return Control(id, "button", x, y, kButtonWidth, kButtonHeight, text, visible);
}

}  // namespace

void AddEnrollWizardArt(SkinPackBuilder& pack) {
  platform::DialogTemplate dialog{.id = kTemplateId,
                                  .width = kWidth,
                                  .height = kHeight,
                                  .caption = "Fingerprint Registration Wizard",
                                  .controls = {}};
  std::vector<platform::DialogControl>& c = dialog.controls;
  c.push_back(Button(1, 0, 0, "OK", false));
  c.push_back(Button(2, 272, 339, "Cancel"));
  c.push_back(Button(1014, 198, 339, "Next"));
  c.push_back(Button(1015, 124, 339, "Back"));
  c.push_back(Button(1016, 198, 339, "Done", false));
  c.push_back(Button(1019, 38, 339, "Adjust", false));
  c.push_back(Control(1010, "button", 41, 297, 150, 16, "Do not show this page again"));
  // Finger buttons 1000..1009: left thumb, index, middle, ring, little; right thumb .. little.
  static constexpr int kFingerPlaces[10][2] = {{175, 172}, {133, 111}, {101, 101}, {75, 109},  {50, 133},
                                               {201, 171}, {236, 109}, {268, 98},  {294, 104}, {319, 127}};
  for (std::uint32_t i = 0; i < 10; ++i) {
    c.push_back(Control(1000 + i, "button", kFingerPlaces[i][0], kFingerPlaces[i][1], kFingerButtonSide,
                        kFingerButtonSide, "", false));
  }
  c.push_back(Control(6025, "static", 51, 86, 79, 88, "", false));
  c.push_back(Control(6028, "static", 51, 204, 79, 88, "", false));
  c.push_back(Control(6029, "progress", 50, 175, 80, 6, "", false));
  c.push_back(Control(6031, "progress", 50, 293, 80, 6, "", false));
  c.push_back(Control(6041, "frame", 0, 0, 1, 1, "", false));
  pack.AddDialog(dialog);

  pack.AddString(1, "Fingerprint Registration Wizard");
  pack.AddString(2, "Are you sure you wish to cancel the fingerprint registration wizard?");
  pack.AddString(3, "Are you sure you wish to remove registered fingerprint?");
}

}  // namespace vexa::skingen
