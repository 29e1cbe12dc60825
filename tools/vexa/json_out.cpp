/*
 * Builds a JSON value as a tree and writes it out as compact text. Scalars are turned into text
 * when constructed; Set and Push move values into the same member list, and Dump walks it
 * recursively, where the kind decides between braces with keys and plain brackets.
 */
#include "json_out.h"

#include <cmath>
#include <cstdio>

namespace vexa::tool {

JsonOut::JsonOut(double value) : kind_(Kind::Literal) {
  // JSON has no NaN or infinity, so these become null.
  if (!std::isfinite(value)) {
    text_ = "null";
    return;
  }
  char buffer[32];
  // Six significant digits are kept: 0.123456789 becomes 0.123457.
  std::snprintf(buffer, sizeof buffer, "%.6g", value);
  text_ = buffer;
}

JsonOut& JsonOut::Set(std::string key, JsonOut value) {
  members_.emplace_back(std::move(key), std::move(value));
  return *this;
}

JsonOut& JsonOut::Push(JsonOut value) {
  members_.emplace_back(std::string(), std::move(value));
  return *this;
}

std::string JsonOut::Dump() const {
  std::string out;
  DumpTo(out);
  return out;
}

void JsonOut::DumpTo(std::string& out) const {
  switch (kind_) {
    case Kind::Null: out += "null"; return;
    case Kind::Literal: out += text_; return;
    case Kind::String: out += JsonQuote(text_); return;
    case Kind::Object:
    case Kind::Array: {
      const bool object = kind_ == Kind::Object;
      out += object ? '{' : '[';
      bool first = true;
      for (const auto& [key, value] : members_) {
        if (!first) out += ',';
        first = false;
        if (object) {
          out += JsonQuote(key);
          out += ':';
        }
        value.DumpTo(out);
      }
      out += object ? '}' : ']';
      return;
    }
  }
}

std::string JsonQuote(const std::string& text) {
  std::string out = "\"";
  // Bytes are taken as unsigned char, so those from 128 up are not below 0x20 and UTF-8 text
  // passes through unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace vexa::tool
