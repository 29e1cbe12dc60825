// Matching FIRs: one-to-one verification, comparison with a raw score, and optional data
// bound into a FIR or into the engine's pending block.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "algorithm/extract/feature_extractor.h"
#include "algorithm/match/feature_matcher.h"
#include "algorithm/match/matcher.h"
#include "fir/crc32.h"
#include "fir/fir_engine.h"
#include "fir/operation_support.h"

namespace vexa::fir {
namespace {

// The matcher's own answers.
using algorithm::kMatchFirstUnusable;
using algorithm::kMatchNearCopies;
using algorithm::kMatchOk;
using algorithm::kMatchSecondUnusable;
using algorithm::kMatchSelfTestFailed;

// Optional-data flag bits.
constexpr std::uint8_t kRequiredStampFlags = 0xA0;
constexpr std::uint8_t kStampFlags = 0xA1;

constexpr size_t kSkipMaskFingers = sizeof(MatchOption{}.SkipMask);

using WorkBuffer = std::array<std::uint8_t, kTemplateWorkBytes>;

// Whether the option skips sample `sample` of the stored finger `fingerId`. Finger ids
// beyond the mask are never skipped.
bool Skipped(const MatchOption& option, std::uint8_t fingerId, size_t sample) {
  if (fingerId >= kSkipMaskFingers) return false;
  const size_t bits = sample + 1;
  return (option.SkipMask[fingerId] & bits) == bits;
}

// The option a verification uses: the caller's when its StructureType is 0, else all zero.
MatchOption TakeOption(const MatchOption* option) {
  if (option && option->StructureType == 0) return *option;
  return MatchOption{};
}

// Copies a template into a zeroed work buffer (the caller has checked its length).
const std::uint8_t* InWorkBuffer(WorkBuffer& buffer, const TemplateBytes& entry) {
  buffer.fill(0);
  std::copy(entry.begin(), entry.end(), buffer.begin());
  return buffer.data();
}

// How the pairs of a search went: whether any pair was decided by the matcher, and
// whether one was refused as unusable.
struct PairOutcome {
  bool decided = false;
  bool unusable = false;

  // 0 to go on, or the code that ends the search with an error.
  std::uint32_t Note(std::uint32_t code) {
    if (code == kMatchSelfTestFailed) return VEXA_ERROR_ENGINE_CREATION;
    if (code == kMatchFirstUnusable || code == kMatchSecondUnusable)
      unusable = true;
    else
      decided = true;
    return VEXA_OK;
  }
  // A search that found nothing: plain no match, unless no pair could be compared.
  std::uint32_t Result() const { return unusable && !decided ? VEXA_ERROR_TEMPLATE_UNUSABLE : VEXA_OK; }
};

// Resolves both FIRs in place: a missing FIR (null, or of another form) is 2.
std::uint32_t ResolvePair(const InputFIR* a, const InputFIR* b, ResolvedFIR& first, ResolvedFIR& second) {
  if (!IsResolvableForm(a)) return VEXA_ERROR_NULL_ARGUMENT;
  if (const std::uint32_t code = first.Resolve(a)) return code;
  if (!IsResolvableForm(b)) return VEXA_ERROR_NULL_ARGUMENT;
  return second.Resolve(b);
}

// A payload copy for the caller, released with FreePayload.
std::uint32_t CopyPayload(const FIRRecord& record, FIRPayload* out) {
  out->Length = 0;
  out->Data = nullptr;
  if (record.payload.empty()) return VEXA_OK;
  auto* bytes = static_cast<std::uint8_t*>(std::malloc(record.payload.size()));
  if (!bytes) return VEXA_ERROR_FAILED;
  std::memcpy(bytes, record.payload.data(), record.payload.size());
  out->Data = bytes;
  out->Length = static_cast<std::uint32_t>(record.payload.size());
  return VEXA_OK;
}

// The stamp test: the low u16 first, then byte 2, then byte 3; the first difference
// decides and equal stamps pass.
bool StampReaches(std::uint32_t stamp, std::uint32_t required) {
  const std::uint32_t parts[3][2] = {{stamp & 0xFFFF, required & 0xFFFF},
                                     {(stamp >> 16) & 0xFF, (required >> 16) & 0xFF},
                                     {stamp >> 24, required >> 24}};
  for (const auto& part : parts)
    if (part[0] != part[1]) return part[0] > part[1];
  return true;
}

// The checksum a bound text carries: CRC-32 over the first N bytes of its UTF-16 form
// (little-endian), N being its number of characters before the NUL, at most 128. Only
// half of the text's bytes enter it; FIRs already stored carry checksums made this way.
std::uint32_t TextChecksum(const OptionalData& data) {
  const size_t chars =
      static_cast<size_t>(std::find(std::begin(data.Text), std::end(data.Text), VexaChar16{0}) - std::begin(data.Text));
  std::array<std::uint8_t, 2 * VEXA_OPTIONAL_TEXT_CHARS> bytes{};
  for (size_t i = 0; i < chars; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(data.Text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(data.Text[i] >> 8);
  }
  return Crc32(bytes.data(), chars);
}

void WriteOptionalData(FIRExtension& target, const OptionalData& data, std::uint8_t flags) {
  if (flags & VEXA_OPTIONAL_KEY) std::memcpy(target.Key, data.Key, sizeof target.Key);
  if (flags & VEXA_OPTIONAL_TEXT) target.TextChecksum = TextChecksum(data);
  if (flags & VEXA_OPTIONAL_SECURITY_LEVEL) target.SecurityLevel = data.SecurityLevel;
  if (flags & VEXA_OPTIONAL_TAG) target.Tag = data.Tag;
  if (flags & kRequiredStampFlags) target.RequiredStamp = data.RequiredStamp;
  if (flags & kStampFlags) target.Stamp = data.Stamp;
}

// One pair of templates a search compares, each in its work buffer. The probe is also
// given as held, for the LP path that matches the raw image: there the probe is not
// copied and probeTemplate is null.
struct TemplatePair {
  const TemplateBytes& probe;
  const std::uint8_t* probeTemplate;
  const std::uint8_t* storedTemplate;
};

// Walks the pairs a search compares: the probe's fingers and samples in order, against
// the stored fingers and samples in order, leaving out the stored samples the option
// skips. `compare` returns nothing to go on, or the code that ends the walk; the walk
// returns that code, or nothing when every pair was compared.
template <typename CompareFn>
std::optional<std::uint32_t> ForEachTemplatePair(const FIRRecord& probe, const FIRRecord& stored,
                                                 const MatchOption& option, bool copyProbe, WorkBuffer& probeBuffer,
                                                 WorkBuffer& storedBuffer, CompareFn&& compare) {
  for (size_t i = 0; i < probe.fingers.size(); ++i) {
    for (size_t j = 0; j < probe.samplesPerFinger; ++j) {
      const TemplateBytes& probeBytes = probe.Template(i, j);
      const std::uint8_t* probeTemplate = copyProbe ? InWorkBuffer(probeBuffer, probeBytes) : nullptr;
      for (size_t k = 0; k < stored.fingers.size(); ++k) {
        for (size_t s = 0; s < stored.samplesPerFinger; ++s) {
          if (Skipped(option, stored.fingers[k].fingerId, s)) continue;
          const std::uint8_t* storedTemplate = InWorkBuffer(storedBuffer, stored.Template(k, s));
          if (const std::optional<std::uint32_t> ended =
                  compare(TemplatePair{probeBytes, probeTemplate, storedTemplate}))
            return ended;
        }
      }
    }
  }
  return std::nullopt;
}

// Whether a verification can match this pair of records at all.
bool PairFitsMatcher(const FIRRecord& captured, const FIRRecord& stored, bool lp) {
  if (!captured.Consistent() || !stored.Consistent()) return false;
  return (lp || TemplatesFitWorkBuffer(captured)) && TemplatesFitWorkBuffer(stored);
}

}  // namespace

std::uint32_t CFIREngine::CheckOptionalData(const FIRRecord& first, const FIRRecord& second,
                                            const FIRExtension* bound) {
  FIRExtension pending;
  {
    const std::lock_guard<std::mutex> hold(state_mutex_);
    pending = bound ? *bound : pending_;
    pending_ = FIRExtension{};
    pending_.Length = VEXA_FIR_EXTENSION_LENGTH;
  }
  const FIRExtension& a = first.header.Extension;
  const FIRExtension& b = second.header.Extension;
  if (std::memcmp(a.Key, pending.Key, sizeof a.Key) != 0) return VEXA_ERROR_OPTIONAL_KEY;
  if (b.TextChecksum != pending.TextChecksum) return VEXA_ERROR_OPTIONAL_TEXT;
  if (b.Tag != pending.Tag) return VEXA_ERROR_OPTIONAL_TAG;
  if (!StampReaches(b.Stamp, pending.RequiredStamp)) return VEXA_ERROR_OPTIONAL_STAMP;
  return VEXA_OK;
}

std::uint32_t CFIREngine::VerifyMatchEx(const InputFIR* capturedInput, const InputFIR* storedInput,
                                        std::uint32_t* result, FIRPayload* payload, const MatchOption* optionInput,
                                        std::uint32_t lpFlag) {
  bool consumed = false;
  return VerifyMatchBound(capturedInput, storedInput, result, payload, optionInput, lpFlag, nullptr, &consumed);
}

std::uint32_t CFIREngine::VerifyMatchBound(const InputFIR* capturedInput, const InputFIR* storedInput,
                                           std::uint32_t* result, FIRPayload* payload, const MatchOption* optionInput,
                                           std::uint32_t lpFlag, const FIRExtension* bound, bool* consumed) {
  *consumed = false;
  if (!capturedInput || !storedInput || !result) return VEXA_ERROR_NULL_ARGUMENT;
  *result = VEXA_VERIFY_NO_MATCH;
  if (payload) *payload = FIRPayload{};
  if (const std::uint32_t code = CreateMatcher()) return code;
  const MatchOption option = TakeOption(optionInput);

  ResolvedFIR capturedFIR;
  ResolvedFIR storedFIR;
  if (const std::uint32_t code = ResolvePair(capturedInput, storedInput, capturedFIR, storedFIR)) return code;
  const FIRRecord& captured = capturedFIR.record();
  const FIRRecord& stored = storedFIR.record();
  *consumed = true;
  if (const std::uint32_t code = CheckOptionalData(captured, stored, bound)) return code;

  const bool lp = lpFlag != 0;
  if (!lp && captured.header.DataType == VEXA_FIR_DATA_RAW) return VEXA_ERROR_FIR_NOT_PROCESSED;
  if (lp && captured.header.DataType != VEXA_FIR_DATA_RAW) return VEXA_ERROR_FIR_NOT_RAW;
  if (lp && !RawImagesFit(captured)) return VEXA_ERROR_FIR_CHECKSUM;
  if (!PairFitsMatcher(captured, stored, lp)) return VEXA_ERROR_TEMPLATE_UNUSABLE;
  const std::uint32_t level =
      stored.header.Extension.SecurityLevel != 0 ? stored.header.Extension.SecurityLevel : SecurityLevel();

  const algorithm::CFeatureMatcher& matcher = *Matcher();
  PairOutcome outcome;
  WorkBuffer probeBuffer;
  WorkBuffer storedBuffer;
  // On the LP path the probe is the raw image; the LP extraction and conversion give no
  // template, so there is nothing to test for a near copy.
  auto compare = [&](const TemplatePair& pair) -> std::optional<std::uint32_t> {
    if (option.Method == VEXA_MATCH_METHOD_NEAR_COPY && pair.probeTemplate &&
        matcher.CheckNearDuplicate(pair.probeTemplate, probeBuffer.size(), pair.storedTemplate, storedBuffer.size()) ==
            kMatchNearCopies) {
      *result = VEXA_VERIFY_NEAR_COPY;
      return VEXA_OK;
    }
    const std::uint32_t code =
        lp ? matcher.VerifyLP(captured.imageWidth, captured.imageHeight, pair.probe.data(), pair.storedTemplate, level)
           : matcher.Verify(pair.probeTemplate, probeBuffer.size(), pair.storedTemplate, storedBuffer.size(), level);
    if (code == kMatchOk) {
      *result = VEXA_VERIFY_MATCH;
      return VEXA_OK;
    }
    if (const std::uint32_t failure = outcome.Note(code)) return failure;
    return std::nullopt;
  };
  // Only the plain and the near-copy methods compare pairs; any other compares none.
  const bool compares = option.Method == VEXA_MATCH_METHOD_PLAIN || option.Method == VEXA_MATCH_METHOD_NEAR_COPY;
  const std::optional<std::uint32_t> ended =
      compares ? ForEachTemplatePair(captured, stored, option, !lp, probeBuffer, storedBuffer, compare) : std::nullopt;
  if (ended && *ended != VEXA_OK) return *ended;
  if (*result == VEXA_VERIFY_NO_MATCH) return outcome.Result();
  if (payload) return CopyPayload(stored, payload);
  return VEXA_OK;
}

std::uint32_t CFIREngine::VerifyMatch(const InputFIR* captured, const InputFIR* stored, std::uint32_t* result,
                                      FIRPayload* payload, std::uint32_t lpFlag) {
  return VerifyMatchEx(captured, stored, result, payload, nullptr, lpFlag);
}

std::uint32_t CFIREngine::VerifyMatchWithOptionalData(const InputFIR* captured, const InputFIR* stored,
                                                      const OptionalData* data, std::uint32_t* result,
                                                      FIRPayload* payload, std::uint32_t lpFlag) {
  if (!data) return VEXA_ERROR_NULL_ARGUMENT;
  // Binding and verifying are one step for other threads: the data goes straight to the
  // check, and into the pending block only when the verification ends before the check
  // (as binding first would have left it).
  FIRExtension bound{};
  bound.Length = VEXA_FIR_EXTENSION_LENGTH;
  WriteOptionalData(bound, *data, VEXA_OPTIONAL_ALL);
  bool consumed = false;
  const std::uint32_t code = VerifyMatchBound(captured, stored, result, payload, nullptr, lpFlag, &bound, &consumed);
  if (!consumed) {
    const std::lock_guard<std::mutex> hold(state_mutex_);
    pending_ = bound;
  }
  return code;
}

std::uint32_t CFIREngine::CompareTwoFIR(const InputFIR* aInput, const InputFIR* bInput, std::uint32_t* score,
                                        std::uint32_t* matchedPairs, const MatchOption* optionInput) {
  if (!aInput || !bInput || !score || !matchedPairs) return VEXA_ERROR_NULL_ARGUMENT;
  *score = 0;
  *matchedPairs = 0;
  if (const std::uint32_t code = CreateMatcher()) return code;
  // Only the skip mask is read; the structure type is not tested.
  const MatchOption option = optionInput ? *optionInput : MatchOption{};

  ResolvedFIR aFIR;
  ResolvedFIR bFIR;
  if (const std::uint32_t code = ResolvePair(aInput, bInput, aFIR, bFIR)) return code;
  const FIRRecord& a = aFIR.record();
  const FIRRecord& b = bFIR.record();
  if (const std::uint32_t code = CheckOptionalData(a, b)) return code;
  if (a.header.DataType == VEXA_FIR_DATA_RAW) return VEXA_ERROR_FIR_NOT_PROCESSED;
  if (!PairFitsMatcher(a, b, false)) return VEXA_ERROR_TEMPLATE_UNUSABLE;

  const algorithm::CFeatureMatcher& matcher = *Matcher();
  PairOutcome outcome;
  WorkBuffer aBuffer;
  WorkBuffer bBuffer;
  const std::optional<std::uint32_t> ended = ForEachTemplatePair(
      a, b, option, true, aBuffer, bBuffer, [&](const TemplatePair& pair) -> std::optional<std::uint32_t> {
        std::int32_t pairScore = 0;
        std::int32_t matched = 0;
        const std::uint32_t code = matcher.GetMatchScore(pair.probeTemplate, aBuffer.size(), pair.storedTemplate,
                                                         bBuffer.size(), &pairScore, &matched);
        if (code == kMatchOk) {
          *score = static_cast<std::uint32_t>(pairScore);
          *matchedPairs = static_cast<std::uint32_t>(matched);
          return VEXA_OK;
        }
        if (const std::uint32_t failure = outcome.Note(code)) return failure;
        return std::nullopt;
      });
  if (ended) return *ended;
  return outcome.Result();
}

std::uint32_t CFIREngine::SetOptionalData(const InputFIR* fir, const OptionalData* data, std::uint8_t flags,
                                          FIRHandle* out) {
  if (!data) return VEXA_ERROR_NULL_ARGUMENT;
  if (out) *out = nullptr;
  const bool named = IsResolvableForm(fir);
  if (named) {
    const bool missing = fir->Form == VEXA_FIR_FORM_HANDLE ? !fir->FIR.Handle || !*fir->FIR.Handle : !fir->FIR.Any;
    if (missing) return VEXA_ERROR_NULL_ARGUMENT;
  }
  if (!named || !out) {
    const std::lock_guard<std::mutex> hold(state_mutex_);
    WriteOptionalData(pending_, *data, flags);
    return VEXA_OK;
  }

  auto record = std::make_unique<FIRRecord>();
  const std::uint32_t code = fir->Form == VEXA_FIR_FORM_HANDLE ? Reserialize(*ToRecord(*fir->FIR.Handle), *record)
                                                               : InputFIRToRecord(fir, *record);
  if (code != VEXA_OK) return code;
  WriteOptionalData(record->header.Extension, *data, flags);
  return HandOut(std::move(record), out);
}

}  // namespace vexa::fir
