/*
 * The whole public interface of libvexabsp: include this header and link with -lvexabsp.
 *
 * The plug-in interfaces for replacement device managers, reader drivers and the
 * external identification engine have headers of their own, included by their makers.
 */
#ifndef VEXA_VEXA_H
#define VEXA_VEXA_H

#include "vexa/base.h"
#include "vexa/capture.h"
#include "vexa/conversion.h"
#include "vexa/device.h"
#include "vexa/fir.h"
#include "vexa/identify.h"
#include "vexa/instance.h"
#include "vexa/match.h"
#include "vexa/pellix.h"
#include "vexa/result.h"
#include "vexa/version.h"

#endif /* VEXA_VEXA_H */
