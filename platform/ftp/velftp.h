// The FTP/FTPS client library: one shared library (libvelftp.so) that every
// deliverable links, so the handle the engine opens is the one SRVLIST and
// XFRGAUGE borrow. A plain C interface: every string is NUL-terminated,
// failure is -1 unless an operation says otherwise, and each handle keeps the
// last reply text and result code of its session.
//
// Handles are small positive numbers (4 bytes) naming a session inside the
// library, so they can be passed through 4-byte fields of the records.
//
// Every wait of a session (connect, each reply, each stretch of a transfer
// without progress) is bounded by the time-out given to velftp_connect; a
// silent server costs that long, never a hang. The bound covers a whole wait
// for a final reply, 1xx replies included; a transfer goes on while bytes
// move and ends after one time-out without progress.
//
// When the control connection is lost (time-out, reset, closed by the
// server), velftp_is_connected returns 0 from then on and the result code is
// VELFTP_ERROR_TIMEOUT, VELFTP_ERROR_CONNECTION_LOST, or, for a later call,
// VELFTP_ERROR_NOT_CONNECTED. A reply the library cannot understand also
// closes it (VELFTP_ERROR_PROTOCOL); velftp_is_connected tells in every case. A command argument, user ID,
// password or server file name holding CR, LF or NUL is refused with -1
// (result code VELFTP_ERROR_ARGUMENT) and nothing is sent. The password never
// appears in the trace or in any text of the library.
#ifndef VELFTP_H
#define VELFTP_H

#include <stdint.h>

#include "velftp_options.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define VELFTP_API __attribute__((visibility("default")))
#else
#define VELFTP_API
#endif

typedef int32_t velftp_handle;

/* connect option flags */
#define VELFTP_OPTION_SECURE 8192 /* explicit TLS (AUTH TLS, PBSZ 0, PROT P); never falls back to plain */

/* transfer type codes */
#define VELFTP_TYPE_BINARY 0 /* TYPE I */
#define VELFTP_TYPE_ASCII 1  /* TYPE A: CR LF line ends go as they stand, a bare LF goes as CR LF */

/* event identifiers for velftp_register_event_callback */
#define VELFTP_EVENT_TRANSFER_START 2048
#define VELFTP_EVENT_TRANSFER_PROGRESS 1024
#define VELFTP_EVENT_TRANSFER_END 512

#define VELFTP_REPLY_BUFFER_SIZE 500

/* Statistics of the running or last transfer. */
typedef struct velftp_transfer_stats {
    uint32_t expected_bytes;    /* size of the file, 0 when unknown */
    uint32_t transferred_bytes; /* bytes moved so far */
    uint32_t bytes_per_second;  /* average rate */
    uint32_t elapsed_seconds;   /* since the transfer started */
} velftp_transfer_stats;

/* Called on the thread that started the put or get, between buffers: once
   at the start, then after every 64 KiB moved or second passed (also while
   the server makes the transfer wait), and once at the end. event is one of
   the VELFTP_EVENT_* values, value carries the bytes moved so far; user_data
   is what was given at registration. The callback may call
   velftp_transfer_status and velftp_send_command(handle, "NOOP", "") on the
   same handle; other operations on it fail with VELFTP_ERROR_BUSY. */
typedef int32_t (*velftp_event_callback)(velftp_handle handle, int32_t event, int32_t value, void* user_data);

/* init_data: items "name=value" separated by ';'; "trace=FILE" appends the
   protocol trace (commands with PASS masked, replies, steps) to FILE. Any
   other item is ignored; NULL or "" sets nothing. Returns 0.
   velftp_connect works without it. */
VELFTP_API int32_t velftp_initialise(const char* init_data, int32_t reserved);
/* Closes every session still open and ends the trace. */
VELFTP_API void velftp_release(void);

/* Connects, reads the greeting and, with VELFTP_OPTION_SECURE, negotiates
   TLS (the server's certificate must verify against the system trust store
   and name host). Port 0 means 21; timeout_seconds <= 0 means 30. Returns a
   handle even when the connection failed, so that the last reply text can
   tell why: plain sentences naming host and port and what to check (a
   refused certificate is described with its subject, issuer, validity and
   SHA-256 fingerprint, which takes more than 500 bytes: read it with a
   larger buffer). velftp_is_connected says whether it succeeded. -1 only
   when no session can be made at all. */
VELFTP_API velftp_handle velftp_connect(const char* host, int32_t port, int32_t reserved1, int32_t reserved2,
                                        int32_t timeout_seconds, int32_t option_flags, int32_t reserved3);
/* 1 while the control connection is up, else 0 (also for an unknown handle,
   and after a time-out or a reply out of step closed the connection). */
VELFTP_API int32_t velftp_is_connected(velftp_handle handle);
/* Sends QUIT and ends the session; the handle is invalid afterwards. */
VELFTP_API int32_t velftp_disconnect(velftp_handle handle);
/* USER, PASS when asked for, and over TLS then PBSZ 0 and PROT P. The
   password is sent as given (the server may take "old/new/new" as a change).
   0 logged on; -1 refused, the last reply text holds the server's whole
   (multi-line) reply. A refused logon may be retried on the same handle. */
VELFTP_API int32_t velftp_log_on(velftp_handle handle, const char* user_id, const char* password, int32_t reserved);

/* Copies the last reply (or error text) into buffer, NUL-terminated; returns
   its length (strlen of buffer: a NUL in a reply becomes a blank). A reply
   longer than size-1 bytes keeps its first line, a line "...", and as many
   of its last lines as fit, so its closing line always survives. */
VELFTP_API int32_t velftp_last_reply_text(velftp_handle handle, char* buffer, int32_t size);
/* The last reply's three-digit code, or a VELFTP_ERROR_* code when the last
   failure was found by the library itself. */
VELFTP_API int32_t velftp_last_result_code(velftp_handle handle);

/* Session options: the meaning of each option number is listed in
   velftp_options.h. Options without a value ignore the value argument. */
VELFTP_API int32_t velftp_set_option(velftp_handle handle, int32_t option, int32_t value);
/* The type for later gets (and for puts given no other): sends TYPE when
   logged on and the server has another type; 0 or -1. */
VELFTP_API int32_t velftp_transfer_type(velftp_handle handle, int32_t type_code);
/* Registers callback for one of the three VELFTP_EVENT_* identifiers
   (NULL removes it); -1 for another identifier. */
VELFTP_API int32_t velftp_register_event_callback(velftp_handle handle, int32_t event, velftp_event_callback callback,
                                                  void* user_data);

/* Sends "word parameter" (or "word" alone for an empty parameter) and reads the reply.
   Returns the reply code, -1 on failure. From the event callback during a
   transfer only NOOP may be sent: it goes out at once, returns 0, and its
   reply is read together with the transfer's final reply, whichever order
   the server sends them in. */
VELFTP_API int32_t velftp_send_command(velftp_handle handle, const char* word, const char* parameter);

/* STOR of local_path in the transfer type transfer_mode (VELFTP_TYPE_*).
   0 only when every byte went out and the server's final reply confirmed
   the transfer; -1 otherwise (a missing local file is refused before the
   server hears of it). Statistics count local bytes, so that for a text
   file the expected and transferred sizes still match. */
VELFTP_API int32_t velftp_put_file(velftp_handle handle, const char* local_path, const char* server_name,
                                   int32_t transfer_mode, int32_t reserved);
/* RETR in the type set by velftp_transfer_type, the bytes kept as received.
   Written to a hidden temporary file beside local_path and renamed over it
   only after the server confirmed the transfer and the data is on disk; a
   failed or cut get returns -1, leaves no partial file and keeps a file
   that was at local_path before. Fewer bytes than the server announced (150
   reply, else SIZE, else its LIST of the file) fail with
   VELFTP_ERROR_SHORT_TRANSFER though the server said done; more fail with
   VELFTP_ERROR_PROTOCOL (ASCII: more than twice the size + 4 KiB), at once
   for an announced size, at the end for a listed one. */
VELFTP_API int32_t velftp_get_file(velftp_handle handle, const char* local_path, const char* server_name,
                                   int32_t reserved1, int32_t reserved2);
/* The running or last transfer: expected size (put: the local file's size;
   get: what the server announced, else 0), bytes moved, average rate and
   elapsed seconds. Returns 0, or -1 for an unknown handle. */
VELFTP_API int32_t velftp_transfer_status(velftp_handle handle, velftp_transfer_stats* stats);
/* 1 when the server accepted the last put or get's transfer command (a 125
   or 150 came), so a data set may exist on the server even if the transfer
   then failed; 0 when it never got that far (refused, or not yet sent);
   -1 for an unknown handle. */
VELFTP_API int32_t velftp_transfer_accepted(velftp_handle handle);
/* DELE; 0 or -1. */
VELFTP_API int32_t velftp_delete_file(velftp_handle handle, const char* server_name);

/* Listing (NLST). open returns > 0 (the number of names) when at least one
   entry matched, 0 when nothing matches (including a 550 reply), -1 on
   failure; next_entry returns 0 while an entry is current (also for the
   first), 1 at the end, -1 without an open listing; entry_name returns the
   name's length (> 0) when the buffer holds it, -1 (and an empty buffer) when
   there is no current entry or the name does not fit: a name is never cut. */
VELFTP_API int32_t velftp_open_listing(velftp_handle handle, const char* pattern, int32_t reserved);
VELFTP_API int32_t velftp_next_entry(velftp_handle handle);
VELFTP_API int32_t velftp_entry_name(velftp_handle handle, char* buffer, int32_t size);
VELFTP_API int32_t velftp_close_listing(velftp_handle handle);

#ifdef __cplusplus
}
#endif

#endif
