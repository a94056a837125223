/* Preloaded into every test that carries neither the gl nor the window label: making an OpenGL
 * context there ends the test with a message, so `ctest -LE "gl|window"` draws nothing and a test
 * that draws without its label is found at once. Contexts are made through EGL or GLX, by name or
 * through the get-proc-address entries (as Qt asks for glXCreateContextAttribsARB), so both ways
 * are covered; every other entry is passed on to the real library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static void refuse(const char* entry) {
    fprintf(stderr,
            "%s: this test made an OpenGL context; give it the gl or window label "
            "(its file name ends in GlTests.cpp or WindowTests.cpp)\n",
            entry);
    fflush(stderr);
    _exit(86);
}

void* eglCreateContext(void* display, void* config, void* share, const int* attributes) {
    (void)display, (void)config, (void)share, (void)attributes;
    refuse("eglCreateContext");
    return NULL;
}

void* glXCreateContext(void* display, void* visual, void* share, int direct) {
    (void)display, (void)visual, (void)share, (void)direct;
    refuse("glXCreateContext");
    return NULL;
}

void* glXCreateNewContext(void* display, void* config, int type, void* share, int direct) {
    (void)display, (void)config, (void)type, (void)share, (void)direct;
    refuse("glXCreateNewContext");
    return NULL;
}

void* glXCreateContextAttribsARB(void* display, void* config, void* share, int direct,
                                 const int* attributes) {
    (void)display, (void)config, (void)share, (void)direct, (void)attributes;
    refuse("glXCreateContextAttribsARB");
    return NULL;
}

typedef void (*Entry)(void);

/* The guard's own entry for a context-making name, else null. */
static Entry guarded(const char* name) {
    if (name == NULL)
        return NULL;
    if (strcmp(name, "eglCreateContext") == 0)
        return (Entry)eglCreateContext;
    if (strcmp(name, "glXCreateContext") == 0)
        return (Entry)glXCreateContext;
    if (strcmp(name, "glXCreateNewContext") == 0)
        return (Entry)glXCreateNewContext;
    if (strcmp(name, "glXCreateContextAttribsARB") == 0)
        return (Entry)glXCreateContextAttribsARB;
    return NULL;
}

static Entry forward(const char* entry, const char* name) {
    Entry (*real)(const char*) = (Entry(*)(const char*))dlsym(RTLD_NEXT, entry);
    return real != NULL ? real(name) : NULL;
}

Entry eglGetProcAddress(const char* name) {
    Entry own = guarded(name);
    return own != NULL ? own : forward("eglGetProcAddress", name);
}

Entry glXGetProcAddress(const unsigned char* name) {
    Entry own = guarded((const char*)name);
    return own != NULL ? own : forward("glXGetProcAddress", (const char*)name);
}

Entry glXGetProcAddressARB(const unsigned char* name) {
    Entry own = guarded((const char*)name);
    return own != NULL ? own : forward("glXGetProcAddressARB", (const char*)name);
}
