/* Desktop stand-in for the Android log interface. */
#ifndef LUPEX_SHIM_ANDROID_LOG_H
#define LUPEX_SHIM_ANDROID_LOG_H

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum android_LogPriority {
    ANDROID_LOG_UNKNOWN = 0,
    ANDROID_LOG_DEFAULT,
    ANDROID_LOG_VERBOSE,
    ANDROID_LOG_DEBUG,
    ANDROID_LOG_INFO,
    ANDROID_LOG_WARN,
    ANDROID_LOG_ERROR,
    ANDROID_LOG_FATAL,
    ANDROID_LOG_SILENT
} android_LogPriority;

/* Each call emits one record: by default "<P>/<tag>: <message>" on standard
   error, a newline added only when the message lacks one. Records longer than
   4 KiB are cut, as on a device. Return the number of message bytes. */
int __android_log_write(int prio, const char* tag, const char* text);
int __android_log_print(int prio, const char* tag, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap);

/* Test hook of the stand-in (no such call exists on a device): while a sink is
   installed every record goes to it instead of standard error. NULL restores the
   default. */
typedef void (*lupexlog_sink_fn)(int prio, const char* tag, const char* text, void* user);
void lupexlog_set_sink(lupexlog_sink_fn sink, void* user);

#ifdef __cplusplus
}
#endif

#endif
