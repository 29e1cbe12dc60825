// vexa match: the score of two prints and the verdict at each security level.
#include "commands.h"
#include "library.h"

namespace vexa::tool {
namespace {

// Compares two prints in both directions and asks the library for its verdict at each security
// level. RunMatch loads both prints into one instance, scores them, then steps that same instance
// through the levels and reports everything as text and as a JSON document. The steps are ordered
// around the instance's security level, which the loop overwrites and does not restore.
constexpr std::uint32_t kLowestLevel = 1, kHighestLevel = 9;

int RunMatch(const Args& args, const Output& out) {
  if (args.positional().size() != 2) throw UsageError("give two prints (images or FIR files)");
  Instance instance;
  const std::string& a_path = args.positional()[0];
  const std::string& b_path = args.positional()[1];
  const Fir a = LoadPrint(instance, a_path);
  const Fir b = LoadPrint(instance, b_path);
  RequireExports({"VexaAPI_CompareTwoFIR", "VexaAPI_VerifyMatch"}, "vexa match");
  std::uint32_t forward = 0, backward = 0;
  try {
    forward = CompareScore(instance, a, b);
    backward = CompareScore(instance, b, a);
  } catch (const ToolError& error) {
    // Text FIRs reach the library only here: name the file it refuses.
    for (const auto& [fir, path] : {std::pair{&a, &a_path}, std::pair{&b, &b_path}}) {
      // Comparing a FIR with itself involves no other input, so a failure here pins the blame on
      // this file. A is tried first, so when both are refused only A is named.
      try {
        CompareScore(instance, *fir, *fir);
      } catch (const ToolError& own) {
        throw ToolError(*path + ": " + own.what());
      }
    }
    // Reached when each print passes on its own; it rethrows the original comparison error
    // unchanged.
    throw;
  }
  // Must be read before the loop, whose SetSecurityLevel calls replace the value; it marks the
  // "(default)" row.
  const std::uint32_t default_level = instance.Settings().SecurityLevel;

  JsonOut levels = JsonOut::Array();
  std::string verdicts;
  // Does not stop at the first refusal, so the report has a verdict for all nine levels.
  for (std::uint32_t level = kLowestLevel; level <= kHighestLevel; ++level) {
    instance.SetSecurityLevel(level);
    const std::uint32_t result = VerifyResult(instance, a, b);
    // Any result other than a match or a near copy is shown as "no match".
    const char* verdict = result == VEXA_VERIFY_MATCH       ? "match"
                          : result == VEXA_VERIFY_NEAR_COPY ? "near copy"
                                                            : "no match";
    levels.Push(JsonOut::Object().Set("level", level).Set("verdict", verdict));
    verdicts +=
        "  level " + std::to_string(level) + (level == default_level ? " (default)" : "") + ": " + verdict + "\n";
  }
  out.Document(JsonOut::Object()
                   .Set("a", a_path)
                   .Set("b", b_path)
                   .Set("score", std::max(forward, backward))
                   .Set("score_a_b", forward)
                   .Set("score_b_a", backward)
                   .Set("default_level", default_level)
                   .Set("levels", std::move(levels)));
  out.Line("score " + std::to_string(std::max(forward, backward)) + " (A against B " + std::to_string(forward) +
           ", B against A " + std::to_string(backward) + ")");
  // Drops the final line break; the loop has added nine rows, so the string is not empty and the
  // length cannot wrap.
  out.Line("verdicts:\n" + verdicts.substr(0, verdicts.size() - 1));
  return kExitOk;
}

}  // namespace

// The empty braces are the option list: this command takes just its two positional arguments.
Command MatchCommand() {
  return {"match",
          "score two prints and give the verdict at each security level",
          "A B",
          "A and B are fingerprint images (PGM, PNG, BMP or TIFF; extracted now), ISO/IEC\n"
          "19794-2 or ANSI INCITS 378 minutiae records (files that begin with \"FMR\";\n"
          "imported by the library) or FIR files (the bytes `vexa extract` writes, or a text\n"
          "FIR), told apart by their first bytes. Prints the comparison score in both\n"
          "directions and the verification verdict at security levels 1 (lowest) to 9\n"
          "(highest). Verification tries both directions, so the larger score decides.",
          {},
          RunMatch};
}

}  // namespace vexa::tool
