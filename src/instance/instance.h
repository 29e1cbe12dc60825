// The service-provider instance behind a handle: composes the components that serve
// one caller and offers the operations the exports reach.
#pragma once

#include <cstdint>
#include <memory>

#include "fir/fir_engine.h"
#include "identify/index_search_db.h"
#include "identify/pellix_engine.h"
#include "instance/device_manager_loader.h"
#include "instance/instance_lock.h"
#include "instance/instance_settings.h"
#include "vexa/device.h"
#include "vexa/version.h"

namespace vexa::api {

struct Version {
  std::uint32_t major;
  std::uint32_t minor;
};

class CBSPInstance {
 public:
  static constexpr Version kVersion{VEXA_VERSION_MAJOR, VEXA_VERSION_MINOR};

  // Builds the components in order: device manager, FIR engine, IndexSearch database,
  // external-engine wrapper. Throws std::bad_alloc when one cannot be made; the members
  // already built are then destroyed in reverse order.
  CBSPInstance();
  ~CBSPInstance() = default;
  CBSPInstance(const CBSPInstance&) = delete;
  CBSPInstance& operator=(const CBSPInstance&) = delete;

  // Each operation sets its result as the thread's last error.
  std::uint32_t GetVersion(void* out) const;
  std::uint32_t GetInitInfo(std::uint8_t structure_type, void* record) const;
  std::uint32_t SetInitInfo(std::uint8_t structure_type, const void* record);
  // Settings exchanged with the block another process shares (instance_shared_settings.cpp).
  // GetInitInfoEx writes InitInfo0 into the block when it has that variable: 0, or 4
  // when the block can be neither created nor opened. SetInitInfoEx hands the block's
  // skin path, when it has one, to apply_skin (the process-wide skin lives above the
  // instance; null ignores the path), then applies the block's InitInfo0 values, all or
  // none, and returns 0; the code of applying them is left as the last error. Neither
  // sets its own result as the last error.
  using SkinPathSink = void (*)(const char16_t* path);
  std::uint32_t GetInitInfoEx();
  std::uint32_t SetInitInfoEx(SkinPathSink apply_skin);
  std::uint32_t OpenDevice(std::uint16_t id);
  std::uint32_t CloseDevice(std::uint16_t id);

  // Device operations (instance_device.cpp): the manager's operation of the same name.
  std::uint32_t EnumerateDevice(std::uint32_t* count, std::uint16_t** ids, DeviceRecord** records);
  std::uint32_t GetDeviceInfo(std::uint16_t id, std::uint8_t structure_type, DeviceInfo0* info);
  // On success the instance's copy of the reader's levels follows as well.
  std::uint32_t SetDeviceInfo(std::uint16_t id, std::uint8_t structure_type, const DeviceInfo0* info);
  std::uint32_t GetDeviceDriverVersionInfo(std::uint16_t id, std::uint8_t structure_type, DriverVersionInfo* info);
  // These two always return 0 and set the last error 0, whatever the manager answered.
  std::uint32_t WriteDataToDevice(std::uint32_t address, std::uint32_t value);
  std::uint32_t ReadDataFromDevice(std::uint32_t address, std::uint8_t* value);
  std::uint32_t DeviceIoControl(std::uint32_t code, void* in, std::uint32_t in_size, void* out, std::uint32_t out_size,
                                std::uint32_t* returned);
  std::uint32_t CheckFinger(std::uint32_t* present);

  // IndexSearch operations (instance_identify.cpp). The FIR-taking ones turn the FIR
  // into plain export data for the database (its conversion code is the last error and,
  // when not 0, the result), run the database operation and release the data again
  // (whose result, 0, is then the last error); the others forward to the database.
  std::uint32_t InitIndexSearchEngine();
  std::uint32_t TerminateIndexSearchEngine();
  std::uint32_t SetIndexSearchInitInfo(std::uint8_t structure_type, const IndexSearchInitInfo* info);
  std::uint32_t GetIndexSearchInitInfo(std::uint8_t structure_type, IndexSearchInitInfo* info);
  std::uint32_t AddFIRToIndexSearchDB(const InputFIR* fir, std::uint32_t user_id, IndexSearchSampleInfo* sample_info);
  std::uint32_t RemoveDataFromIndexSearchDB(const IndexSearchKey* key);
  std::uint32_t RemoveUserFromIndexSearchDB(std::uint32_t user_id);
  std::uint32_t IdentifyDataFromIndexSearchDB(const InputFIR* probe, std::uint32_t security_level,
                                              IndexSearchKey* result, const IndexSearchCallback* callback);
  std::uint32_t IdentifyDataFromIndexSearchDBEx(const InputFIR* probe, std::uint32_t security_level,
                                                IndexSearchKey* result, const IndexSearchCallback* callback);
  std::uint32_t ClearIndexSearchDB();
  std::uint32_t SaveIndexSearchDBToFile(const char* path);
  std::uint32_t LoadIndexSearchDBFromFile(const char* path);
  std::uint32_t GetDataCountFromIndexSearchDB(std::uint32_t* count);
  std::uint32_t CheckDataExistFromIndexSearchDB(const IndexSearchKey* key, std::uint32_t* exists);

  // External-engine operations (instance_identify.cpp), in the same way: the FIR-taking
  // ones reach the engine with plain export data, the others forward to the wrapper.
  std::uint32_t InitPellixEngine();
  std::uint32_t TerminatePellixEngine();
  std::uint32_t GetPellixInitInfo(std::uint8_t structure_type, PellixInitInfo* info);
  std::uint32_t SetPellixInitInfo(std::uint8_t structure_type, const PellixInitInfo* info);
  std::uint32_t AddFIRToPellixDB(const InputFIR* fir, std::uint32_t user_id, IndexSearchSampleInfo* sample_info);
  std::uint32_t RemoveDataFromPellixDB(const PellixKey* key);
  std::uint32_t RemoveUserFromPellixDB(std::uint32_t user_id);
  std::uint32_t SearchDataFromPellixDB(const InputFIR* probe, PellixCandidate** list, PellixExtensionInfo* extension);
  std::uint32_t IdentifyDataFromPellixDB(const InputFIR* probe, std::uint32_t security_level, PellixKey* result);
  std::uint32_t ClearPellixDB();
  std::uint32_t SavePellixDBToFile(const char* path);
  std::uint32_t LoadPellixDBFromFile(const char* path);
  std::uint32_t ImportIndexSearchDBToPellixDB(const char* path);
  std::uint32_t GetDataCountFromPellixDB(std::uint32_t* count);
  std::uint32_t CheckDataExistFromPellixDB(const PellixKey* key, std::uint32_t* exists);
  static std::uint32_t FreePellixCandidate(PellixCandidate* list);
  // Releases the extended entries and nulls the pointer to them.
  static std::uint32_t FreePellixExtensionInfo(PellixExtensionInfo* info);

  // FIR operations (instance_fir.cpp): the FIR engine's operation of the same name.
  std::uint32_t Process(const InputFIR* raw, FIRHandle* out, std::uint32_t mode);
  std::uint32_t CreateTemplate(const InputFIR* newFIR, const InputFIR* stored, FIRHandle* out,
                               const FIRPayload* payload, std::uint32_t mode);
  std::uint32_t ConvertDPI(const InputFIR* fir, FIRHandle* out, std::uint32_t from, std::uint32_t to);
  std::uint32_t LP_ConvertToNormalFIR(const InputFIR* fir, FIRHandle* out);
  std::uint32_t VerifyMatchEx(const InputFIR* captured, const InputFIR* stored, std::uint32_t* result,
                              FIRPayload* payload, const MatchOption* option, std::uint32_t lp_flag);
  std::uint32_t VerifyMatchWithOptionalData(const InputFIR* captured, const InputFIR* stored, const OptionalData* data,
                                            std::uint32_t* result, FIRPayload* payload);
  std::uint32_t CompareTwoFIR(const InputFIR* a, const InputFIR* b, std::uint32_t* score, std::uint32_t* matched_pairs,
                              const MatchOption* option);
  std::uint32_t SetOptionalData(const InputFIR* fir, const OptionalData* data, std::uint32_t flags, FIRHandle* out);
  std::uint32_t ImageToVexaBSPEx(const ExportAuditData* images, FIRHandle* out, std::uint32_t as_is);
  std::uint32_t RvxToVexaBSPEx(const std::uint8_t* data, std::uint32_t length, std::uint32_t template_size,
                               std::uint32_t type, std::uint32_t purpose, FIRHandle* out);
  std::uint32_t RvxToVexaBSP(const std::uint8_t* data, std::uint32_t length, std::uint32_t type, std::uint32_t purpose,
                             FIRHandle* out);
  std::uint32_t ImportDataToVexaBSPEx(const ExportData* data, std::uint32_t purpose, std::uint32_t data_type,
                                      FIRHandle* out);
  std::uint32_t GetQualityInfo(const InputFIR* raw, const InputFIR* processed, std::uint8_t mode, QualityInfo* out);
  std::uint32_t UpdateFIR(const InputFIR* newFIR, const InputFIR* stored, std::uint32_t* updated, FIRHandle* out);
  // A new record of the engine for the enrolment flow to fill.
  std::unique_ptr<fir::FIRRecord> NewRecord(std::uint16_t data_type, std::uint16_t purpose, std::uint16_t quality,
                                            std::uint8_t finger_count, std::uint8_t reserved1,
                                            std::uint8_t samples_per_finger);
  // The raw, processed and audit FIRs of a captured image of the open reader's size.
  std::uint32_t BuildCaptureFIRs(const std::uint8_t* image, std::uint16_t purpose, std::uint16_t quality,
                                 FIRHandle* processed, FIRHandle* audit, std::uint32_t mode);

  std::uint16_t opened_device_id() const { return opened_device_id_; }
  const SensorInfo& sensor_info() const { return sensor_info_; }
  // The copy the capture flows read takes a reader's levels (brightness, second and
  // third level); the device manager and the FIR engine keep theirs.
  void TakeSensorLevels(const SensorInfo& info);
  const InstanceSettings& settings() const { return settings_; }
  IVexaDevice* device() const { return device_manager_.device(); }
  const CDeviceManagerLoader& device_manager() const { return device_manager_; }
  fir::CFIREngine& fir_engine() { return fir_engine_; }
  // What the exports hold while an operation runs (export_frame.h): several threads may
  // use one instance.
  InstanceLock& lock() { return lock_; }

 private:
  InstanceLock lock_;
  // Members in construction order; destruction runs in reverse.
  CDeviceManagerLoader device_manager_;
  SensorInfo sensor_info_{};
  std::uint16_t opened_device_id_ = 0;
  InstanceSettings settings_;
  fir::CFIREngine fir_engine_;
  identify::CIndexSearchDB index_search_db_;
  identify::CPellixEngine pellix_engine_;
};

}  // namespace vexa::api
