// Which resources (dialog templates, bitmaps, regions, layout strings) lookups use:
// a loaded skin pack, or the library's own when none is selected.
//
// A flow that shows windows selects its source once with a ModuleStateScope; the
// dialogs and controls it creates on that thread then look resources up through
// CurrentResources() (resources.h). The scope holds a reference to the source, so a skin that
// is replaced or released meanwhile stays alive until the flow that uses it ends.
#pragma once

#include <memory>

#include "platform/resources.h"

namespace vexa::platform {

// The calling thread's current source; null means the library's own resources.
const ResourceSource* CurrentResourceSource() noexcept;

// Selects a source (null: the library's own) on this thread for the life of the
// object and restores the previous selection afterwards. Scopes nest.
class ModuleStateScope {
 public:
  explicit ModuleStateScope(std::shared_ptr<const ResourceSource> source) noexcept;
  ~ModuleStateScope();
  ModuleStateScope(const ModuleStateScope&) = delete;
  ModuleStateScope& operator=(const ModuleStateScope&) = delete;

 private:
  std::shared_ptr<const ResourceSource> source_;  // keeps the source alive
  const ResourceSource* previous_;
};

}  // namespace vexa::platform
