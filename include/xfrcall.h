/*
 * XFRCALL: start a VELXFR send or receive from the provider's own program.
 *
 * Link with XFRCALL.SO (pkg-config --cflags --libs xfrcall) or load it with
 * dlopen() and look up RunTransferA. One call runs one whole VELXFR session
 * on the caller's thread: the engine shows its own windows (log on, the
 * transfer, the summary) and returns when the user leaves it. The engine's
 * files (VELXFR.CFG, VELXFR-H.LOG, FTPLOG.CSV) are those of the caller's
 * current directory, so change to the installation's data folder first.
 *
 * Calling convention: plain C (extern "C", the platform's C ABI; the caller
 * removes the arguments). The areas belong to the caller; calls are served
 * one at a time: a call made while another thread's call runs waits for it.
 *
 * The three areas:
 *   provider_id  the FTP Provider ID: at most 8 characters, read up to the
 *                first NUL (a shorter C string such as "PRV1" is fine) and
 *                padded with blanks; read only.
 *   mode         1 character; read only. XFRCALL_MODE_SEND and the others
 *                below.
 *   elements     12 signed 4-byte little-endian integers. For entry k (1 to
 *                6) element 2k-2 is the file type number (1 to 6; 0 = entry
 *                not used) and element 2k-1 the entry's result code. Every
 *                element is reduced to its remainder of division by 10000
 *                (sign of the dividend) before it reaches the engine. After
 *                the call the odd elements hold the six result codes; the
 *                even elements are never written.
 */
#ifndef XFRCALL_H
#define XFRCALL_H

#ifdef __cplusplus
extern "C" {
#endif

#define XFRCALL_PROVIDER_ID_SIZE 8
#define XFRCALL_ELEMENT_COUNT 12
#define XFRCALL_ENTRY_COUNT 6

/* Element of entry k (1 to 6). */
#define XFRCALL_TYPE_ELEMENT(k) (2 * (k)-2)
#define XFRCALL_RESULT_ELEMENT(k) (2 * (k)-1)

/* Modes. */
#define XFRCALL_MODE_SEND '1'        /* send the data files of the listed types */
#define XFRCALL_MODE_RECEIVE '2'     /* receive the result files of the listed types */
#define XFRCALL_MODE_RECEIVE_ALL '3' /* receive the result files of every defined type */
#define XFRCALL_MODE_SETTINGS '8'    /* show the file settings */
#define XFRCALL_MODE_TRANSACTION '9' /* return the next transaction number */

/* Entry result codes (odd elements). An entry the engine did not handle
 * keeps the value passed in, reduced modulo 10000. */
#define XFRCALL_ENTRY_DONE 1        /* file sent or received */
#define XFRCALL_ENTRY_RESTORED 2    /* restored from a result backup */
#define XFRCALL_ENTRY_NOT_HANDLED 0 /* not handled */
#define XFRCALL_ENTRY_TRANSFER_ERROR (-1)
#define XFRCALL_ENTRY_VERIFY_ERROR (-2)
#define XFRCALL_ENTRY_NOT_FOUND (-3) /* file missing or empty (send), no result waiting (receive) */

/* RunTransferA's result: the engine's overall result code. */
#define XFRCALL_SUCCESS 0
#define XFRCALL_SOME_FILE_FAILED (-1)
#define XFRCALL_LOGON_CANCELLED (-5)
#define XFRCALL_LOGON_REFUSED_FIRST (-21) /* -21 down to -25: the server refused the logon */
#define XFRCALL_LOGON_REFUSED_LAST (-25)
/* -99 also when VELXFR could not be loaded or an area is NULL: nothing is
 * run or written then, and stderr says why. */
#define XFRCALL_NO_CONNECTION (-99)
/* The mode is none of the five above: VELXFR is not called, nothing is
 * written, and stderr says why. */
#define XFRCALL_BAD_ARGUMENT (-98)
/* In mode '9' the result is the transaction number (1 to 999999999). */

/* The elements are C ints: 4 bytes on every Linux target. */
typedef char xfrcall_int_is_4_bytes[(sizeof(int) == 4) ? 1 : -1];

/* Runs one VELXFR session and writes the six result codes back; returns the
 * engine's overall result code. */
int RunTransferA(const char* provider_id, const char* mode, int* elements);

/* The same steps for callers that bind a program entry by name: no result. */
void DLLCALL(const char* provider_id, const char* mode, int* elements);

#ifdef __cplusplus
}
#endif

#endif
