/*
 * Interactive flows: capture, verification, enrolment, roll capture and reader
 * adjustment, with or without the library's own windows.
 *
 * The records below belong to the caller and are only read by the library. A flow runs
 * on the calling thread; the capture callback may be called on the reader driver's own
 * thread. Every LP_ twin takes the same arguments as its plain counterpart and works on
 * the LP path of processing and matching.
 */
#ifndef VEXA_CAPTURE_H
#define VEXA_CAPTURE_H

#include "vexa/base.h"
#include "vexa/fir.h"
#include "vexa/instance.h"
#include "vexa/result.h"

VEXA_EXTERN_C_BEGIN

/* A window handle (0: none). With VEXA_DISPLAY=x11 it may be a window of the application:
 * its X11 window id (an XID, as GTK's gdk_x11_window_get_xid() or Qt's QWidget::winId()
 * give it), on the display named by DISPLAY. As PreviewWindow of a capture without a
 * window, each good frame is painted into it, stretched over its whole area; as
 * ParentWindow with VEXA_STYLE_AT_PARENT, the flow's window opens at its top-left corner,
 * the window is hidden meanwhile and shown again where the flow's window was. Every
 * window a flow opens is transient for its parent. A handle may also name one of the
 * library's own windows (their values always have the top bit set, which no XID has);
 * headless, only those are windows. */
typedef uintptr_t VexaWindowHandle;

/* Time-out arguments of the flows, in milliseconds, besides plain values. */
#define VEXA_CAPTURE_TIMEOUT_DEFAULT (-1) /* the instance's DefaultTimeout */
#define VEXA_CAPTURE_TIMEOUT_NONE 0       /* no time-out */
#define VEXA_CAPTURE_UNTIL_STOPPED (-2)   /* good frames never end the capture; a callback must stop it */

/* Style flags of a WindowOption; other bits are ignored. */
#define VEXA_STYLE_NO_WINDOW 0x1u        /* capture without any window */
#define VEXA_STYLE_AT_PARENT 0x2u        /* open at the parent's top-left corner, hiding the parent meanwhile */
#define VEXA_STYLE_NO_PREVIEW 0x10000u   /* the capture window shows no live image */
#define VEXA_STYLE_SKIP_WELCOME 0x40000u /* the enrolment wizard starts on its finger page */
#define VEXA_STYLE_NOT_TOPMOST 0x80000u  /* the windows are not made topmost */

/* Types of a CallbackInfo: a callback is called only from the slot of its type. */
#define VEXA_CALLBACK_CAPTURE 0u
#define VEXA_CALLBACK_EVENT 1u

/* A caller's callback: data points to a CaptureCallbackData or an EventCallbackData,
 * userParam is the CallbackInfo's. A capture callback that returns non-zero asks the
 * flow to stop; an event callback's result is not read. */
typedef uint32_t(VEXA_CALL* VexaCallbackFunction)(void* data, void* userParam);

typedef struct CallbackInfo {
  uint32_t Type; /* VEXA_CALLBACK_... */
  VexaCallbackFunction Function;
  void* UserParam;
} CallbackInfo;

/* What the capture callback receives for each frame. */
typedef struct CaptureCallbackData {
  uint32_t Quality; /* 0..100 */
  uint8_t* Image;   /* the current frame: width x height bytes, rows top-down */
  uint32_t* Extra;  /* 10 words: word 0 the frame's status, the rest 0 */
} CaptureCallbackData;

/* What the event callback receives once per flow and for enrolment guide events. */
typedef struct EventCallbackData {
  uint32_t Code;   /* 0, a VEXA_ outcome code or a VEXA_EVENT_ code */
  uint32_t* Times; /* 12 words: start, capture-start and end tick in milliseconds, the rest 0; or null */
} EventCallbackData;

/* Preview colours of the windowless capture and fingers the enrolment wizard does not
 * offer. */
typedef struct WindowOption2 {
  uint8_t BaseColour[3];       /* red, green, blue */
  uint8_t HighlightColour[3];  /* red, green, blue */
  uint8_t DisabledFingers[10]; /* by finger id 1..10: non-zero hides that finger */
} WindowOption2;

/* How a flow shows itself and whom it calls back; a null WindowOption means all zero. */
typedef struct WindowOption {
  uint32_t Length;                /* sizeof(WindowOption) (52); not read */
  uint32_t Style;                 /* VEXA_STYLE_... */
  VexaWindowHandle ParentWindow;  /* used only with VEXA_STYLE_AT_PARENT */
  VexaWindowHandle PreviewWindow; /* the windowless capture paints each frame into it */
  CallbackInfo CaptureCallback;   /* used when its Type is VEXA_CALLBACK_CAPTURE */
  CallbackInfo EventCallback;     /* used when its Type is VEXA_CALLBACK_EVENT */
  const char* Caption;            /* UTF-8; read by the enrolment wizard only */
  const char* CancelPrompt;       /* UTF-8; read by the enrolment wizard only */
  const WindowOption2* Options;   /* or null */
} WindowOption;

/* Verification modes of a CaptureOption. */
#define VEXA_CAPTURE_VERIFY_STORED 0u  /* verify against the call's stored FIR, if any */
#define VEXA_CAPTURE_UNTIL_NO_MATCH 1u /* repeat until a finger does not match CompareFIR */
#define VEXA_CAPTURE_UNTIL_MATCH 2u    /* repeat until a finger matches CompareFIR */

/* Extra options of VexaAPI_CaptureEx and VexaAPI_VerifyEx (null: all zero). */
typedef struct CaptureOption {
  uint32_t Reserved0;         /* not read */
  uint32_t DeviceControl;     /* 0 none; otherwise the reader is switched around every capture call */
  uint32_t VerificationMode;  /* VEXA_CAPTURE_... */
  uint32_t Reserved[6];       /* not read */
  const InputFIR* CompareFIR; /* compared in modes 1 and 2 */
} CaptureOption;

/* The caller's image block of VexaAPI_RollCaptureEx. */
typedef struct RollCaptureImage {
  uint32_t Reserved; /* not read */
  uint16_t Width;    /* must equal the open reader's image width */
  uint16_t Height;   /* must equal the open reader's image height */
  uint8_t* Data;     /* Width x Height bytes that the reader fills */
} RollCaptureImage;

VEXA_CHECK_SIZE(CallbackInfo, 12, 24);
VEXA_CHECK_OFFSET(CallbackInfo, Function, 4, 8);
VEXA_CHECK_OFFSET(CallbackInfo, UserParam, 8, 16);
VEXA_CHECK_SIZE(CaptureCallbackData, 12, 24);
VEXA_CHECK_OFFSET(CaptureCallbackData, Image, 4, 8);
VEXA_CHECK_OFFSET(CaptureCallbackData, Extra, 8, 16);
VEXA_CHECK_SIZE(EventCallbackData, 8, 16);
VEXA_CHECK_OFFSET(EventCallbackData, Times, 4, 8);
VEXA_CHECK_SIZE(WindowOption2, 16, 16);
VEXA_CHECK_OFFSET(WindowOption2, HighlightColour, 3, 3);
VEXA_CHECK_OFFSET(WindowOption2, DisabledFingers, 6, 6);
VEXA_CHECK_SIZE(WindowOption, 52, 96);
VEXA_CHECK_OFFSET(WindowOption, Style, 4, 4);
VEXA_CHECK_OFFSET(WindowOption, ParentWindow, 8, 8);
VEXA_CHECK_OFFSET(WindowOption, PreviewWindow, 12, 16);
VEXA_CHECK_OFFSET(WindowOption, CaptureCallback, 16, 24);
VEXA_CHECK_OFFSET(WindowOption, EventCallback, 28, 48);
VEXA_CHECK_OFFSET(WindowOption, Caption, 40, 72);
VEXA_CHECK_OFFSET(WindowOption, CancelPrompt, 44, 80);
VEXA_CHECK_OFFSET(WindowOption, Options, 48, 88);
VEXA_CHECK_SIZE(CaptureOption, 40, 48);
VEXA_CHECK_OFFSET(CaptureOption, DeviceControl, 4, 4);
VEXA_CHECK_OFFSET(CaptureOption, VerificationMode, 8, 8);
VEXA_CHECK_OFFSET(CaptureOption, CompareFIR, 36, 40);
VEXA_CHECK_SIZE(RollCaptureImage, 12, 16);
VEXA_CHECK_OFFSET(RollCaptureImage, Width, 4, 4);
VEXA_CHECK_OFFSET(RollCaptureImage, Height, 6, 6);
VEXA_CHECK_OFFSET(RollCaptureImage, Data, 8, 8);

/* Captures a finger from the open reader into a new processed FIR (*captured) and, when
 * audit is given, a raw audit FIR of its image. Purposes 3, 4 and 5 run the enrolment
 * flow instead, with *captured as the new template FIR. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_Capture(VexaHandle handle, uint16_t purpose, FIRHandle* captured,
                                                 int32_t timeout, FIRHandle* audit, const WindowOption* window);
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LP_Capture(VexaHandle handle, uint16_t purpose, FIRHandle* captured,
                                                    int32_t timeout, FIRHandle* audit, const WindowOption* window);

/* VexaAPI_Capture with a CaptureOption. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_CaptureEx(VexaHandle handle, uint16_t purpose, FIRHandle* captured,
                                                   int32_t timeout, FIRHandle* audit, const WindowOption* window,
                                                   const CaptureOption* option);
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LP_CaptureEx(VexaHandle handle, uint16_t purpose, FIRHandle* captured,
                                                      int32_t timeout, FIRHandle* audit, const WindowOption* window,
                                                      const CaptureOption* option);

/* Captures fingers until one matches stored or the flow ends; on a match *result is 1
 * (one byte), a given payload output receives the stored payload and a given audit
 * output the audit FIR. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_Verify(VexaHandle handle, const InputFIR* stored, uint8_t* result,
                                                FIRPayload* payload, int32_t timeout, FIRHandle* audit,
                                                const WindowOption* window);
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LP_Verify(VexaHandle handle, const InputFIR* stored, uint8_t* result,
                                                   FIRPayload* payload, int32_t timeout, FIRHandle* audit,
                                                   const WindowOption* window);

/* VexaAPI_Verify with a CaptureOption. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_VerifyEx(VexaHandle handle, const InputFIR* stored, uint8_t* result,
                                                  FIRPayload* payload, int32_t timeout, FIRHandle* audit,
                                                  const WindowOption* window, const CaptureOption* option);
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LP_VerifyEx(VexaHandle handle, const InputFIR* stored, uint8_t* result,
                                                     FIRPayload* payload, int32_t timeout, FIRHandle* audit,
                                                     const WindowOption* window, const CaptureOption* option);

/* Runs the enrolment wizard (optionally pre-filled from stored) and makes the template
 * FIR *newFIR carrying payload, and, when audit is given, the audit FIR of the scans. A
 * NULL payload keeps a stored FIR's own. Returns VEXA_CANCELLED when the user cancels,
 * and VEXA_ENROLL_BACK when an embedded wizard (VEXA_STYLE_AT_PARENT) is left with Back from its first page:
 * the FIRs are then made only when fingers were enrolled. See docs/enrolment.md. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_Enroll(VexaHandle handle, const InputFIR* stored, FIRHandle* newFIR,
                                                const FIRPayload* payload, int32_t timeout, FIRHandle* audit,
                                                const WindowOption* window);
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LP_Enroll(VexaHandle handle, const InputFIR* stored, FIRHandle* newFIR,
                                                   const FIRPayload* payload, int32_t timeout, FIRHandle* audit,
                                                   const WindowOption* window);

/* Captures a rolled finger without a window (the style must hold VEXA_STYLE_NO_WINDOW)
 * into a new processed FIR and an optional raw audit FIR. A reader without roll support
 * gives VEXA_ERROR_DEVICE_NOT_OPEN and sets no last error. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_RollCapture(VexaHandle handle, uint16_t purpose, int32_t timeout,
                                                     FIRHandle* captured, FIRHandle* audit, const WindowOption* window);

/* Captures a rolled finger into the caller's image block; the window option must give a
 * capture callback. The second argument is not read. The refusals before the reader is
 * asked (no capture callback, a reader without roll support, an image block that does
 * not fit) set no last error. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_RollCaptureEx(VexaHandle handle, uint32_t reserved, int32_t timeout,
                                                       const RollCaptureImage* image, const WindowOption* window);

/* Shows the brightness-adjustment window of the open reader: a slider with a live
 * preview. Returns VEXA_OK after OK (the handle keeps the new brightness; the device
 * information calls report the old one until the reader is opened again), VEXA_CANCELLED
 * after Cancel (the old brightness is set back), VEXA_ERROR_DEVICE_NOT_OPEN with no open
 * reader, and VEXA_ERROR_FAILED when the window cannot be shown. The window may be NULL;
 * it reads VEXA_STYLE_AT_PARENT, VEXA_STYLE_NOT_TOPMOST and the event callback, which
 * gets VEXA_OK or VEXA_CANCELLED with no times.
 * See docs/dialogs.md. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_AdjustDevice(VexaHandle handle, const WindowOption* window);

VEXA_EXTERN_C_END

#endif /* VEXA_CAPTURE_H */
