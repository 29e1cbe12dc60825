/*
 * Supplies extract, match, eval and demo commands whose run functions ignore their arguments and
 * return 3; a program cannot also link other definitions of these functions.
 */
#include "commands.h"
namespace vexa::tool {
Command ExtractCommand() { return {"extract", "x", "", "", {}, [](const Args&, const Output&) { return 3; }}; }
Command MatchCommand() { return {"match", "x", "", "", {}, [](const Args&, const Output&) { return 3; }}; }
Command EvalCommand() { return {"eval", "x", "", "", {}, [](const Args&, const Output&) { return 3; }}; }
Command DemoCommand() { return {"demo", "x", "", "", {}, [](const Args&, const Output&) { return 3; }}; }
}
