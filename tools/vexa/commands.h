// The subcommands of the tool, one function each.
#pragma once

#include <vector>

#include "cli.h"

namespace vexa::tool {

Command ExtractCommand();
Command MatchCommand();
Command EvalCommand();
Command SynthCommand();
Command DemoCommand();

inline std::vector<Command> AllCommands() {
  return {ExtractCommand(), MatchCommand(), EvalCommand(), SynthCommand(), DemoCommand()};
}

}  // namespace vexa::tool
