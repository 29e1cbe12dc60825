/*
 * Result codes of the exported functions.
 *
 * Every export returns a VexaResult: VEXA_OK (0) on success, otherwise one of the codes
 * below. Unless an export's comment says otherwise the code is also kept as the calling
 * thread's last error (VexaGetLastError).
 */
#ifndef VEXA_RESULT_H
#define VEXA_RESULT_H

#include "vexa/base.h"

/* General codes. */
#define VEXA_OK 0x0u                      /* success */
#define VEXA_ERROR_INVALID_HANDLE 0x1u    /* the instance handle is null */
#define VEXA_ERROR_NULL_ARGUMENT 0x2u     /* a required pointer or input is missing */
#define VEXA_ERROR_UNSUPPORTED 0x3u       /* unsupported selector, option, mode or structure type */
#define VEXA_ERROR_FAILED 0x4u            /* the operation failed for another reason, or is not implemented */
#define VEXA_ERROR_STRUCTURE_TYPE 0x5u    /* a record's structure-type word does not match the selector */
#define VEXA_ERROR_FIR_NOT_RAW 0x6u       /* the input FIR must hold raw images */
#define VEXA_ERROR_ENGINE_CREATION 0x7u   /* the feature extractor or matcher could not be created */
#define VEXA_ERROR_EXTRACTION 0x9u        /* feature extraction failed */
#define VEXA_ERROR_FIR_NOT_PROCESSED 0xAu /* the input FIR must hold processed templates */

/* FIR codec. */
#define VEXA_ERROR_FIR_CHECKSUM 0xBu         /* the FIR's checksum does not match its bytes */
#define VEXA_ERROR_FIR_ENCRYPTED_LENGTH 0xCu /* the encrypted data-block length is out of range */
#define VEXA_ERROR_FIR_FORMAT 0xDu           /* unsupported FIR format word */
#define VEXA_ERROR_FIR_HEADER_VERSION 0xEu   /* unsupported FIR header version */

/* Instance settings out of range, one code per key. */
#define VEXA_ERROR_MAX_FINGERS_RANGE 0x10u        /* MaxFingersForEnroll outside 1..10 */
#define VEXA_ERROR_SAMPLES_PER_FINGER_RANGE 0x11u /* SamplesPerFinger outside 1..10 */
#define VEXA_ERROR_ENROLL_QUALITY_RANGE 0x12u     /* EnrollImageQuality outside 30..100 */
#define VEXA_ERROR_VERIFY_QUALITY_RANGE 0x13u     /* VerifyImageQuality above 100 */
#define VEXA_ERROR_IDENTIFY_QUALITY_RANGE 0x14u   /* IdentifyImageQuality above 100 */
#define VEXA_ERROR_SECURITY_LEVEL_RANGE 0x15u     /* SecurityLevel outside 1..9 */

/* Templates and FIR forms. */
#define VEXA_ERROR_TEMPLATE_LENGTH 0x16u      /* a length holds no whole number of templates, none or too many */
#define VEXA_ERROR_TEMPLATE_CONVERSION 0x17u  /* a template could not be converted */
#define VEXA_ERROR_NOT_TWO_SAMPLES 0x19u      /* the stored template does not hold two samples per finger */
#define VEXA_ERROR_INPUT_FIR_FORM 0x1Au       /* unsupported InputFIR form */
#define VEXA_ERROR_TOO_MANY_FINGERS 0x1Du     /* a template merge beyond 10 new or 12 added fingers */
#define VEXA_ERROR_SAMPLE_COUNT_DIFFERS 0x1Eu /* the stored template has another number of samples per finger */
#define VEXA_ERROR_TEMPLATE_UNUSABLE                                  \
  0x1Fu /* no template pair could be compared: a template is unusable \
           for the matcher (too few minutiae) or longer than it takes */

/* Enrolment settings. */
#define VEXA_ERROR_ENROLL_SECURITY_LEVEL_RANGE 0x1Bu /* EnrollSecurityLevel outside 1..9 */
#define VEXA_ERROR_FINGER_COUNT_CONFLICT 0x1Cu       /* MinFingersForEnroll and MaxFingersForEnroll disagree */

/* Device access. */
#define VEXA_ERROR_ENUMERATION_MEMORY 0x24u      /* the device enumeration could not allocate its arrays */
#define VEXA_ERROR_DEVICE_OPEN 0x101u            /* the reader failed to open, or does not know the control code */
#define VEXA_ERROR_DEVICE_NO_DRIVER 0x102u       /* no driver library for the reader kind */
#define VEXA_ERROR_DEVICE_NOT_OPENED_ID 0x103u   /* the id is not that of the open reader */
#define VEXA_ERROR_DEVICE_ALREADY_OPEN 0x104u    /* a reader is already open */
#define VEXA_ERROR_DEVICE_NOT_OPEN 0x105u        /* no reader is open (or it lacks the capability asked for) */
#define VEXA_ERROR_DEVICE_BRIGHTNESS 0x106u      /* brightness above 100 */
#define VEXA_ERROR_DEVICE_SECOND_LEVEL 0x107u    /* second level above 100 */
#define VEXA_ERROR_DEVICE_NOT_SUPPORTED 0x109u   /* the reader does not support the operation */
#define VEXA_ERROR_DEVICE_OPEN_CHECK 0x10Au      /* the reader refused the open check */
#define VEXA_ERROR_DEVICE_LOST 0x10Bu            /* the reader failed or was lost during capture */
#define VEXA_ERROR_DEVICE_LIBRARY_LOAD 0x10Cu    /* the driver library could not be loaded */
#define VEXA_ERROR_DEVICE_SENSOR_CREATE 0x10Du   /* the driver library refused to create its sensor */
#define VEXA_ERROR_DEVICE_NO_SENSOR_ENTRY 0x10Eu /* the driver library has no sensor entry point */
#define VEXA_ERROR_DEVICE_IDENTITY_READ 0x10Fu   /* the reader's identity bytes could not be read */

/* User and capture outcomes. */
#define VEXA_CANCELLED 0x201u         /* the user or a callback cancelled */
#define VEXA_ENROLL_BACK 0x202u       /* the embedded enrolment wizard was left with Back */
#define VEXA_TIMEOUT 0x203u           /* the capture timed out */
#define VEXA_TIMEOUT_STATUS_60 0x204u /* timed out after a frame with reader status 60 */

/* Enrolment guide events: passed to the event callback only, never returned. */
#define VEXA_EVENT_PLACE_FINGER 0x205u  /* place the finger */
#define VEXA_EVENT_HOLD_FINGER 0x206u   /* hold the finger still */
#define VEXA_EVENT_REMOVE_FINGER 0x207u /* remove the finger */
#define VEXA_EVENT_PLACE_AGAIN 0x208u   /* place the finger again */
#define VEXA_EVENT_SCANS_MATCHED 0x209u /* the two scans of the finger matched */
#define VEXA_EVENT_SCANS_DIFFER 0x20Au  /* the two scans of the finger did not match */

/* External identification engine. */
#define VEXA_ERROR_PELLIX_MAX_CANDIDATES 0x301u /* the maximum number of candidates is 0 */
#define VEXA_ERROR_PELLIX_LOAD 0x302u           /* the engine library cannot be loaded */
#define VEXA_ERROR_PELLIX_NOT_LOADED 0x303u     /* the engine is not loaded (engine result 1) */
#define VEXA_ERROR_PELLIX_ENGINE_101 0x304u     /* engine result 101 */
#define VEXA_ERROR_PELLIX_ENGINE_102 0x305u     /* engine result 102 */
#define VEXA_ERROR_PELLIX_ENGINE_103 0x306u     /* engine result 103 */
#define VEXA_ERROR_PELLIX_ENGINE_104 0x307u     /* engine result 104 */
#define VEXA_ERROR_PELLIX_ENGINE_201 0x308u     /* engine result 201 */
#define VEXA_ERROR_PELLIX_NOT_IDENTIFIED 0x309u /* no candidate reached the security level (engine result 202) */
#define VEXA_ERROR_PELLIX_ENGINE_501 0x30Au     /* engine result 501 */
#define VEXA_ERROR_PELLIX_ENGINE_502 0x30Bu     /* engine result 502 */
#define VEXA_ERROR_PELLIX_ENGINE_503 0x30Cu     /* engine result 503 */
#define VEXA_ERROR_PELLIX_KEY_EXISTS 0x30Du     /* the key is already stored (engine result 203) */
#define VEXA_ERROR_PELLIX_USER_ID_RANGE 0x30Eu  /* user id above 0xFFFFFF */

/* IndexSearch database. */
#define VEXA_ERROR_INDEX_VALUE_RANGE 0x501u     /* an init-info value is out of range */
#define VEXA_ERROR_INDEX_NOT_INITIALISED 0x502u /* the database is not initialised */
#define VEXA_ERROR_INDEX_FILE_WRITE 0x503u      /* the database file cannot be created or written */
#define VEXA_ERROR_INDEX_FILE_READ 0x504u       /* the database file cannot be opened, or is short */
#define VEXA_ERROR_INDEX_FILE_VERSION 0x505u    /* unknown database file version */
#define VEXA_ERROR_INDEX_NOT_IDENTIFIED 0x506u  /* no candidate matched the probe */
#define VEXA_ERROR_INDEX_KEY_EXISTS 0x507u      /* a record with the same key exists */
#define VEXA_ERROR_INDEX_STOPPED 0x508u         /* the caller's callback stopped the search */

/* Optional data bound to a FIR that does not match the pending optional data. */
#define VEXA_ERROR_OPTIONAL_KEY 0xA000u   /* the first FIR's key differs */
#define VEXA_ERROR_OPTIONAL_TEXT 0xA010u  /* the second FIR's text checksum differs */
#define VEXA_ERROR_OPTIONAL_TAG 0xA020u   /* the second FIR's tag differs */
#define VEXA_ERROR_OPTIONAL_STAMP 0xA030u /* the second FIR's stamp is below the required stamp */

#endif /* VEXA_RESULT_H */
