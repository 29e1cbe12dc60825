// Templates for the device-family conversion tests: finished templates (as extraction
// would hand them out) of pseudo-random minutiae that every form can hold.
#pragma once

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "algorithm/templates/minutiae_template.h"
#include "algorithm/templates/template_utilities.h"

namespace vexa::fir::test {

using Bytes = std::vector<std::uint8_t>;

// A finalised 400-byte template of `count` minutiae (x in -120..120, y in -140..140),
// half extents 128 x 150 and ridge value 7; every x moved by `shiftX`.
inline Bytes FinishedTemplate(std::uint32_t seed, std::uint8_t count, std::int32_t shiftX = 0) {
  std::uint32_t state = seed * 2654435761u + 1;
  auto next = [&](std::uint32_t range) {
    state = state * 1103515245u + 12345u;
    return static_cast<std::int32_t>((state >> 8) % range);
  };
  std::vector<algorithm::MinutiaCandidate> list(count);
  for (auto& m : list) {
    m.Direction = static_cast<std::uint8_t>(next(128));
    m.Type = static_cast<std::uint8_t>(next(2));
    m.X = next(241) - 120 + shiftX;
    m.Y = next(281) - 140;
  }
  algorithm::TemplateHeaderRecord header;
  header.Count = count;
  header.HalfWidth = 128;
  header.HalfHeight = 150;
  header.RidgeValue = 7;
  header.Limit = 80;
  Bytes t(algorithm::kTemplateSize, 0);
  algorithm::WriteTemplate(t.data(), t.size(), header, list.data(), {});
  algorithm::FinalizeTemplate(t.data(), t.size());
  return t;
}

// The minutiae of a template as (x, y, direction) triples, sorted.
inline std::vector<std::tuple<int, int, int>> MinutiaePositions(const Bytes& t) {
  algorithm::TemplateHeaderRecord header;
  std::vector<algorithm::MinutiaCandidate> list(algorithm::kMaxTemplateMinutiae);
  std::vector<std::tuple<int, int, int>> out;
  if (algorithm::ParseTemplate(&header, list.data(), list.size(), t.data(), t.size()) != 0) return out;
  for (std::size_t i = 0; i < header.Count; ++i) out.emplace_back(list[i].X, list[i].Y, list[i].Direction);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace vexa::fir::test
