// Building minutiae and templates in tests.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "algorithm/templates/minutiae_template.h"

namespace vexa::test {

inline algorithm::MinutiaCandidate Minutia(int direction, int type, int x, int y) {
  algorithm::MinutiaCandidate m;
  m.Direction = static_cast<std::uint8_t>(direction);
  m.Type = static_cast<std::uint8_t>(type);
  m.X = x;
  m.Y = y;
  return m;
}

// A template of `size` bytes holding `list`, with the limit byte that size selects.
inline std::vector<std::uint8_t> TemplateOf(const std::vector<algorithm::MinutiaCandidate>& list, int halfWidth,
                                            int halfHeight, std::uint8_t flags = 0,
                                            std::size_t size = algorithm::kTemplateSize) {
  std::vector<std::uint8_t> t(size, 0);
  algorithm::TemplateHeaderRecord h;
  h.Count = static_cast<std::uint8_t>(list.size());
  h.HalfWidth = halfWidth;
  h.HalfHeight = halfHeight;
  h.Limit = algorithm::MinutiaeLimitForSize(size);
  EXPECT_EQ(algorithm::WriteTemplate(t.data(), t.size(), h, list.data(), {}), 0);
  t[algorithm::kOffsetFlags] = flags;
  return t;
}

}  // namespace vexa::test
