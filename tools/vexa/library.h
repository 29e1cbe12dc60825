// The tool's thin layer over the library's C interface: an instance and FIR handles with
// RAII, FIR files, and one place that knows which exports this build of the library has.
// Exports are referenced weakly, so the tool runs against a library that lacks some of
// them and says so instead of failing to start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "image_io.h"
#include "vexa/vexa.h"

namespace vexa::tool {

// Throws UnavailableError naming the first export of `names` that the library in use
// does not have. `what` says what needs them ("vexa match").
void RequireExports(const std::vector<std::string>& names, const std::string& what);
bool HasExport(const std::string& name);

// Throws ToolError "<what> failed: code 0x.. (<meaning>)" when code is not 0.
void Check(VexaResult code, const std::string& what);
std::string CodeText(VexaResult code);

// "vexa, the command-line tool of libvexabsp; library 4.8810": the version of the
// library the tool runs against, as VexaAPI_GetVersion reports it.
std::string VersionText();

class Instance {
 public:
  Instance();
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  VexaHandle get() const { return handle_; }
  InitInfo0 Settings() const;
  void SetSecurityLevel(std::uint32_t level);

 private:
  VexaHandle handle_ = nullptr;
};

// A FIR the tool holds: a handle from the library, or a text FIR read from a file.
class Fir;

// An InputFIR that names a FIR, made for one call: it is a value of its own, so
// threads that share one Fir never write to it. Valid while the Fir lives.
class FirInput {
 public:
  explicit FirInput(const Fir& fir);
  FirInput(const FirInput&) = delete;
  FirInput& operator=(const FirInput&) = delete;
  operator const InputFIR*() const { return &input_; }

 private:
  FIRHandle handle_ = nullptr;
  TextFIR text_fir_{};
  InputFIR input_{};
};

class Fir {
 public:
  Fir() = default;
  explicit Fir(FIRHandle handle) : handle_(handle) {}
  static Fir FromText(std::string text);
  ~Fir();
  Fir(Fir&& other) noexcept;
  Fir& operator=(Fir&& other) noexcept;
  Fir(const Fir&) = delete;
  Fir& operator=(const Fir&) = delete;

  // An InputFIR that refers to this FIR, for the call it is passed to.
  FirInput input() const { return FirInput(*this); }
  FIRHandle handle() const { return handle_; }
  const std::string& text() const { return text_; }
  bool empty() const { return handle_ == nullptr && text_.empty(); }

 private:
  FIRHandle handle_ = nullptr;
  std::string text_;
};

// One image as a raw FIR (one finger, one sample).
Fir ImageToRawFir(const Instance& instance, const GreyImage& image, std::uint8_t finger_id = 1);
// Several fingers with the same number of samples each, all images of one size.
Fir ImagesToRawFir(const Instance& instance, const std::vector<std::vector<const GreyImage*>>& fingers,
                   const std::vector<std::uint8_t>& finger_ids);
Fir Process(const Instance& instance, const Fir& raw);

// The image sides extraction takes (the library's VEXA_EXTRACT_MIN_SIDE..MAX_SIDE).
inline constexpr std::int32_t kExtractMinSide = VEXA_EXTRACT_MIN_SIDE;
inline constexpr std::int32_t kExtractMaxSide = VEXA_EXTRACT_MAX_SIDE;
// "1032 x 400: the extractor takes sides 16..1031" for an image of a size extraction
// refuses; empty for one it takes.
std::string SizeRefusal(const GreyImage& image);
// An image extracted into a processed FIR; a size the extractor refuses is named as such.
Fir ExtractImage(const Instance& instance, const GreyImage& image);
// The images of a raw FIR, finger by finger.
std::vector<std::vector<GreyImage>> RawFirImages(const Instance& instance, const Fir& raw);

// The FIR's bytes (format word, header, encrypted data block), as written to .fir files.
std::vector<std::uint8_t> FirBytes(const Instance& instance, const Fir& fir);
// Reads a .fir file: the bytes above, or a text FIR. Lengths are checked before the
// library sees the bytes; a damaged file gives a ToolError.
Fir ReadFirFile(const Instance& instance, const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// A processed FIR from an image file (extracted now), an ISO/IEC 19794-2 or ANSI INCITS
// 378 minutiae record (a file that begins with "FMR"; imported by the library), or a FIR
// file, told apart by the file's first bytes. Errors name the file.
Fir LoadPrint(const Instance& instance, const std::filesystem::path& path);

// Score of a against b (0 when no template pair gives one).
std::uint32_t CompareScore(const Instance& instance, const Fir& a, const Fir& b);
// Verification of captured against stored at the instance's current security level.
std::uint32_t VerifyResult(const Instance& instance, const Fir& captured, const Fir& stored);

}  // namespace vexa::tool
