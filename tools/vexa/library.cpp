/*
 * Wraps the C interface of the fingerprint library in C++ types that own its handles and turn its
 * error codes into exceptions. An Instance opens the library and is passed to the functions that
 * work with it. A Fir holds either a handle or text, and FirInput presents both to the library in
 * one structure. LoadPrint joins the paths: it tells a minutiae record, an image or a FIR file by
 * its bytes and returns a Fir. Entry points that a library build may lack are looked up with
 * RequireExports before they are called.
 */
#include "library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cli.h"
#include "weak_exports.h"

namespace vexa::tool {
namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutLe16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Characters of the text form of a FIR (and line breaks, which its reader skips).
bool IsTextFirChar(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '/' ||
         c == '=' || c == '\r' || c == '\n';
}

struct CodeName {
  VexaResult code;
  const char* text;
};
constexpr CodeName kCodeNames[] = {
    {VEXA_ERROR_INVALID_HANDLE, "invalid instance handle"},
    {VEXA_ERROR_NULL_ARGUMENT, "a required argument is missing"},
    {VEXA_ERROR_UNSUPPORTED, "unsupported option or mode"},
    {VEXA_ERROR_FAILED, "the operation failed"},
    {VEXA_ERROR_FIR_NOT_RAW, "the FIR does not hold raw images"},
    {VEXA_ERROR_EXTRACTION, "no fingerprint features could be extracted"},
    {VEXA_ERROR_TEMPLATE_LENGTH, "the record holds no whole template"},
    {VEXA_ERROR_TEMPLATE_CONVERSION, "the template could not be converted"},
    {VEXA_ERROR_TEMPLATE_UNUSABLE, "a template is unusable (too few minutiae)"},
    {VEXA_ERROR_FIR_NOT_PROCESSED, "the FIR does not hold processed templates"},
    {VEXA_ERROR_FIR_CHECKSUM, "the FIR is damaged (checksum mismatch)"},
    {VEXA_ERROR_FIR_ENCRYPTED_LENGTH, "the FIR is damaged (bad data length)"},
    {VEXA_ERROR_FIR_FORMAT, "unsupported FIR format"},
    {VEXA_ERROR_FIR_HEADER_VERSION, "unsupported FIR header version"},
    {VEXA_ERROR_DEVICE_OPEN, "the reader failed to open"},
    {VEXA_ERROR_DEVICE_NO_DRIVER, "no driver for the reader"},
    {VEXA_ERROR_DEVICE_NOT_OPEN, "no reader is open"},
    {VEXA_ERROR_DEVICE_LOST, "the reader failed during capture"},
    {VEXA_CANCELLED, "cancelled"},
    {VEXA_TIMEOUT, "the capture timed out"},
};

}  // namespace

// Looks the name up at run time among the libraries loaded into the process, so a function missing
// from this build is found before it is called.
bool HasExport(const std::string& name) { return ::dlsym(RTLD_DEFAULT, name.c_str()) != nullptr; }

void RequireExports(const std::vector<std::string>& names, const std::string& what) {
  for (const auto& name : names) {
    if (!HasExport(name)) throw UnavailableError(what + " needs " + name + ", which this build of libvexabsp lacks");
  }
}

std::string CodeText(VexaResult code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(code));
  for (const auto& entry : kCodeNames) {
    if (entry.code == code) return std::string("code ") + hex + " (" + entry.text + ")";
  }
  return std::string("code ") + hex;
}

void Check(VexaResult code, const std::string& what) {
  if (code != VEXA_OK) throw ToolError(what + " failed: " + CodeText(code));
}

std::string VersionText() {
  RequireExports({"VexaAPI_GetVersion"}, "vexa --version");
  const Instance instance;
  VersionInfo version{};
  Check(VexaAPI_GetVersion(instance.get(), &version), "VexaAPI_GetVersion");
  return "vexa, the command-line tool of libvexabsp; library " + std::to_string(version.Major) + "." +
         std::to_string(version.Minor);
}

// If VexaAPI_Init fails, Check throws out of the constructor; the destructor then does not run, so
// VexaAPI_Terminate is called only for a handle from a successful start.
Instance::Instance() { Check(VexaAPI_Init(&handle_), "VexaAPI_Init"); }
Instance::~Instance() { VexaAPI_Terminate(handle_); }

InitInfo0 Instance::Settings() const {
  InitInfo0 info{};
  info.StructureType = VEXA_INIT_INFO_0;
  Check(VexaAPI_GetInitInfo(handle_, VEXA_INIT_INFO_0, &info), "VexaAPI_GetInitInfo");
  return info;
}

void Instance::SetSecurityLevel(std::uint32_t level) {
  // The settings are read first and written back with one field changed, so the others keep their
  // values.
  InitInfo0 info = Settings();
  info.SecurityLevel = level;
  Check(VexaAPI_SetInitInfo(handle_, VEXA_INIT_INFO_0, &info), "VexaAPI_SetInitInfo");
}

// A Fir made here gets no handle, and FirInput takes that as the sign to pass the text.
Fir Fir::FromText(std::string text) {
  Fir fir;
  fir.text_ = std::move(text);
  return fir;
}

Fir::~Fir() {
  if (handle_ != nullptr) VexaAPI_FreeFIRHandle(nullptr, handle_);  // a handle implies the FIR exports
}

// The source gives up its handle, or both destructors would free it.
Fir::Fir(Fir&& other) noexcept : handle_(other.handle_), text_(std::move(other.text_)) { other.handle_ = nullptr; }

Fir& Fir::operator=(Fir&& other) noexcept {
  // Without this test a self-assignment would free the handle and lose the FIR.
  if (this != &other) {
    if (handle_ != nullptr) VexaAPI_FreeFIRHandle(nullptr, handle_);
    handle_ = other.handle_;
    text_ = std::move(other.text_);
    other.handle_ = nullptr;
  }
  return *this;
}

// input_ points at members of this same object, and through text_fir_ at the text inside the Fir.
// Both objects must therefore stay alive and in place while the library reads it. The const_cast
// only fits the pointer type of the structure.
FirInput::FirInput(const Fir& fir) : handle_(fir.handle()) {
  if (handle_ != nullptr) {
    input_.Form = VEXA_FIR_FORM_HANDLE;
    input_.FIR.Handle = &handle_;
  } else {
    text_fir_.IsWideChar = VEXA_TEXT_ANSI;
    text_fir_.Text.Ansi = const_cast<char*>(fir.text().c_str());
    input_.Form = VEXA_FIR_FORM_TEXT;
    input_.FIR.Text = &text_fir_;
  }
}

Fir ImagesToRawFir(const Instance& instance, const std::vector<std::vector<const GreyImage*>>& fingers,
                   const std::vector<std::uint8_t>& finger_ids) {
  RequireExports({"VexaAPI_ImageToVexaBSP"}, "image import");
  if (fingers.empty() || fingers.size() != finger_ids.size() || fingers.size() > 10)
    throw ToolError("between 1 and 10 fingers are needed");
  // The first image sets the size for the rest, since the export structure has one width and
  // height for the whole FIR. at(0) throws std::out_of_range if the first finger has no sample.
  const GreyImage& first = *fingers[0].at(0);
  if (first.width > 0xFFFF || first.height > 0xFFFF || first.width < 4 || first.height < 4) {
    const std::string refusal = SizeRefusal(first);
    throw ToolError(refusal.empty() ? std::string("image size out of range") : refusal);
  }
  std::vector<std::vector<ExportImage>> images(fingers.size());
  std::vector<ExportAuditFinger> entries(fingers.size());
  for (size_t f = 0; f < fingers.size(); ++f) {
    if (fingers[f].size() != fingers[0].size()) throw ToolError("every finger needs the same number of samples");
    for (const GreyImage* image : fingers[f]) {
      if (image->width != first.width || image->height != first.height)
        throw ToolError("images of one FIR must have one size");
      // No pixels are copied: the entry points into the caller's images, which must live until the
      // library call returns.
      images[f].push_back({sizeof(ExportImage), const_cast<std::uint8_t*>(image->pixels.data())});
    }
    // data() is taken only when the samples of this finger are complete, as push_back may move
    // them. The outer vectors have their full size from the start, so the pointers stay valid.
    entries[f] = ExportAuditFinger{sizeof(ExportAuditFinger), finger_ids[f], {0, 0, 0}, images[f].data()};
  }
  ExportAuditData data{};
  data.Length = sizeof(ExportAuditData);
  data.FingerCount = static_cast<std::uint8_t>(fingers.size());
  data.SamplesPerFinger = static_cast<std::uint8_t>(fingers[0].size());
  data.ImageWidth = static_cast<std::uint32_t>(first.width);
  data.ImageHeight = static_cast<std::uint32_t>(first.height);
  data.Fingers = entries.data();
  FIRHandle handle = nullptr;
  Check(VexaAPI_ImageToVexaBSP(instance.get(), &data, &handle), "VexaAPI_ImageToVexaBSP");
  return Fir(handle);
}

Fir ImageToRawFir(const Instance& instance, const GreyImage& image, std::uint8_t finger_id) {
  return ImagesToRawFir(instance, {{&image}}, {finger_id});
}

Fir Process(const Instance& instance, const Fir& raw) {
  RequireExports({"VexaAPI_Process"}, "processing");
  FIRHandle handle = nullptr;
  Check(VexaAPI_Process(instance.get(), raw.input(), &handle), "VexaAPI_Process");
  return Fir(handle);
}

std::string SizeRefusal(const GreyImage& image) {
  const auto fits = [](std::int32_t side) { return side >= kExtractMinSide && side <= kExtractMaxSide; };
  if (fits(image.width) && fits(image.height)) return {};
  return std::to_string(image.width) + " x " + std::to_string(image.height) + ": the extractor takes sides " +
         std::to_string(kExtractMinSide) + ".." + std::to_string(kExtractMaxSide);
}

// The extractor's size limits serve only to explain a failure after the library has been asked;
// they do not stop an image from being tried.
Fir ExtractImage(const Instance& instance, const GreyImage& image) {
  const Fir raw = ImageToRawFir(instance, image);
  try {
    return Process(instance, raw);
  } catch (const ToolError&) {
    // The library answers 9 for a size it cannot take as for a print without features:
    // say which it was.
    if (const std::string refusal = SizeRefusal(image); !refusal.empty()) throw ToolError(refusal);
    throw;
  }
}

std::vector<std::vector<GreyImage>> RawFirImages(const Instance& instance, const Fir& raw) {
  RequireExports({"VexaAPI_VexaBSPToImage", "VexaAPI_FreeExportAuditData"}, "image export");
  ExportAuditData data{};
  Check(VexaAPI_VexaBSPToImage(instance.get(), raw.input(), &data), "VexaAPI_VexaBSPToImage");
  std::vector<std::vector<GreyImage>> fingers(data.FingerCount);
  const auto w = static_cast<std::int32_t>(data.ImageWidth), h = static_cast<std::int32_t>(data.ImageHeight);
  for (size_t f = 0; f < fingers.size(); ++f) {
    for (size_t s = 0; s < data.SamplesPerFinger; ++s) {
      GreyImage image(w, h);
      // Copies width * height bytes at one byte a pixel, so the result does not depend on the
      // library's buffers, which are freed below.
      std::memcpy(image.pixels.data(), data.Fingers[f].Images[s].Data, image.pixels.size());
      fingers[f].push_back(std::move(image));
    }
  }
  VexaAPI_FreeExportAuditData(instance.get(), &data);
  return fingers;
}

std::vector<std::uint8_t> FirBytes(const Instance& instance, const Fir& fir) {
  RequireExports({"VexaAPI_GetFIRFromHandle", "VexaAPI_FreeFIR"}, "writing FIRs");
  StandardFIR out{};
  Check(VexaAPI_GetFIRFromHandle(instance.get(), fir.handle(), &out), "VexaAPI_GetFIRFromHandle");
  std::vector<std::uint8_t> bytes;
  // The fields are written one by one in little-endian order, so neither struct padding nor the
  // byte order of the machine shows in the result. They take 4 + 4 + 4 + 2 + 2 + 2 + 2 + 4 = 24
  // bytes before the data, with the data length at offset 8, where ReadFirFile looks for it.
  PutLe32(bytes, out.Format);
  PutLe32(bytes, out.Header.HeaderLength);
  PutLe32(bytes, out.Header.DataLength);
  PutLe16(bytes, out.Header.Version);
  PutLe16(bytes, out.Header.DataType);
  PutLe16(bytes, out.Header.Purpose);
  PutLe16(bytes, out.Header.Quality);
  PutLe32(bytes, out.Header.Reserved);
  bytes.insert(bytes.end(), out.Data, out.Data + out.Header.DataLength);
  VexaAPI_FreeFIR(instance.get(), &out);
  return bytes;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  try {
    return ReadFileBytes(path);
  } catch (const ImageError& error) {
    throw ToolError(error.what());
  }
}

bool IsStandardRecord(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 4 && bytes[0] == 'F' && bytes[1] == 'M' && bytes[2] == 'R' && bytes[3] == 0;
}

// ISO/IEC 19794-2 and ANSI INCITS 378 records share their first eight bytes ("FMR\0",
// the version); the record length that follows is 4 bytes in ISO records and 2 bytes
// (or 0 and then 4 bytes) in ANSI ones, so the length that equals the file's size tells
// the standard.
RvxTemplateType RecordType(const std::vector<std::uint8_t>& bytes) {
  auto be = [&](size_t at, size_t count) {
    std::uint64_t v = 0;
    // Reads big-endian and stops at the end of the data, so a short record gives a smaller value
    // and no read past the end.
    for (size_t i = 0; i < count && at + i < bytes.size(); ++i) v = v << 8 | bytes[at + i];
    return v;
  };
  // In a record of 300 bytes ISO has 00 00 01 2C at offset 8, while ANSI has 01 2C there. Read as
  // 4 bytes, the ANSI field is at least 19660800 and cannot be taken for 300.
  if (bytes.size() >= 12 && be(8, 4) == bytes.size()) return VEXA_RVX_ISO;
  if (bytes.size() >= 10 && (be(8, 2) == bytes.size() || (be(8, 2) == 0 && be(10, 4) == bytes.size())))
    return VEXA_RVX_ANSI;
  throw ToolError("a minutiae record (\"FMR\") whose length is neither that of an ISO nor an ANSI record");
}

Fir ImportStandardRecord(const Instance& instance, const std::vector<std::uint8_t>& bytes) {
  RequireExports({"VexaAPI_RvxToVexaBSP"}, "reading minutiae records");
  const RvxTemplateType type = RecordType(bytes);
  FIRHandle handle = nullptr;
  Check(VexaAPI_RvxToVexaBSP(instance.get(), bytes.data(), static_cast<std::uint32_t>(bytes.size()), type,
                             VEXA_PURPOSE_VERIFY, &handle),
        type == VEXA_RVX_ISO ? "importing the ISO record" : "importing the ANSI record");
  return Fir(handle);
}

Fir ReadFirFile(const Instance& instance, const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes = ReadBytes(path);
  if (bytes.empty()) throw ToolError(path.string() + ": empty file");
  bool text = true;
  // One byte outside the text set makes the file binary. A text file is not checked further here.
  for (std::uint8_t c : bytes) text = text && IsTextFirChar(c);
  if (text) return Fir::FromText(std::string(bytes.begin(), bytes.end()));

  // Enough for the format word, which has to be read before the header length is known.
  if (bytes.size() < 24) throw ToolError(path.string() + ": not a FIR file (too short)");
  const std::uint32_t format = Le32(bytes.data());
  if (format < VEXA_FIR_FORMAT_STANDARD || format > VEXA_FIR_FORMAT_AES256)
    throw ToolError(path.string() + ": not a FIR file (format word " + std::to_string(format) + ")");
  const std::uint64_t header =
      format == VEXA_FIR_FORMAT_EXTENDED ? VEXA_EXTENDED_FIR_HEADER_LENGTH : VEXA_FIR_HEADER_LENGTH;
  if (bytes.size() < 4 + header) throw ToolError(path.string() + ": FIR header is truncated");
  const std::uint64_t data_length = Le32(bytes.data() + 8);
  // The import call gets a pointer and no length, so these checks are what ensures that the header
  // and data block lie inside bytes. The sum is in 64 bits, as data_length can be close to 2^32.
  if (bytes.size() < 4 + header + data_length) throw ToolError(path.string() + ": FIR data block is truncated");
  RequireExports({"VexaAPI_ImportBioAPIOpaqueToFIRHandle"}, "reading FIR files");
  FIRHandle handle = nullptr;
  const VexaResult code = VexaAPI_ImportBioAPIOpaqueToFIRHandle(instance.get(), bytes.data(), &handle, 0);
  // Thrown here and not through Check, so the text starts with the path and LoadPrint passes it on
  // as it is.
  if (code != VEXA_OK) throw ToolError(path.string() + ": FIR refused: " + CodeText(code));
  return Fir(handle);
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw ToolError("cannot write " + path.string());
}

Fir LoadPrint(const Instance& instance, const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  try {
    // The mark of a minutiae record is tested first, then the image signatures; what matches
    // neither goes to ReadFirFile, which reads the file again.
    if (IsStandardRecord(bytes)) return ImportStandardRecord(instance, bytes);
    if (!IsImageData(bytes)) return ReadFirFile(instance, path);
    GreyImage image;
    try {
      image = ReadImage(path);
    } catch (const ImageError& error) {
      // As a ToolError the message reaches the handler below, which puts the path in front.
      throw ToolError(error.what());
    }
    return ExtractImage(instance, image);
  } catch (const ToolError& error) {
    const std::string text = error.what();
    // rfind from position 0 tests whether the text begins with the path.
    if (text.rfind(path.string(), 0) == 0) throw;  // already names the file
    throw ToolError(path.string() + ": " + text);
  }
}

std::uint32_t CompareScore(const Instance& instance, const Fir& a, const Fir& b) {
  RequireExports({"VexaAPI_CompareTwoFIR"}, "comparison");
  std::uint32_t score = 0, pairs = 0;
  Check(VexaAPI_CompareTwoFIR(instance.get(), a.input(), b.input(), &score, &pairs, nullptr), "VexaAPI_CompareTwoFIR");
  return score;
}

std::uint32_t VerifyResult(const Instance& instance, const Fir& captured, const Fir& stored) {
  RequireExports({"VexaAPI_VerifyMatch"}, "verification");
  std::uint32_t result = 0;
  // A failed call throws, so the returned number is an answer of the matcher and not an error
  // code.
  Check(VexaAPI_VerifyMatch(instance.get(), captured.input(), stored.input(), &result, nullptr), "VexaAPI_VerifyMatch");
  return result;
}

}  // namespace vexa::tool
