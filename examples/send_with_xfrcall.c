/*
 * How a provider's program starts a VELXFR transfer through XFRCALL.
 *
 *   send_with_xfrcall DATA_FOLDER PROVIDER_ID MODE [TYPE ...]
 *
 * DATA_FOLDER is where VELXFR.CFG and the logs are (the user's VELXFR data
 * folder); MODE is 1 (send), 2 (receive), 3 (receive all) or 9 (transaction
 * number); up to six file type numbers follow. Prints each entry's result
 * and the overall result.
 *
 * Build: cc send_with_xfrcall.c $(pkg-config --cflags --libs xfrcall)
 */
#define _POSIX_C_SOURCE 200112L /* NOLINT(bugprone-reserved-identifier): the POSIX feature test macro */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <xfrcall.h>

static const char* entry_text(int code) {
    switch (code) {
        case XFRCALL_ENTRY_DONE:
            return "Transfer Successful";
        case XFRCALL_ENTRY_RESTORED:
            return "Restored from a result backup";
        case XFRCALL_ENTRY_NOT_HANDLED:
            return "Not handled";
        case XFRCALL_ENTRY_TRANSFER_ERROR:
            return "Transfer error";
        case XFRCALL_ENTRY_VERIFY_ERROR:
            return "Verification error";
        case XFRCALL_ENTRY_NOT_FOUND:
            return "File not found or no results yet";
        default:
            return "Unknown result";
    }
}

int main(int argc, char** argv) {
    char provider_id[XFRCALL_PROVIDER_ID_SIZE];
    int elements[XFRCALL_ELEMENT_COUNT];
    int k;
    int types;
    int result;
    size_t n;

    if (argc < 4 || argc > 4 + XFRCALL_ENTRY_COUNT || strlen(argv[3]) != 1) {
        fputs("usage: send_with_xfrcall DATA_FOLDER PROVIDER_ID MODE [TYPE ...]\n", stderr);
        return 2;
    }
    if (chdir(argv[1]) != 0) {
        perror(argv[1]);
        return 2;
    }
    /* The provider ID is 8 characters, padded with blanks. */
    memset(provider_id, ' ', sizeof provider_id);
    n = strlen(argv[2]);
    memcpy(provider_id, argv[2], n < sizeof provider_id ? n : sizeof provider_id);

    memset(elements, 0, sizeof elements);
    types = argc - 4;
    for (k = 1; k <= types; ++k) elements[XFRCALL_TYPE_ELEMENT(k)] = atoi(argv[3 + k]);

    result = RunTransferA(provider_id, argv[3], elements);

    for (k = 1; k <= types; ++k)
        printf("File type %d: %s (%d)\n", elements[XFRCALL_TYPE_ELEMENT(k)],
               entry_text(elements[XFRCALL_RESULT_ELEMENT(k)]), elements[XFRCALL_RESULT_ELEMENT(k)]);
    if (argv[3][0] == XFRCALL_MODE_TRANSACTION && result > 0)
        printf("Next transaction number: %d\n", result);
    else
        printf("Overall result: %d\n", result);
    return result == XFRCALL_NO_CONNECTION ? 1 : 0;
}
