/* A plain C program that uses the communication library the way a new user would:
 * loads libSkervil.so from the folder given, registers at a central, waits for one
 * event and reads the central's device list. Prints one "key=value" line per step.
 *
 * Arguments: library folder, central port, own callback port. */
#include "comm/Skervil.h"

#include <dlfcn.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Raised in the callback and read by main's loop; atomic, so the callback may run on a thread
   other than main's. */
static atomic_int eventNotices;

/* Only counts. The event itself is fetched by main, outside the callback. */
static void Notice(void* context, int message, long lparam) {
    (void)context;
    if (message == SKERVIL_WM_DLLEVENT && lparam == SKERVIL_EVENTS_WAITING)
        atomic_fetch_add(&eventNotices, 1);
}

static void Pause(void) {
    /* 10 ms; the 1500 passes of main's wait loop make that about 15 seconds. */
    struct timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, NULL);
}

/* Declares a local pointer named like the function, so it needs a matching name_t typedef and
   cannot be wrapped in a block of its own. The return leaves main with 2 at the first symbol not
   found. */
#define BIND(name)                                                                                           \
    name##_t name = (name##_t)dlsym(library, #name);                                                         \
    if (!name) {                                                                                             \
        printf("missing=%s\n", #name);                                                                       \
        return 2;                                                                                            \
    }

typedef int (*StartXMLServer_t)(int);
typedef void (*StopXMLServer_t)(void);
typedef void (*SetParentHandle_t)(SkervilNotifier, void*, int);
typedef int (*InitInterface_t)(const char*, const char*, const char*, int);
typedef int (*GetEventBuffer_t)(char*);
typedef int (*DeviceList_t)(char*, int, int, const char*, int);
typedef void (*SetCallTimeouts_t)(int, int);

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    char path[4096];
    snprintf(path, sizeof path, "%s/libSkervil.so", argv[1]);
    const int centralPort = atoi(argv[2]);
    const int ownPort = atoi(argv[3]);
    /* RTLD_NOW resolves the library's functions at load, so one that is missing fails here and not
       in a later call. */
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        printf("load=%s\n", dlerror());
        return 2;
    }
    BIND(StartXMLServer)
    BIND(StopXMLServer)
    BIND(SetParentHandle)
    BIND(InitInterface)
    BIND(GetEventBuffer)
    BIND(DeviceList)
    BIND(SetCallTimeouts)

    SetCallTimeouts(2000, 5000);
    printf("server=%d\n", StartXMLServer(ownPort));
    /* Set before InitInterface, so a notice that follows the registration finds the callback in
       place. */
    SetParentHandle(Notice, NULL, SKERVIL_WM_DLLEVENT);
    char callback[64];
    snprintf(callback, sizeof callback, "xmlrpc://127.0.0.1:%d", ownPort);
    printf("init=%d\n", InitInterface(callback, "81", "127.0.0.1", centralPort));
    /* Into a pipe stdout is fully buffered: without the flush a reader would not see these lines
       until after the wait. */
    fflush(stdout);

    char* events = malloc(SKERVIL_EVENT_BUFFER_SIZE);
    int records = 0;
    /* Ends at the first positive count or after 1500 passes. The notice count is never reset, so
       after the first notice each pass asks for the buffer again until it yields records. */
    for (int waited = 0; waited < 1500 && records <= 0; ++waited) {
        if (atomic_load(&eventNotices) > 0) records = GetEventBuffer(events);
        if (records <= 0) Pause();
    }
    printf("records=%d\n", records);
    printf("event=%s\n", records > 0 ? events : "");
    free(events);

    /* The call is told 8 of the 16 bytes. The fill of 'x' lets bytes 8 and 15 show whether it
       wrote past that. */
    char small[16];
    memset(small, 'x', sizeof small);
    const int needed = DeviceList(small, 8, 0, "127.0.0.1", centralPort);
    printf("needed=%d untouched=%d\n", needed, small[8] == 'x' && small[15] == 'x');
    /* A positive answer serves as the size of the buffer for the second call. */
    if (needed > 0) {
        char* list = malloc((size_t)needed);
        printf("complete=%d\n", DeviceList(list, needed, 0, "127.0.0.1", centralPort));
        printf("list=%s\n", list);
        free(list);
    }
    StopXMLServer();
    SetParentHandle(NULL, NULL, 0);
    /* Comes last because the bound pointers lead into the library: none may be called after this. */
    dlclose(library);
    printf("done=1\n");
    return 0;
}
