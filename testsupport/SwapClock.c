/* Preloaded into a program whose buffer swaps a test times: every glXSwapBuffers and
 * eglSwapBuffers, called by name or reached through the get-proc-address entries, writes
 * "swap begins at S" before the real swap and "swap returned at S" once it has returned, on
 * standard error, S the monotonic clock in seconds (the clock the viewer's first-frame line
 * reads). The real swap is called in between; nothing else changes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static void stamp(const char* what) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    fprintf(stderr, "swap %s at %lld.%09ld\n", what, (long long)now.tv_sec, now.tv_nsec);
    fflush(stderr);
}

typedef void (*Entry)(void);
typedef void (*GlxSwap)(void*, unsigned long);
typedef unsigned (*EglSwap)(void*, void*);

void glXSwapBuffers(void* display, unsigned long drawable) {
    static GlxSwap real = NULL;
    if (real == NULL)
        real = (GlxSwap)dlsym(RTLD_NEXT, "glXSwapBuffers");
    stamp("begins");
    if (real != NULL)
        real(display, drawable);
    stamp("returned");
}

unsigned eglSwapBuffers(void* display, void* surface) {
    static EglSwap real = NULL;
    if (real == NULL)
        real = (EglSwap)dlsym(RTLD_NEXT, "eglSwapBuffers");
    stamp("begins");
    const unsigned done = real != NULL ? real(display, surface) : 0;
    stamp("returned");
    return done;
}

/* The clock's own entry for a swap's name, else null. */
static Entry timed(const char* name) {
    if (name == NULL)
        return NULL;
    if (strcmp(name, "glXSwapBuffers") == 0)
        return (Entry)glXSwapBuffers;
    if (strcmp(name, "eglSwapBuffers") == 0)
        return (Entry)eglSwapBuffers;
    return NULL;
}

static Entry forward(const char* entry, const char* name) {
    Entry (*real)(const char*) = (Entry(*)(const char*))dlsym(RTLD_NEXT, entry);
    return real != NULL ? real(name) : NULL;
}

Entry eglGetProcAddress(const char* name) {
    Entry own = timed(name);
    return own != NULL ? own : forward("eglGetProcAddress", name);
}

Entry glXGetProcAddress(const unsigned char* name) {
    Entry own = timed((const char*)name);
    return own != NULL ? own : forward("glXGetProcAddress", (const char*)name);
}

Entry glXGetProcAddressARB(const unsigned char* name) {
    Entry own = timed((const char*)name);
    return own != NULL ? own : forward("glXGetProcAddressARB", (const char*)name);
}
