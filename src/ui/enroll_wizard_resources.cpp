/*
 * Hands the wizard a fixed control list, built afresh on each call and so never empty. Text
 * lookups find nothing whatever the id, so a caller has to bring its own wording.
 */
#include "ui/enroll_wizard_resources.h"

namespace vexa::ui::enroll {

std::vector<WizardControl> WizardControls() {
  // Placeholder until the skin lookup is in place: the template's controls at the places
  // the layout code starts from.
  std::vector<WizardControl> controls = {
      {1, 0, 0, 70, 25, "OK", false, true},
      {2, 272, 339, 70, 25, "Cancel", true, true},
      {1010, 198, 307, 150, 16, "", true, true},
      {1014, 198, 339, 70, 25, "Next", true, true},
      {1015, 124, 339, 70, 25, "Back", true, true},
      {1016, 198, 339, 70, 25, "Done", false, true},
      {1019, 38, 339, 70, 25, "Adjust", false, true},
      {6025, 51, 86, 79, 88, "", false, true},
      {6028, 51, 204, 79, 88, "", false, true},
      {6029, 51, 177, 79, 4, "", false, true},
      {6031, 51, 295, 79, 4, "", false, true},
      {6041, 0, 0, 1, 1, "", false, true},
  };
  // Each pair is the left and top of one finger button, and its index sets the control id: entry 2
  // becomes control 1002 at (101, 101). All ten start hidden, at 16 x 16.
  static constexpr int kFingerPlaces[10][2] = {{175, 172}, {133, 111}, {101, 101}, {75, 109}, {50, 133},
                                               {201, 171}, {236, 109}, {268, 98},  {294, 104}, {319, 127}};
  for (int i = 0; i < 10; ++i)
    controls.push_back({static_cast<std::uint32_t>(1000 + i), kFingerPlaces[i][0], kFingerPlaces[i][1], 16, 16, "",
                        false, true});
  return controls;
}

std::optional<std::string> WizardString(std::uint32_t) { return std::nullopt; }

}  // namespace vexa::ui::enroll
