/*
 * Turns the command line into one subcommand run and an exit code. RunTool picks the Command by
 * the first word, has Args::Parse check the rest against that command's options, then calls its
 * run function with the parsed Args and an Output. Failures travel as exceptions up to RunTool,
 * which prints them on stderr and maps their type to the exit code. Progress stands apart: it
 * keeps an atomic count and draws it on stderr under a mutex, so it never mixes with the result on
 * stdout.
 */
#include "cli.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "library.h"

namespace vexa::tool {
namespace {

const OptionSpec kJsonOption{"json", 0, false, "", "write the result as one JSON document on stdout"};
const OptionSpec kHelpOption{"help", 'h', false, "", "show this help"};

// Parse fills either name or short_name; the empty one is skipped so that it cannot match a spec
// without a short name. The command's own specs come first and so win over the shared --json and
// --help.
const OptionSpec* FindOption(const std::vector<OptionSpec>& specs, const std::string& name, char short_name) {
  for (const auto& spec : specs) {
    if ((!name.empty() && spec.name == name) || (short_name != 0 && spec.short_name == short_name)) return &spec;
  }
  if (name == "json") return &kJsonOption;
  if (name == "help" || short_name == 'h') return &kHelpOption;
  return nullptr;
}

std::string ToolUsage(const std::vector<Command>& commands) {
  std::string text = "usage: vexa COMMAND [ARGS...] [--json] [--help]\n       vexa --version\n\ncommands:\n";
  for (const auto& command : commands) {
    text += "  " + command.name + std::string(command.name.size() < 10 ? 10 - command.name.size() : 1, ' ') +
            command.summary + "\n";
  }
  text += "\n`vexa COMMAND --help` describes a command.\n";
  return text;
}

}  // namespace

Args Args::Parse(const std::vector<std::string>& argv, const std::vector<OptionSpec>& specs) {
  Args args;
  bool options_done = false;
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& word = argv[i];
    // A lone "-" and an empty word count as positional. "-5" does not, unless "--" came before it.
    if (options_done || word.size() < 2 || word[0] != '-') {
      args.positional_.push_back(word);
      continue;
    }
    if (word == "--") {
      options_done = true;
      continue;
    }
    std::string name;
    char short_name = 0;
    std::optional<std::string> inline_value;
    if (word[1] == '-') {
      name = word.substr(2);
      // Splits at the first '=' only: "--out=a=b" gives the name "out" and the value "a=b".
      if (const auto eq = name.find('='); eq != std::string::npos) {
        inline_value = name.substr(eq + 1);
        name.resize(eq);
      }
    } else {
      // Short options cannot be bundled or carry an attached value: "-n5" is refused.
      if (word.size() != 2) throw UsageError("unknown option " + word);
      short_name = word[1];
    }
    const OptionSpec* spec = FindOption(specs, name, short_name);
    if (spec == nullptr) throw UsageError("unknown option " + word);
    if (spec->takes_value) {
      if (!inline_value) {
        if (i + 1 >= argv.size()) throw UsageError("option --" + spec->name + " needs a value");
        // Takes the next word whatever it looks like, so "--seed -5" passes "-5" on, and ++i keeps
        // it from being parsed again.
        inline_value = argv[++i];
      }
      // Keyed by the long name, so Has("help") also sees -h. A repeated option keeps its last
      // value.
      args.values_[spec->name] = *inline_value;
    } else {
      if (inline_value) throw UsageError("option --" + spec->name + " takes no value");
      args.values_[spec->name] = "";
    }
  }
  return args;
}

// An option given with an empty value ("--reader=") returns "", not the fallback.
std::string Args::Value(const std::string& name, const std::string& fallback) const {
  const auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second;
}

// The fallback is returned without a range check.
std::int64_t Args::Integer(const std::string& name, std::int64_t fallback, std::int64_t low, std::int64_t high) const {
  const auto it = values_.find(name);
  if (it == values_.end()) return fallback;
  size_t used = 0;
  std::int64_t value = 0;
  try {
    value = std::stoll(it->second, &used, 10);
  } catch (const std::exception&) {
    // Text without digits or beyond 64 bits makes stoll throw; zero here sends it to the same
    // UsageError as trailing text ("12x" uses 2 of 3 characters).
    used = 0;
  }
  if (used == 0 || used != it->second.size() || value < low || value > high)
    throw UsageError("--" + name + " must be a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high));
  return value;
}

void Output::Line(const std::string& text) const {
  if (!json_) std::cout << text << '\n';
}

void Output::Document(const JsonOut& document) const {
  if (json_) std::cout << document.Dump() << '\n';
}

void Output::Warn(const std::string& text) const { std::cerr << "vexa: warning: " << text << '\n'; }

Progress::Progress(std::string label, std::uint64_t total)
    : label_(std::move(label)), total_(total), terminal_(::isatty(STDERR_FILENO) == 1) {}

Progress::~Progress() {
  // The bar is drawn without a line end, so later output would otherwise continue on its line.
  if (terminal_ && total_ > 0) std::fputs("\n", stderr);
}

// fetch_add returns the count before the addition. Threads may reach Draw out of order.
void Progress::Step(std::uint64_t count) { Draw(done_.fetch_add(count) + count); }

// Needs done <= total_, since the blank part of the bar is kWidth - filled characters long.
void Progress::Draw(std::uint64_t done) {
  if (total_ == 0) return;
  std::lock_guard lock(draw_mutex_);
  if (terminal_) {
    constexpr int kWidth = 30;
    const int filled = static_cast<int>(done * kWidth / total_);
    std::fprintf(stderr, "\r%s [%s%s] %llu/%llu", label_.c_str(), std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, ' ').c_str(), static_cast<unsigned long long>(done),
                 static_cast<unsigned long long>(total_));
    std::fflush(stderr);
    return;
  }
  // With a total of 13, the first step gives 10 / 13 = 0 and prints nothing; the second gives 20 /
  // 13 = 1 and prints a line. A late, smaller count prints nothing either.
  const std::uint64_t tenth = done * 10 / total_;
  if (tenth > last_tenth_) {
    last_tenth_ = tenth;
    std::fprintf(stderr, "%s: %llu/%llu\n", label_.c_str(), static_cast<unsigned long long>(done),
                 static_cast<unsigned long long>(total_));
  }
}

std::string HelpText(const Command& command) {
  std::string text = "usage: vexa " + command.name + " " + command.usage + "\n\n" + command.description + "\n";
  text += "\noptions:\n";
  std::vector<OptionSpec> all = command.options;
  all.push_back(kJsonOption);
  all.push_back(kHelpOption);
  for (const auto& option : all) {
    std::string left = "  ";
    left += option.short_name != 0 ? std::string("-") + option.short_name + ", " : "    ";
    left += "--" + option.name + (option.takes_value ? " " + option.value_name : "");
    // Help texts line up at column 24; a longer left part gets two spaces instead.
    if (left.size() < 24)
      left.resize(24, ' ');
    else
      left += "  ";
    text += left + option.help + "\n";
  }
  return text;
}

int RunTool(const std::vector<std::string>& argv, const std::vector<Command>& commands) {
  if (argv.empty() || argv[0] == "--help" || argv[0] == "-h" || argv[0] == "help") {
    (argv.empty() ? std::cerr : std::cout) << ToolUsage(commands);
    return argv.empty() ? kExitUsage : kExitOk;
  }
  if (argv[0] == "--version") {
    try {
      std::cout << VersionText() << '\n';
      return kExitOk;
    } catch (const UnavailableError& error) {
      std::cerr << "vexa: not available in this build: " << error.what() << "\n";
      return kExitUnavailable;
    } catch (const std::exception& error) {
      std::cerr << "vexa: " << error.what() << "\n";
      return kExitFailure;
    }
  }
  const Command* command = nullptr;
  for (const auto& candidate : commands) {
    if (candidate.name == argv[0]) command = &candidate;
  }
  if (command == nullptr) {
    std::cerr << "vexa: unknown command '" << argv[0] << "'\n\n" << ToolUsage(commands);
    return kExitUsage;
  }
  bool json = false;
  try {
    // The whole line is parsed before --help is looked at, so a bad option beside it still ends in
    // a usage error.
    const Args args = Args::Parse({argv.begin() + 1, argv.end()}, command->options);
    json = args.Has("json");
    if (args.Has("help")) {
      std::cout << HelpText(*command);
      return kExitOk;
    }
    return command->run(args, Output(json));
  } catch (const UsageError& error) {
    std::cerr << "vexa " << command->name << ": " << error.what() << "\n(see `vexa " << command->name << " --help`)\n";
    return kExitUsage;
  } catch (const UnavailableError& error) {
    std::cerr << "vexa " << command->name << ": not available in this build: " << error.what() << "\n";
    return kExitUnavailable;
  } catch (const std::exception& error) {
    // Must stay the last handler, because the two types above also derive from std::exception.
    // ToolError ends here.
    std::cerr << "vexa " << command->name << ": " << error.what() << "\n";
    return kExitFailure;
  }
}

}  // namespace vexa::tool
