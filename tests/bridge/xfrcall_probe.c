/*
 * A provider's program as the tests play it: loads XFRCALL with dlopen,
 * calls one of its entries once and prints what came back.
 *
 *   xfrcall_probe FOLDER LIBRARY ENTRY MODE PROVIDER E0 ... E11
 *
 * Runs in FOLDER. ENTRY is RunTransferA or DLLCALL; PROVIDER is padded with
 * blanks to 8 characters, except "cstr:ID", passed as the C string ID as it
 * lies among the arguments (what follows its NUL is the next argument), and
 * "null", passed as a NULL pointer. Prints "result R" (RunTransferA only), then
 * "elements E0 ... E11" and "areas kept" or "areas written". Exit status 0
 * after the call, 2 for bad arguments, 3 when the library or entry is missing.
 */
#define _POSIX_C_SOURCE 200112L

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "xfrcall.h"

typedef int run_transfer_fn(const char*, const char*, int*);
typedef void dllcall_fn(const char*, const char*, int*);

static int parse_elements(char** args, int* elements) {
    int i;
    for (i = 0; i < XFRCALL_ELEMENT_COUNT; ++i) {
        char* end = NULL;
        long v = strtol(args[i], &end, 10);
        if (end == args[i] || *end != '\0' || v < -2147483647L - 1 || v > 2147483647L) return 0;
        elements[i] = (int)v;
    }
    return 1;
}

static void print_elements(const int* elements) {
    int i;
    printf("elements");
    for (i = 0; i < XFRCALL_ELEMENT_COUNT; ++i) printf(" %d", elements[i]);
    printf("\n");
}

int main(int argc, char** argv) {
    char provider[XFRCALL_PROVIDER_ID_SIZE];
    char provider_before[XFRCALL_PROVIDER_ID_SIZE];
    const char* provider_area = provider;
    char mode;
    char mode_before;
    int elements[XFRCALL_ELEMENT_COUNT];
    void* library;
    void* entry;
    size_t n;

    if (argc != 6 + XFRCALL_ELEMENT_COUNT || !parse_elements(argv + 6, elements)) {
        fputs("usage: xfrcall_probe FOLDER LIBRARY ENTRY MODE PROVIDER E0 ... E11\n", stderr);
        return 2;
    }
    if (chdir(argv[1]) != 0) {
        perror(argv[1]);
        return 2;
    }
    memset(provider, ' ', sizeof provider);
    n = strlen(argv[5]);
    memcpy(provider, argv[5], n < sizeof provider ? n : sizeof provider);
    memcpy(provider_before, provider, sizeof provider);
    if (strncmp(argv[5], "cstr:", 5) == 0) provider_area = argv[5] + 5;
    if (strcmp(argv[5], "null") == 0) provider_area = NULL;
    mode = mode_before = argv[4][0];

    library = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "%s\n", dlerror());
        return 3;
    }
    entry = dlsym(library, argv[3]);
    if (entry == NULL) {
        fprintf(stderr, "no entry %s\n", argv[3]);
        return 3;
    }
    if (strcmp(argv[3], "DLLCALL") == 0) {
        dllcall_fn* call;
        *(void**)(&call) = entry;
        call(provider_area, &mode, elements);
    } else {
        run_transfer_fn* call;
        *(void**)(&call) = entry;
        printf("result %d\n", call(provider_area, &mode, elements));
    }
    print_elements(elements);
    printf("areas %s\n",
           memcmp(provider, provider_before, sizeof provider) == 0 && mode == mode_before ? "kept" : "written");
    dlclose(library);
    return 0;
}
