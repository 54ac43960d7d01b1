/* The result-backup encoder. A backup is one zstd frame that records the
   content size and a checksum of the content, so the standard zstd tool reads
   it too, and any damage to it is found when it is decoded. Both operations
   stream, so a large file never sits in memory, and both write their target
   through a temporary file beside it that is renamed into place only when it
   is complete and on disk: a failure leaves the target as it was and no
   temporary file behind. Encoding reads ahead on one thread, compresses on one
   zstd worker and writes on a third; decoding writes on a thread of its own
   while the calling thread decompresses. Every thread ends with the call. */
#ifndef VELENCODE_H
#define VELENCODE_H

#include <stdint.h>

/* The zstd level backups are written at: the tool's own default, a good
   balance of speed and size for text records. */
#define VELENCODE_LEVEL 3

#ifdef __cplusplus
extern "C" {
#endif

/* Encodes source_path into the backup target_path. 0 = failure. */
int32_t velencode_encode_file(const char* source_path, const char* target_path);

/* Decodes the backup source_path into target_path. Non-zero = success; a
   damaged, truncated or foreign backup is a failure. */
int32_t velencode_decode_file(const char* source_path, const char* target_path);

/* What a restore tells the user: velencode_decode_file's work, with why it
   failed. The target keeps the free disk space every download keeps (1% of
   its file system, at least 64 MiB): a backup whose frame declares more than
   that leaves room for is refused before anything is written, and one that
   grows past it (or past its declared size) stops there. Sources and backups
   are opened without blocking, and only regular files are read. */
#define VELENCODE_DONE 1
#define VELENCODE_DAMAGED 0         /* damaged, truncated, foreign, or not a regular file */
#define VELENCODE_NO_SPACE (-1)     /* not enough free disk space for the decoded file */
#define VELENCODE_WRITE_FAILED (-2) /* the target could not be written (permissions, I/O) */
int32_t velencode_restore_file(const char* source_path, const char* target_path);

#ifdef __cplusplus
}
#endif

#endif
