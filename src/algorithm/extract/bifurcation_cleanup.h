// Bifurcation clean-up, the third step of skeleton repair on each block rectangle:
// removes bifurcations whose labels no longer match their neighbourhood, clusters of
// bifurcations next to each other, small loops (two branches of a bifurcation that meet
// again) and bridges (a short branch across two ridges from one bifurcation to another).
#pragma once

#include <cstdint>

#include "algorithm/extract/skeleton_repair.h"

namespace vexa::algorithm {

// A branch of a bifurcation P: entry 0 is P, entry 1 the branch's first pixel.
struct BranchRecord {
  static constexpr std::int32_t kCapacity = 13;
  SkeletonPoint Points[kCapacity];
  std::int32_t Count = 0;
  bool Flag = false;  // the first pixel is a bifurcation or crossing

  const SkeletonPoint& Last() const { return Points[Count - 1]; }
};

void RepairBifurcations(const SkeletonFrame& f, SkeletonRect r);

// Extends a branch: 2 as soon as it reaches a bifurcation, 1 when it ended elsewhere
// than where it started, 0 otherwise.
std::int32_t TraceBranch(const SkeletonFrame& f, BranchRecord& branch);
// Cuts the longer of two branches that meet again; 1 when done.
std::int32_t RemoveLoopBranch(BranchRecord (&branches)[3], const SkeletonFrame& f);
// Cuts a branch that runs across the other two into another bifurcation; 1 when done.
std::int32_t RemoveBridgeBranch(BranchRecord (&branches)[3], const SkeletonFrame& f);

}  // namespace vexa::algorithm
