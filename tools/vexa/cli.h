// The frame every subcommand shares: its arguments, its errors and exit codes, its
// progress display and its output (text for people, JSON with --json).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "json_out.h"

namespace vexa::tool {

// Exit codes of the tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;      // a bad file, a library error, a failed step
inline constexpr int kExitUsage = 2;        // bad arguments
inline constexpr int kExitUnavailable = 3;  // the library lacks an export the subcommand needs

// Bad arguments: the message is shown with a hint to --help.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure the user should read about (a bad file, a refused FIR, a library code).
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The library in use does not export a function the subcommand needs.
class UnavailableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An option a subcommand accepts.
struct OptionSpec {
  std::string name;     // long name without dashes ("out")
  char short_name = 0;  // or 0
  bool takes_value = false;
  std::string value_name;  // shown in --help ("DIR")
  std::string help;
};

// Parsed arguments of one subcommand.
class Args {
 public:
  // Parses argv (after the subcommand's name) against specs; --json and --help are
  // always accepted. Throws UsageError.
  static Args Parse(const std::vector<std::string>& argv, const std::vector<OptionSpec>& specs);

  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  std::string Value(const std::string& name, const std::string& fallback = {}) const;
  // A whole number within [low, high]; throws UsageError otherwise.
  std::int64_t Integer(const std::string& name, std::int64_t fallback, std::int64_t low, std::int64_t high) const;
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::map<std::string, std::string> values_;
  std::vector<std::string> positional_;
};

// Where a subcommand writes: text lines for people, or one JSON document with --json.
// Progress goes to stderr in both cases.
class Output {
 public:
  explicit Output(bool json) : json_(json) {}
  bool json() const { return json_; }
  // A line of the text report (ignored with --json).
  void Line(const std::string& text) const;
  // Writes the JSON document (only with --json).
  void Document(const JsonOut& document) const;
  // A warning on stderr, in both modes.
  void Warn(const std::string& text) const;

 private:
  bool json_;
};

// Progress of long work: a bar redrawn in place on a terminal, otherwise a plain line at
// every tenth of the work. Step() may be called from any thread.
class Progress {
 public:
  Progress(std::string label, std::uint64_t total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  void Step(std::uint64_t count = 1);

 private:
  void Draw(std::uint64_t done);
  std::string label_;
  std::uint64_t total_;
  std::atomic<std::uint64_t> done_{0};
  std::mutex draw_mutex_;
  std::uint64_t last_tenth_ = 0;
  bool terminal_;
};

// A subcommand of the tool.
struct Command {
  std::string name;
  std::string summary;
  std::string usage;        // "IMAGE... [-o DIR]"
  std::string description;  // paragraphs shown by --help
  std::vector<OptionSpec> options;
  std::function<int(const Args&, const Output&)> run;
};

std::string HelpText(const Command& command);

// Runs the tool on argv; returns the exit code.
int RunTool(const std::vector<std::string>& argv, const std::vector<Command>& commands);

}  // namespace vexa::tool
