// A small JSON value for the tool's --json output: objects keep their keys in the order
// they were added.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vexa::tool {

class JsonOut {
 public:
  static JsonOut Object() { return JsonOut(Kind::Object); }
  static JsonOut Array() { return JsonOut(Kind::Array); }
  JsonOut() = default;  // null
  JsonOut(bool value) : kind_(Kind::Literal), text_(value ? "true" : "false") {}
  JsonOut(int value) : JsonOut(static_cast<std::int64_t>(value)) {}
  JsonOut(unsigned value) : JsonOut(static_cast<std::int64_t>(value)) {}
  JsonOut(std::int64_t value) : kind_(Kind::Literal), text_(std::to_string(value)) {}
  JsonOut(std::uint64_t value) : kind_(Kind::Literal), text_(std::to_string(value)) {}
  JsonOut(double value);
  JsonOut(const char* value) : kind_(Kind::String), text_(value) {}
  JsonOut(std::string value) : kind_(Kind::String), text_(std::move(value)) {}

  // Adds a member to an object (replacing nothing: keys are the caller's to keep unique).
  JsonOut& Set(std::string key, JsonOut value);
  // Appends an element to an array.
  JsonOut& Push(JsonOut value);

  std::string Dump() const;

 private:
  enum class Kind { Null, Literal, String, Object, Array };
  explicit JsonOut(Kind kind) : kind_(kind) {}
  void DumpTo(std::string& out) const;

  Kind kind_ = Kind::Null;
  std::string text_;
  std::vector<std::pair<std::string, JsonOut>> members_;  // arrays leave the keys empty
};

// Escapes a string as a JSON string literal, quotes included.
std::string JsonQuote(const std::string& text);

}  // namespace vexa::tool
