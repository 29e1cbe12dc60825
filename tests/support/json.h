// A small JSON reader for the reference vector files of the tests: objects, arrays,
// strings (with the common escapes), numbers, true, false and null. Parse errors throw.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexa::test {

// One parsed value, built by recursive descent. kind_ tells which of the value fields is in use;
// the others keep their defaults. The parsing functions share the cursor at by reference, and each
// leaves it just past what it consumed.
class Json {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };

  static Json Parse(const std::string& text) {
    size_t at = 0;
    Json value = ParseValue(text, at);
    SkipSpace(text, at);
    // Only white space may follow the top-level value, so "1 2" is rejected.
    if (at != text.size()) throw std::runtime_error("json: trailing characters");
    return value;
  }

  static Json ParseFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("json: cannot open " + path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return Parse(buffer.str());
  }

  Kind kind() const { return kind_; }
  bool Has(const std::string& key) const { return kind_ == Kind::Object && object_.count(key) != 0; }
  // Throws on a missing key or a value that is not an object, rather than inserting as std::map
  // would.
  const Json& operator[](const std::string& key) const {
    const auto it = object_.find(key);
    if (kind_ != Kind::Object || it == object_.end()) throw std::runtime_error("json: no key " + key);
    return it->second;
  }
  // Throws std::out_of_range past the end, and for anything but an array, since array_ is then
  // empty.
  const Json& operator[](size_t index) const { return array_.at(index); }
  // Scalars and strings have size 0.
  size_t size() const { return kind_ == Kind::Array ? array_.size() : object_.size(); }
  const std::vector<Json>& items() const { return array_; }
  const std::string& str() const {
    if (kind_ != Kind::String) throw std::runtime_error("json: not a string");
    return string_;
  }
  double number() const {
    if (kind_ != Kind::Number) throw std::runtime_error("json: not a number");
    return number_;
  }
  // Passes through double: fractions are cut toward zero, and magnitudes above 2^53 may already
  // have been rounded.
  std::int64_t integer() const { return static_cast<std::int64_t>(number()); }
  bool boolean() const { return bool_; }

 private:
  static void SkipSpace(const std::string& s, size_t& at) {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\n' || s[at] == '\r' || s[at] == '\t')) ++at;
  }

  // Consumes word exactly or throws; running out of text counts as a mismatch.
  static void Expect(const std::string& s, size_t& at, const char* word) {
    for (const char* p = word; *p != 0; ++p, ++at)
      if (at >= s.size() || s[at] != *p) throw std::runtime_error("json: unexpected character");
  }

  // Skips leading space, then picks the kind from the first character alone; whatever matches no
  // other case is tried as a number.
  static Json ParseValue(const std::string& s, size_t& at) {
    SkipSpace(s, at);
    if (at >= s.size()) throw std::runtime_error("json: unexpected end");
    Json value;
    const char c = s[at];
    if (c == '{') {
      value.kind_ = Kind::Object;
      ++at;
      SkipSpace(s, at);
      // The empty object is handled first because the loop demands a key, which also makes a
      // trailing comma an error.
      if (at < s.size() && s[at] == '}') return ++at, value;
      for (;;) {
        SkipSpace(s, at);
        std::string key = ParseString(s, at);
        SkipSpace(s, at);
        Expect(s, at, ":");
        // A repeated key keeps its last value.
        value.object_[key] = ParseValue(s, at);
        SkipSpace(s, at);
        if (at < s.size() && s[at] == ',') {
          ++at;
          continue;
        }
        Expect(s, at, "}");
        return value;
      }
    }
    if (c == '[') {
      value.kind_ = Kind::Array;
      ++at;
      SkipSpace(s, at);
      if (at < s.size() && s[at] == ']') return ++at, value;
      for (;;) {
        // Recurses for each element; after a trailing comma this meets the bracket, and the number
        // conversion throws.
        value.array_.push_back(ParseValue(s, at));
        SkipSpace(s, at);
        if (at < s.size() && s[at] == ',') {
          ++at;
          continue;
        }
        Expect(s, at, "]");
        return value;
      }
    }
    if (c == '"') {
      value.kind_ = Kind::String;
      value.string_ = ParseString(s, at);
      return value;
    }
    if (c == 't') {
      Expect(s, at, "true");
      value.kind_ = Kind::Bool;
      value.bool_ = true;
      return value;
    }
    if (c == 'f') {
      Expect(s, at, "false");
      value.kind_ = Kind::Bool;
      return value;
    }
    if (c == 'n') {
      Expect(s, at, "null");
      return value;
    }
    size_t used = 0;
    value.kind_ = Kind::Number;
    // The 64-character slice avoids copying the rest of the text for each number, so a numeral
    // must fit in it. std::stod throws when no number starts here, and used says how far to
    // advance.
    value.number_ = std::stod(s.substr(at, 64), &used);
    at += used;
    return value;
  }

  // Copies bytes unchanged up to the first unescaped quote, decoding escapes on the way.
  static std::string ParseString(const std::string& s, size_t& at) {
    Expect(s, at, "\"");
    std::string out;
    while (at < s.size() && s[at] != '"') {
      char c = s[at++];
      if (c == '\\') {
        // A backslash that ends the text leaves the loop, and the closing Expect then throws.
        if (at >= s.size()) break;
        const char e = s[at++];
        switch (e) {
          case 'n': c = '\n'; break;
          case 't': c = '\t'; break;
          case 'r': c = '\r'; break;
          case 'b': c = '\b'; break;
          case 'f': c = '\f'; break;
          case 'u': {
            const unsigned code = static_cast<unsigned>(std::stoul(s.substr(at, 4), nullptr, 16));
            at += 4;
            AppendUtf8(out, code);
            // The encoded bytes are already in out, so the push_back below must be skipped.
            continue;
          }
          // Quote, backslash and slash stand for themselves.
          default: c = e; break;
        }
      }
      out.push_back(c);
    }
    Expect(s, at, "\"");
    return out;
  }

  // Four hex digits reach at most 0xFFFF, so three bytes suffice: 0xE9 becomes C3 A9, and 0x20AC
  // becomes E2 82 AC.
  static void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  Kind kind_ = Kind::Null;
  bool bool_ = false;
  double number_ = 0;
  std::string string_;
  std::vector<Json> array_;
  std::map<std::string, Json> object_;
};

// Lowercase or uppercase hex digits to bytes.
inline std::vector<std::uint8_t> HexBytes(const std::string& hex) {
  if (hex.size() % 2 != 0) throw std::runtime_error("hex: odd length");
  std::vector<std::uint8_t> bytes(hex.size() / 2);
  // Two digits make one byte, so "0aFF" gives 0x0A, 0xFF; an empty string gives no bytes.
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  return bytes;
}

}  // namespace vexa::test
