/*
 * Holds a raw per-thread pointer to the source; scopes must end in reverse order on their own
 * thread, since each destructor puts back the pointer it saved.
 */
#include "platform/module_state.h"

#include <utility>

namespace vexa::platform {
namespace {
thread_local const ResourceSource* t_current_source = nullptr;
}

const ResourceSource* CurrentResourceSource() noexcept { return t_current_source; }

ModuleStateScope::ModuleStateScope(std::shared_ptr<const ResourceSource> source) noexcept
    : source_(std::move(source)), previous_(t_current_source) {
  t_current_source = source_.get();
}

ModuleStateScope::~ModuleStateScope() { t_current_source = previous_; }

}  // namespace vexa::platform
