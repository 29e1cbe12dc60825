// vexa: the command-line tool over the library's C interface.
#include <string>
#include <vector>

#include "commands.h"

int main(int argc, char** argv) {
  return vexa::tool::RunTool(std::vector<std::string>(argv + 1, argv + argc), vexa::tool::AllCommands());
}
