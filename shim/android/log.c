/* Desktop stand-in for the Android log library. */
#include "android/log.h"

#include <pthread.h>
#include <stdio.h>
#include <string.h>

enum { kMaxRecord = 4068 };

/* Guards g_sink and g_user as a pair. It stays locked while a sink runs, so a sink must not log or
   install another sink itself. */
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static lupexlog_sink_fn g_sink;
static void* g_user;

static char priority_letter(int prio) {
    /* Indexed by priority: 4 (INFO) gives I, while 0 and 1 give a question mark, as does a value
       outside the table. */
    static const char letters[] = "??VDIWEFS";
    return (prio >= 0 && prio < (int)sizeof(letters) - 1) ? letters[prio] : '?';
}

void lupexlog_set_sink(lupexlog_sink_fn sink, void* user) {
    pthread_mutex_lock(&g_lock);
    g_sink = sink;
    g_user = user;
    pthread_mutex_unlock(&g_lock);
}

int __android_log_write(int prio, const char* tag, const char* text) {
    if (!tag) tag = "";
    if (!text) text = "";
    char record[kMaxRecord + 1];
    size_t n = strlen(text);
    if (n > kMaxRecord) n = kMaxRecord;
    memcpy(record, text, n);
    record[n] = '\0';

    pthread_mutex_lock(&g_lock);
    if (g_sink) {
        g_sink(prio, tag, record, g_user);
    } else {
        /* Looks at the cut record, so a text whose own newline fell past the limit still ends its
           line. */
        const char* nl = (n > 0 && record[n - 1] == '\n') ? "" : "\n";
        fprintf(stderr, "%c/%s: %s%s", priority_letter(prio), tag, record, nl);
        fflush(stderr);
    }
    pthread_mutex_unlock(&g_lock);
    return (int)n;
}

int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap) {
    /* vsnprintf cuts the message to this buffer, so the count returned is that of the bytes kept,
       not of the full formatted length. */
    char record[kMaxRecord + 1];
    if (!fmt) fmt = "";
    /* On an encoding error the buffer's contents are unspecified. */
    if (vsnprintf(record, sizeof record, fmt, ap) < 0) record[0] = '\0';
    return __android_log_write(prio, tag, record);
}

int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = __android_log_vprint(prio, tag, fmt, ap);
    va_end(ap);
    return n;
}
