// The controller maker's I/O library, as this program calls it. Linked by
// name (libzubsdk), so any build with these functions can take its place.
#ifndef ZUBSDK_H
#define ZUBSDK_H

#include "zubsdk_functions.h"

#if defined(_WIN32) && defined(ZUBSDK_BUILDING) && defined(ZUBSDK_EXPORTS_FROM_DEF)
#define ZUBSDK_API /* a .def file names the exports, under names of its own */
#elif defined(_WIN32) && defined(ZUBSDK_BUILDING)
#define ZUBSDK_API __declspec(dllexport)
#elif defined(_WIN32)
#define ZUBSDK_API __declspec(dllimport)
#elif defined(ZUBSDK_BUILDING)
#define ZUBSDK_API __attribute__((visibility("default")))
#else
#define ZUBSDK_API
#endif

/* 32-bit Windows DLLs of this kind come __stdcall or __cdecl, and their plain names do not say
 * which. The programs call each function through iolib's ZubsdkCall, which restores the stack
 * pointer after the call, so that either fits; the simulated DLL is built __stdcall, as such DLLs
 * commonly are, or __cdecl with ZUBSDK_CDECL. A direct call takes the convention declared here
 * for granted, so on 32-bit Windows only code that defines ZUBSDK_DIRECT_CALLS (tests of the
 * simulated DLL itself) may make one; elsewhere it does not compile. x64 and other targets have
 * one convention. */
#if defined(_WIN32) && !defined(_WIN64)
#ifdef ZUBSDK_CDECL
#define ZUBSDK_CALL __cdecl
#else
#define ZUBSDK_CALL __stdcall
#endif
#if !defined(ZUBSDK_BUILDING) && !defined(ZUBSDK_DIRECT_CALLS)
#define ZUBSDK_DIRECT_CALL_REFUSED                                           \
  __attribute__((                                                            \
      error("call it through iolib::LinkedCalls, which fits either calling " \
            "convention")))
#endif
#endif
#ifndef ZUBSDK_CALL
#define ZUBSDK_CALL
#endif
#ifndef ZUBSDK_DIRECT_CALL_REFUSED
#define ZUBSDK_DIRECT_CALL_REFUSED
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define ZUBSDK_DECLARE(kind, name)                                            \
  ZUBSDK_API ZUBSDK_DIRECT_CALL_REFUSED ZUBSDK_RESULT_##kind ZUBSDK_CALL name \
      ZUBSDK_PARAMETERS_##kind;
ZUBSDK_FUNCTIONS(ZUBSDK_DECLARE)
#undef ZUBSDK_DECLARE

#ifdef __cplusplus
}
#endif

#endif
