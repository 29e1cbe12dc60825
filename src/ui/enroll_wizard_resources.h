// The wizard's template and texts as the current resources give them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexa::ui::enroll {

// One control of dialog template 6020.
struct WizardControl {
  std::uint32_t id;
  int x, y, width, height;
  std::string text;
  bool visible;
  bool enabled;
};

// The controls of template 6020 in the current resources; empty when it is absent.
std::vector<WizardControl> WizardControls();

// A string table entry of the current resources, or nothing when it is absent.
std::optional<std::string> WizardString(std::uint32_t id);

}  // namespace vexa::ui::enroll
