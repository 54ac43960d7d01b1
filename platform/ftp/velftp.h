// The FTP/FTPS client library: one shared library (libvelftp.so) that every
// deliverable links, so the handle the engine opens is the one SRVLIST and
// XFRGAUGE borrow. A plain C interface: every string is NUL-terminated,
// failure is -1 unless an operation says otherwise, and each handle keeps the
// last reply text and result code of its session.
//
// Handles are small positive numbers (4 bytes) naming a session inside the
// library, so they can be passed through 4-byte fields of the records.
#ifndef VELFTP_H
#define VELFTP_H

#include <stdint.h>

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

/* Called on the thread that started the put or get, between buffers.
   event is one of the VELFTP_EVENT_* values, value carries the bytes moved
   so far; user_data is what was given at registration. */
typedef int32_t (*velftp_event_callback)(velftp_handle handle, int32_t event, int32_t value,
                                         void* user_data);

VELFTP_API int32_t velftp_initialise(const char* init_data, int32_t reserved);
VELFTP_API void velftp_release(void);

VELFTP_API velftp_handle velftp_connect(const char* host, int32_t port, int32_t reserved1,
                                        int32_t reserved2, int32_t timeout_seconds,
                                        int32_t option_flags, int32_t reserved3);
VELFTP_API int32_t velftp_is_connected(velftp_handle handle);
VELFTP_API int32_t velftp_disconnect(velftp_handle handle);
VELFTP_API int32_t velftp_log_on(velftp_handle handle, const char* user_id, const char* password,
                                 int32_t reserved);

/* Copies the last reply (or error text) into buffer, cut to size-1 bytes and
   NUL-terminated; returns its length. */
VELFTP_API int32_t velftp_last_reply_text(velftp_handle handle, char* buffer, int32_t size);
VELFTP_API int32_t velftp_last_result_code(velftp_handle handle);

/* Session options: the meaning of each option number is listed in
   velftp_options.h. Options without a value ignore the value argument. */
VELFTP_API int32_t velftp_set_option(velftp_handle handle, int32_t option, int32_t value);
VELFTP_API int32_t velftp_transfer_type(velftp_handle handle, int32_t type_code);
VELFTP_API int32_t velftp_register_event_callback(velftp_handle handle, int32_t event,
                                                  velftp_event_callback callback,
                                                  void* user_data);

/* Sends "word parameter" (or "word" alone for an empty parameter) and reads the reply.
   Returns the reply code, -1 on failure. */
VELFTP_API int32_t velftp_send_command(velftp_handle handle, const char* word,
                                       const char* parameter);

VELFTP_API int32_t velftp_put_file(velftp_handle handle, const char* local_path,
                                   const char* server_name, int32_t transfer_mode,
                                   int32_t reserved);
VELFTP_API int32_t velftp_get_file(velftp_handle handle, const char* local_path,
                                   const char* server_name, int32_t reserved1,
                                   int32_t reserved2);
VELFTP_API int32_t velftp_transfer_status(velftp_handle handle, velftp_transfer_stats* stats);
VELFTP_API int32_t velftp_delete_file(velftp_handle handle, const char* server_name);

/* Listing (NLST). open returns > 0 when at least one entry matched; next_entry
   returns 0 while an entry is current (also for the first); entry_name returns
   the name's length (> 0) when the buffer holds it. */
VELFTP_API int32_t velftp_open_listing(velftp_handle handle, const char* pattern, int32_t reserved);
VELFTP_API int32_t velftp_next_entry(velftp_handle handle);
VELFTP_API int32_t velftp_entry_name(velftp_handle handle, char* buffer, int32_t size);
VELFTP_API int32_t velftp_close_listing(velftp_handle handle);

#ifdef __cplusplus
}
#endif

#endif
