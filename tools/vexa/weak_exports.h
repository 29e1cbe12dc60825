// Every export the tool calls is referenced weakly: the tool links and starts against a
// library that lacks some of them, and checks with RequireExports before calling one.
// Include this after vexa/vexa.h in each file that calls exports.
#pragma once

#include "vexa/vexa.h"

#pragma weak VexaAPI_GetVersion
#pragma weak VexaAPI_ImageToVexaBSP
#pragma weak VexaAPI_VexaBSPToImage
#pragma weak VexaAPI_FreeExportAuditData
#pragma weak VexaAPI_Process
#pragma weak VexaAPI_CreateTemplate
#pragma weak VexaAPI_GetFIRFromHandle
#pragma weak VexaAPI_FreeFIR
#pragma weak VexaAPI_FreeFIRHandle
#pragma weak VexaAPI_ImportBioAPIOpaqueToFIRHandle
#pragma weak VexaAPI_RvxToVexaBSP
#pragma weak VexaAPI_CompareTwoFIR
#pragma weak VexaAPI_VerifyMatch
#pragma weak VexaAPI_FreePayload
#pragma weak VexaAPI_Capture
#pragma weak VexaAPI_EnumerateDevice
#pragma weak VexaAPI_OpenDevice
#pragma weak VexaAPI_CloseDevice
#pragma weak VexaAPI_InitIndexSearchEngine
#pragma weak VexaAPI_TerminateIndexSearchEngine
#pragma weak VexaAPI_AddFIRToIndexSearchDB
#pragma weak VexaAPI_IdentifyDataFromIndexSearchDB
#pragma weak VexaAPI_GetDataCountFromIndexSearchDB
