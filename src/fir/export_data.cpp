#include "fir/export_data.h"

#include <cstring>
#include <memory>
#include <vector>

#include "fir/fir_engine.h"
#include "fir/rvx_template.h"
#include "vexa/result.h"

namespace vexa::fir {
namespace {

// The bytes of a converted template that go into its 400-byte slot, or none.
bool SlotBytes(std::uint32_t type, const std::vector<std::uint8_t>& converted, std::size_t* offset, std::size_t* size) {
  *offset = 0;
  if (converted.size() <= VEXA_EXPORT_SLOT_TEMPLATE_BYTES) {
    *size = converted.size();
    return true;
  }
  // A type-7 template's slot holds its cipher text without the 4-byte lead.
  if (type == VEXA_RVX_AES_404 && converted.size() == kRvxAes404Size) {
    *offset = kRvxAes404Lead;
    *size = VEXA_EXPORT_SLOT_TEMPLATE_BYTES;
    return true;
  }
  // A longer template of the library's own form is a finalised template followed by
  // bytes it does not use: its first 400 bytes hold all of it.
  if (type == VEXA_RVX_NATIVE) {
    *size = VEXA_EXPORT_SLOT_TEMPLATE_BYTES;
    return true;
  }
  return false;
}

}  // namespace

std::uint32_t VexaBSPToRvx(const InputFIR* input, ExportData* out, std::uint32_t type) {
  if (input == nullptr || out == nullptr) return VEXA_ERROR_NULL_ARGUMENT;
  *out = ExportData{};
  // The fresh value above drops any pointers `out` held, so an earlier result must go through
  // FreeExportData first.
  out->Length = sizeof(ExportData);
  ResolvedFIR resolved;
  const std::uint32_t code = resolved.Resolve(input);
  if (code != VEXA_OK) return code;
  const FIRRecord& record = resolved.record();
  if ((record.header.DataType & VEXA_FIR_DATA_PROCESSED) == 0) return VEXA_ERROR_FIR_NOT_PROCESSED;
  if (!record.Consistent()) return VEXA_ERROR_FAILED;

  const std::size_t fingers = record.fingerCount;
  const std::size_t samples = record.samplesPerFinger;
  // Built under owners first, so that nothing leaks if an allocation fails half-way.
  auto slotArray = std::make_unique<ExportFingerSlots[]>(fingers);
  auto listArray = std::make_unique<ExportFingerTemplates[]>(fingers);
  std::vector<std::unique_ptr<ExportTemplateSlot[]>> slotBlocks(fingers);
  std::vector<std::unique_ptr<ExportTemplate[]>> lists(fingers);
  std::vector<std::unique_ptr<std::uint8_t[]>> buffers;
  // Room for all buffers is reserved up front, so push_back in the loop does not reallocate.
  buffers.reserve(fingers * samples);

  std::uint32_t result = VEXA_OK;
  // Fetched once, so all templates of one export are converted under the same keys.
  const RvxKeys keys = CurrentRvxKeys();
  std::vector<std::uint8_t> converted;
  for (std::size_t f = 0; f < fingers; ++f) {
    const std::uint8_t fingerId = record.fingers[f].fingerId;
    slotBlocks[f] = std::make_unique<ExportTemplateSlot[]>(samples);  // zeroed
    lists[f] = std::make_unique<ExportTemplate[]>(samples);
    for (std::size_t s = 0; s < samples; ++s) {
      const TemplateBytes& t = record.Template(f, s);
      if (t.size() > kMaxRvxTemplateLength ||
          ConvertRvxTemplate(VEXA_RVX_NATIVE, t.data(), static_cast<std::uint32_t>(t.size()), type, &converted,
                             fingerId, keys) != kRvxConverted) {
        // One failure does not stop the export: this sample's slot and list entry stay zeroed and
        // the others are still converted. The caller therefore gets a filled `out` along with the
        // error and has to free it.
        result = VEXA_ERROR_FAILED;
        continue;
      }
      // `converted` is reused for the next sample, so its bytes need a copy of their own. An empty
      // result still gets one byte of storage, with a recorded size of 0.
      auto bytes = std::make_unique<std::uint8_t[]>(converted.size() ? converted.size() : 1);
      std::memcpy(bytes.get(), converted.data(), converted.size());
      lists[f][s] = {static_cast<std::uint32_t>(converted.size()), bytes.get()};
      buffers.push_back(std::move(bytes));
      std::size_t slotOffset = 0, slotSize = 0;
      if (SlotBytes(type, converted, &slotOffset, &slotSize)) {
        // Set only for a filled slot, so a Length of 0 marks one without a template. Bytes after a
        // shorter template stay zero.
        slotBlocks[f][s].Length = VEXA_EXPORT_SLOT_LENGTH;
        std::memcpy(slotBlocks[f][s].Template, converted.data() + slotOffset, slotSize);
      }
    }
    slotArray[f] = {sizeof(ExportFingerSlots), fingerId, {0, 0, 0}, nullptr};
    listArray[f] = {sizeof(ExportFingerTemplates), fingerId, {0, 0, 0}, nullptr};
  }

  // Hand everything over to the record.
  for (std::size_t f = 0; f < fingers; ++f) {
    // Nothing from here on allocates, so ownership cannot be lost half-way through the handover.
    slotArray[f].Slots = slotBlocks[f].release();
    listArray[f].Templates = lists[f].release();
  }
  // The lists already hold these pointers; without the release, the buffers would be deleted on
  // return.
  for (auto& b : buffers) b.release();
  out->TemplateType = static_cast<std::uint8_t>(type);
  out->FingerCount = record.fingerCount;
  out->Reserved1 = record.reserved1;
  out->SamplesPerFinger = record.samplesPerFinger;
  out->Slots = slotArray.release();
  out->Lists = listArray.release();
  return result;
}

std::uint32_t FreeExportData(ExportData* data) {
  if (data == nullptr) return VEXA_OK;
  // Relies on the counts stored at export, so they must not be altered before this call.
  for (std::size_t f = 0; f < data->FingerCount; ++f) {
    if (data->Slots != nullptr) delete[] data->Slots[f].Slots;
    if (data->Lists != nullptr && data->Lists[f].Templates != nullptr) {
      // Samples that failed to convert have a null Data, which delete[] accepts.
      for (std::size_t s = 0; s < data->SamplesPerFinger; ++s) delete[] data->Lists[f].Templates[s].Data;
      delete[] data->Lists[f].Templates;
    }
  }
  delete[] data->Slots;
  delete[] data->Lists;
  // Clearing the pointers and counts makes a second call on the same record harmless.
  std::memset(data, 0, sizeof *data);
  return VEXA_OK;
}

}  // namespace vexa::fir
