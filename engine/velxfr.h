// The engine's one entry, for the programs that load VELXFR by its program
// name (the launcher, the bridge, tests): look up "VELXFR" in the loaded
// module and call it with the caller's 37-byte engine call record. The call
// runs one whole session on the caller's thread and returns normally; the
// result codes are then in the record.
#ifndef VELXFR_ENGINE_VELXFR_H
#define VELXFR_ENGINE_VELXFR_H

#ifdef __cplusplus
extern "C" {
#endif

typedef void velxfr_entry(char* call_record);

#define VELXFR_ENTRY_NAME "VELXFR"
#define VELXFR_PROGRAM_NAME "VELXFR"
#define VELXFR_CALL_RECORD_SIZE 37

#ifdef __cplusplus
}
#endif

#endif
