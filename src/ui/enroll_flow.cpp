#include "ui/enroll_flow.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "fir/fir_engine.h"
#include "fir/fir_record.h"
#include "platform/last_error.h"
#include "platform/module_state.h"
#include "platform/ui/application_window.h"
#include "platform/ui/message.h"
#include "ui/capture_records.h"
#include "ui/enroll_wizard.h"
#include "ui/flow_settings.h"
#include "ui/sensor_calls.h"
#include "ui/skin_helpers.h"
#include "vexa/result.h"

namespace vexa::ui {

using platform::SetLastErrorAndReturn;

namespace {

// A template FIR's data type on the plain and the LP path; an audit FIR holds raw images.
constexpr std::uint16_t kTemplateDataType = VEXA_FIR_DATA_PROCESSED;
constexpr std::uint16_t kTemplateDataTypeLP = VEXA_FIR_DATA_PROCESSED_LP;
constexpr std::uint16_t kAuditDataType = VEXA_FIR_DATA_RAW;
// Length of a pre-filled sample the stored FIR lacks: one zero byte.
constexpr std::uint32_t kMissingSampleLength = 1;

void SetParams(EnrollWizardParams& params, FlowHost& host, ISensor* sensor, const WindowOption& window,
               std::int32_t timeout, std::uint32_t lp_flag) {
  const FlowSettings settings = host.Settings();
  params.host = &host;
  params.sensor = sensor;
  params.device_id = host.OpenedDeviceId();
  params.width = host.ReaderInfo().ImageWidth;
  params.height = host.ReaderInfo().ImageHeight;
  params.template_size = kEnrollTemplateSize;
  params.extractor = host.Extractor();
  params.matcher = host.Matcher();
  params.quality_threshold = settings.enroll_image_quality;
  params.max_fingers = settings.max_fingers_for_enroll;
  params.parent_window = (window.Style & VEXA_STYLE_AT_PARENT) ? window.ParentWindow : 0;
  params.capture_callback = &window.CaptureCallback;
  params.event_callback = &window.EventCallback;
  params.finger_options = window.Options;
  if (window.Caption) params.caption = window.Caption;
  if (window.CancelPrompt) params.cancel_prompt = window.CancelPrompt;
  params.topmost = (window.Style & VEXA_STYLE_NOT_TOPMOST) ? 0 : 1;
  params.skip_welcome = window.Style & VEXA_STYLE_SKIP_WELCOME;
  params.timeout = CaptureTimeout(timeout, settings);
  params.lp_flag = lp_flag;
  params.match_level = settings.enroll_security_level;
  params.min_fingers = settings.min_fingers_for_enroll;
}

// Whether a stored FIR fits the wizard's table: 0, or the code that refuses it.
std::uint32_t CheckFitsTable(const fir::FIRRecord& stored) {
  // Consistency comes first, because the checks below and PreFill trust the record's counts.
  if (!stored.Consistent()) return VEXA_ERROR_FIR_CHECKSUM;
  if (stored.fingerCount > kEnrollSlotCount) return VEXA_ERROR_TOO_MANY_FINGERS;
  // The sample count matters only when there are fingers; a record with none passes whatever it
  // says.
  if (stored.fingerCount != 0 && stored.samplesPerFinger > kEnrollSamplesPerFinger)
    return VEXA_ERROR_SAMPLE_COUNT_DIFFERS;
  // A template of exactly 1024 bytes still fits, since only a longer one is refused.
  for (const fir::TemplateBytes& entry : stored.templates)
    if (entry.size() > kEnrollTemplateSize) return VEXA_ERROR_TEMPLATE_LENGTH;
  return VEXA_OK;
}

// Marks a slot for each stored finger, with the stored templates and blank images.
void PreFill(EnrollFingerTable& table, const fir::FIRRecord& stored, std::size_t image_bytes) {
  // Needs a record that passed CheckFitsTable: the finger count indexes the table and the
  // templates are copied into fixed-size buffers, neither checked again here. The qualities are
  // not set, so they stay 0 and OrderScansByQuality leaves these fingers alone.
  for (std::size_t i = 0; i < stored.fingerCount; ++i) {
    EnrollFingerRecord& slot = table[i];
    slot.in_use = 1;
    slot.removed = 0;
    slot.finger_id = stored.fingers[i].fingerId;
    for (std::size_t j = 0; j < kEnrollSamplesPerFinger; ++j) {
      slot.images[j].assign(image_bytes, 0);
      // Zeroed to full size first, so the bytes after a shorter template are 0.
      slot.templates[j].assign(kEnrollTemplateSize, 0);
      if (j < stored.samplesPerFinger) {
        const fir::TemplateBytes& entry = stored.Template(i, j);
        std::copy(entry.begin(), entry.end(), slot.templates[j].begin());
        slot.template_lengths[j] = static_cast<std::uint32_t>(entry.size());
      } else {
        slot.template_lengths[j] = kMissingSampleLength;
      }
    }
  }
}

// The code of a wizard that did not finish with IDOK.
std::uint32_t CodeOfClosedWizard(std::intptr_t result, std::uint32_t last_command) {
  if (result < 0) return VEXA_ERROR_FAILED;  // its window could not be made
  switch (last_command) {
    case kEnrollCancel: return VEXA_CANCELLED;
    case kEnrollReaderFailure: return VEXA_ERROR_DEVICE_LOST;
    default: return VEXA_ERROR_FAILED;
  }
}

// Which bytes of a slot's sample go into a FIR: the raw image or the template.
enum class SampleKind { kImage, kTemplate };

// A FIR of the enrolled slots, their samples in order, the finger entries dense.
std::unique_ptr<fir::FIRRecord> BuildFIR(FlowHost& host, std::uint16_t data_type, std::uint16_t purpose,
                                         std::uint16_t quality, const EnrollFingerTable& table,
                                         std::uint8_t finger_count, SampleKind kind, std::size_t image_bytes) {
  std::unique_ptr<fir::FIRRecord> record =
      host.NewRecord(data_type, purpose, quality, finger_count, 0, static_cast<std::uint8_t>(kEnrollSamplesPerFinger));
  record->fingers.resize(finger_count);
  record->templates.resize(std::size_t{finger_count} * kEnrollSamplesPerFinger);
  std::uint32_t offset = 0;
  std::size_t k = 0;
  for (const EnrollFingerRecord& slot : table) {
    if (!slot.IsEnrolled() || k == finger_count) continue;
    record->fingers[k] = {slot.finger_id, offset};
    for (std::size_t j = 0; j < kEnrollSamplesPerFinger; ++j) {
      const std::vector<std::uint8_t>& buffer = kind == SampleKind::kImage ? slot.images[j] : slot.templates[j];
      if (buffer.empty()) continue;
      const std::size_t wanted = kind == SampleKind::kImage ? image_bytes : slot.template_lengths[j];
      const std::size_t length = std::min(wanted, buffer.size());
      record->Template(k, j).assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
      offset += 4 + static_cast<std::uint32_t>(length);
    }
    ++k;
  }
  fir::UpdateFIRDataLength(*record, offset);
  return record;
}

}  // namespace

namespace {

// The skinned wizard dialog behind the flow's view of it.
class DialogWizard final : public EnrollWizard {
 public:
  DialogWizard() : dialog_(std::make_shared<CNewEnrollDlg>()) {}

  EnrollWizardParams& Params() override { return dialog_->params; }
  EnrollFingerTable& Fingers() override { return dialog_->finger_table; }
  std::intptr_t DoModal() override { return dialog_->Run(); }
  std::uint32_t LastCommand() const override { return dialog_->last_command(); }
  std::uint32_t LastQuality() const override { return dialog_->last_quality(); }

 private:
  std::shared_ptr<CNewEnrollDlg> dialog_;  // windows are shared objects
};

}  // namespace

std::unique_ptr<EnrollWizard> MakeEnrollWizard() { return std::make_unique<DialogWizard>(); }

std::uint32_t Enroll(FlowHost& host, const EnrollRequest& request, const EnrollWizardFactory& make_wizard) {
  // The wizard's windows use the loaded skin, or the library's own resources.
  const platform::ModuleStateScope resources = UseSkinResources();
  return SetLastErrorAndReturn(EnrollCore(host, request, make_wizard));
}

std::uint32_t EnrollCore(FlowHost& host, const EnrollRequest& request, const EnrollWizardFactory& make_wizard) {
  if (!request.new_fir) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  *request.new_fir = nullptr;
  if (request.audit) *request.audit = nullptr;
  // A payload's bytes are read only when the FIR is made: refuse a missing buffer before
  // the user goes through the wizard.
  if (request.payload && request.payload->Length != 0 && !request.payload->Data)
    return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);

  ISensor* const sensor = host.Sensor();
  if (!sensor) return SetLastErrorAndReturn(VEXA_ERROR_DEVICE_NOT_OPEN);
  if (const std::uint32_t code = host.CreateExtractorAndMatcher()) return SetLastErrorAndReturn(code);

  WindowOption window = CopyWindowOption(request.window);
  if (!request.window) window.Length = sizeof(WindowOption);

  std::unique_ptr<EnrollWizard> wizard = make_wizard ? make_wizard() : nullptr;
  if (!wizard) return SetLastErrorAndReturn(VEXA_ERROR_FAILED);
  EnrollWizardParams& params = wizard->Params();
  SetParams(params, host, sensor, window, request.timeout, request.lp_flag);
  const std::size_t image_bytes = std::size_t{params.width} * params.height;

  // The payload to bind: the caller's, else a stored FIR's own.
  std::vector<std::uint8_t> payload;
  bool binds_payload = false;
  if (request.payload) {
    payload.assign(request.payload->Data, request.payload->Data + request.payload->Length);
    binds_payload = true;
  }
  if (request.stored) {
    fir::FIRRecord stored;
    if (const std::uint32_t code = fir::InputFIRToRecord(request.stored, stored)) return SetLastErrorAndReturn(code);
    if (const std::uint32_t code = CheckFitsTable(stored)) return SetLastErrorAndReturn(code);
    PreFill(wizard->Fingers(), stored, image_bytes);
    if (stored.fingerCount >= 1 && !request.payload && !stored.payload.empty()) {
      payload = std::move(stored.payload);
      binds_payload = true;
    }
  }

  // The parent (the library's window or the application's own) for the wizard's length.
  const platform::ui::WindowHandle parent(params.parent_window);
  params.parent_window = parent.window();
  const std::intptr_t result = wizard->DoModal();
  const std::uint32_t last_command = wizard->LastCommand();
  if (result != platform::ui::kIdOk) return SetLastErrorAndReturn(CodeOfClosedWizard(result, last_command));

  EnrollFingerTable& table = wizard->Fingers();
  for (EnrollFingerRecord& slot : table)
    if (slot.IsEnrolled()) OrderScansByQuality(slot, params.width, params.height);
  const std::uint32_t finger_count = CountEnrolledFingers(table);
  const bool back_from_first_page = last_command == kEnrollBackFromFirstPage;
  if (finger_count < 1) return SetLastErrorAndReturn(back_from_first_page ? VEXA_ENROLL_BACK : VEXA_ERROR_FAILED);

  const auto quality = static_cast<std::uint16_t>(wizard->LastQuality());
  const auto count = static_cast<std::uint8_t>(finger_count);
  std::unique_ptr<fir::FIRRecord> audit;
  if (request.audit)
    audit = BuildFIR(host, kAuditDataType, VEXA_PURPOSE_AUDIT, quality, table, count, SampleKind::kImage, image_bytes);
  std::unique_ptr<fir::FIRRecord> made =
      BuildFIR(host, request.lp_flag ? kTemplateDataTypeLP : kTemplateDataType, VEXA_PURPOSE_ENROLL, quality, table,
               count, SampleKind::kTemplate, image_bytes);
  if (binds_payload) {
    made->payload = std::move(payload);
    fir::UpdateFIRDataLength(*made, made->templateBytes);
  }

  // Handed out together, once both are whole.
  *request.new_fir = fir::ToHandle(made.release());
  if (request.audit) *request.audit = fir::ToHandle(audit.release());
  return SetLastErrorAndReturn(back_from_first_page ? VEXA_ENROLL_BACK : VEXA_OK);
}

}  // namespace vexa::ui
