// Warnings for the person running the program: a line on stderr, for conditions that
// only someone with access to the machine can mend (a settings folder or shared name
// taken by another user, a plug-in folder given as a relative path). Never a secret.
#pragma once

#include <string_view>

namespace vexa::platform {

// Writes "vexa: <message>" and a line break on stderr in one write.
void Warn(std::string_view message) noexcept;

}  // namespace vexa::platform
