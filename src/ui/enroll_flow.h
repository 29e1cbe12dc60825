// The enrolment flow behind VexaAPI_Enroll and VexaAPI_LP_Enroll (and the enrolment
// purposes of VexaAPI_Capture): it checks the open reader and the algorithm objects,
// hands the instance's settings and the caller's window option to the enrolment wizard,
// pre-fills the wizard from a stored template FIR, shows it modally on the calling
// thread, orders each newly scanned finger's scans, and turns the wizard's finger table
// into a new template FIR (purpose 3) and, when asked, an audit FIR of the raw scans
// (purpose 6). Each call sets its result as the thread's last error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "ui/enroll_records.h"
#include "ui/flow_host.h"
#include "vexa/capture.h"
#include "vexa/fir.h"

namespace vexa::ui {

// The enrolment wizard as the flow sees it: the parameters and slots it sets before
// showing the wizard, and what it reads once the wizard closed.
class EnrollWizard {
 public:
  virtual ~EnrollWizard() = default;

  virtual EnrollWizardParams& Params() = 0;
  virtual EnrollFingerTable& Fingers() = 0;
  // Shows the wizard modally on the calling thread: kIdOk, kIdCancel, or a negative
  // value when its window could not be made.
  virtual std::intptr_t DoModal() = 0;
  // The command the wizard requested last (EnrollCommand).
  virtual std::uint32_t LastCommand() const = 0;
  // The quality of the most recent accepted scan of any finger; 0 when none was accepted.
  virtual std::uint32_t LastQuality() const = 0;
};

// Makes the wizard a flow shows (null when it cannot be made).
using EnrollWizardFactory = std::function<std::unique_ptr<EnrollWizard>()>;

// The library's own wizard (the skinned dialog).
std::unique_ptr<EnrollWizard> MakeEnrollWizard();

// The arguments of one enrolment.
struct EnrollRequest {
  const InputFIR* stored = nullptr;     // pre-fill the wizard from it, or null
  FIRHandle* new_fir = nullptr;         // receives the template FIR
  const FIRPayload* payload = nullptr;  // bound into the template, or null (then a stored FIR's)
  std::int32_t timeout = VEXA_CAPTURE_TIMEOUT_DEFAULT;
  FIRHandle* audit = nullptr;  // receives the audit FIR of the raw scans, or null
  const WindowOption* window = nullptr;
  std::uint32_t lp_flag = 0;
};

// Selects the library's resources for the wizard's windows and runs EnrollCore.
std::uint32_t Enroll(FlowHost& host, const EnrollRequest& request,
                     const EnrollWizardFactory& make_wizard = MakeEnrollWizard);

// The flow itself. Codes: VEXA_ERROR_NULL_ARGUMENT no new-FIR output or a payload with
// bytes but no data; VEXA_ERROR_DEVICE_NOT_OPEN no open reader; VEXA_ERROR_ENGINE_CREATION
// no extractor or matcher; the code of resolving the stored FIR;
// VEXA_ERROR_TOO_MANY_FINGERS, VEXA_ERROR_SAMPLE_COUNT_DIFFERS, VEXA_ERROR_TEMPLATE_LENGTH
// a stored FIR beyond the wizard's table (more than 10 fingers, more than 2 samples per
// finger, a template over 1024 bytes); VEXA_CANCELLED cancelled; VEXA_ERROR_DEVICE_LOST
// the reader failed; VEXA_ERROR_FAILED a scan could not start, the wizard could not be
// shown, or it finished without a finger; VEXA_ENROLL_BACK the embedded wizard was left
// with Back from its first page (with the FIRs when fingers were enrolled).
std::uint32_t EnrollCore(FlowHost& host, const EnrollRequest& request, const EnrollWizardFactory& make_wizard);

}  // namespace vexa::ui
