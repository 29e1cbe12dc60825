/* A C caller with its own Xlib window: with VEXA_DISPLAY=x11 it captures without a
 * window of the library, naming its window as the preview window, and reads back what the
 * window shows with XGetImage: the live print, painted into it frame by frame. The
 * folders and the reader's script come from the environment; DISPLAY names the X server.
 * With an argument it keeps the window up that many milliseconds after the capture, for a
 * screenshot. */
#define _POSIX_C_SOURCE 200809L /* nanosleep */

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <vexa/vexa.h>

#include "support/c_check.h"

static Display* g_display;
static Window g_window;
static int g_painted_frames;

/* Whether the window shows something other than its white background in its middle. */
static int ShowsAPrint(void) {
  XWindowAttributes attributes;
  XImage* image;
  int x, y, dark = 0;
  XGetWindowAttributes(g_display, g_window, &attributes);
  image =
      XGetImage(g_display, g_window, 0, 0, (unsigned)attributes.width, (unsigned)attributes.height, AllPlanes, ZPixmap);
  if (image == NULL) return 0;
  for (y = attributes.height / 4; y < attributes.height * 3 / 4; y += 4) {
    for (x = attributes.width / 4; x < attributes.width * 3 / 4; x += 4) {
      const unsigned long pixel = XGetPixel(image, x, y);
      if ((pixel & 0xFF) < 0x80) ++dark;
    }
  }
  XDestroyImage(image);
  return dark > 20;
}

static uint32_t VEXA_CALL OnFrame(void* data, void* user) {
  const CaptureCallbackData* frame = (const CaptureCallbackData*)data;
  int tries;
  (void)user;
  /* The library has asked for this frame to be painted; the presenter thread paints it a
   * moment later. The first frame of the finger waits for it, up to half a second. */
  if (frame->Quality < 5) return 0;
  for (tries = 0; tries < (g_painted_frames == 0 ? 50 : 1); ++tries) {
    if (ShowsAPrint()) {
      ++g_painted_frames;
      break;
    }
    if (g_painted_frames == 0) {
      struct timespec pause = {0, 10 * 1000000L};
      nanosleep(&pause, NULL);
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  VexaHandle handle = NULL;
  FIRHandle captured = NULL;
  WindowOption window = {0};
  WindowOption2 colours = {{0, 0, 0}, {255, 255, 255}, {0}};
  const long linger_ms = argc > 1 ? atol(argv[1]) : 0;
  int shows_after = 0;

  g_display = XOpenDisplay(NULL);
  if (g_display == NULL) {
    printf("no X display\n");
    return 1;
  }
  g_window = XCreateSimpleWindow(g_display, DefaultRootWindow(g_display), 60, 50, 300, 360, 0,
                                 BlackPixel(g_display, DefaultScreen(g_display)),
                                 WhitePixel(g_display, DefaultScreen(g_display)));
  XStoreName(g_display, g_window, "The application's own window");
  XMapWindow(g_display, g_window);
  XSync(g_display, False);

  window.Length = sizeof window;
  window.Style = VEXA_STYLE_NO_WINDOW;
  window.PreviewWindow = (VexaWindowHandle)g_window;
  window.Options = &colours;
  window.CaptureCallback.Type = VEXA_CALLBACK_CAPTURE;
  window.CaptureCallback.Function = OnFrame;

  CHECK_OK(VexaAPI_Init(&handle));
  CHECK_OK(VexaAPI_OpenDevice(handle, VEXA_DEVICE_AUTO));
  CHECK_OK(VexaAPI_Capture(handle, VEXA_PURPOSE_VERIFY, &captured, VEXA_CAPTURE_TIMEOUT_DEFAULT, NULL, &window));
  printf("frames seen in the window during the capture: %d\n", g_painted_frames);
  shows_after = ShowsAPrint();
  printf("the window shows the print after it: %s\n", shows_after ? "yes" : "no");
  if (linger_ms > 0) {
    struct timespec pause = {linger_ms / 1000, (linger_ms % 1000) * 1000000L};
    nanosleep(&pause, NULL);
  }
  CHECK_OK(VexaAPI_FreeFIRHandle(handle, captured));
  CHECK_OK(VexaAPI_CloseDevice(handle, VEXA_DEVICE_AUTO));
  CHECK_OK(VexaAPI_Terminate(handle));
  XDestroyWindow(g_display, g_window);
  XCloseDisplay(g_display);
  if (g_painted_frames == 0 || !shows_after) return 1;
  printf("ok\n");
  return 0;
}
