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

#ifdef __cplusplus
}
#endif

#endif
