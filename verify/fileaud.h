// FILEAUD, the data-file verification module.
//
// The engine loads FILEAUD by program name (FILEAUD.SO), calls its one entry
// once per data file and releases it again:
//
//   FILEAUD(verification call record, status record, summary text)
//
//   call record   989 characters (shared/verify_record.h). FILEAUD writes the
//                 result code (' ' verified, 'U' verified and rewritten, 'E'
//                 error), the count table and, after a rewrite, the folder and
//                 file name of the rewritten file.
//   status record the engine's transfer status area; not used here.
//   summary text  the engine's 5000-character, NUL-terminated report; FILEAUD
//                 appends its summary lines after the first NUL, never clears it.
//                 Before an upload, the lines of a file that failed say
//                 "found, not submitted, dated" instead of "submitted to VEL on".
//
// FILEAUD_WITH_REASON is the same call with a fourth area that receives why
// the file failed, in one line with its numbers (which check, what was
// expected and found, the record where the pass stopped); FILEAUD's error
// panel shows the file's path and the same line under its message.
//
// Every call starts from nothing: no state is kept between calls, nothing is
// thrown, and the entry always returns normally.
//
// Data files on disk
// ------------------
// - A record is a line ending in CR LF, as an ASCII transfer into the
//   fixed-length data sets on VEL's side needs. A bare LF ends a line too.
// - A line shorter than the record length reads as if padded with blanks; a
//   longer one is a reading failure.
// - The last line may lack its line end only when it holds a whole record: a
//   shorter unterminated last line is a truncated record, a reading failure.
// - A trailer whose record count field holds anything but digits is a
//   reading failure too: its count can be neither compared nor raised.
// - Rewritten records are written whole, each followed by CR LF. A rewrite
//   goes to a temporary file beside VELCASE.TRN (etc.) that replaces it only
//   when the pass succeeded; after any failure the old file is left as it was.
// - The expected record count (for the progress gauge only) divides the file
//   size by the record length alone, line ends not counted.
// - Records are counted in full: the trailer's count is compared with the
//   number of records read at the trailer field's whole width, so a file can
//   never pass on the low digits alone.
//
// File status in the error messages ("Return Code: nn")
// -----------------------------------------------------
//   10  end of file on the first read (the "EOF upon Opening" messages)
//   35  file not found (no such file or folder)
//   37  no permission (access refused, read-only file system)
//   34  no space left (disk full, quota, file too large for the file system)
//   30  any other failure, including the record faults listed above and a
//       data file that is a folder or a device
//
// FFS BILL and FFS INCOME headers
// -------------------------------
// Their details and trailers carry the record kind tag in positions 46-52,
// but a header of these files is recognised by "HEADER " in positions 24-30,
// where the one header layout of FFS PROV, FFS BILL and FFS INCOME puts it,
// and where the header generated for a rewrite writes it. All three header
// tests (is the first record a header, is a record a header while grouping,
// is a record a detail) use that one place, so a file rewritten once and
// verified again counts its generated header as a header and gives the same
// counts as the first pass.
//
// Folders
// -------
// Outside the product folder (a current directory holding "/PLX/PLXW") every
// call makes sure that UPLOAD and DOWNLOAD exist in the current directory. An
// upload folder path that does not fit the 100 characters of the call record
// is reported as a folder that could not be created, rather than cut into a
// name that points elsewhere.
//
// Panels
// ------
// TRANSDLG ("File Verification") is refreshed every 10th record; on a file
// of more than about 10,000 records every n-th (n a multiple of 10) so that
// a pass refreshes about a thousand times. Closing FTPIDSET's window counts
// as Cancel.
//
// The pause at the end of a pass goes through the platform clock
// (velos::pause_seconds), so a fake clock makes it free in tests.
#ifndef VELXFR_VERIFY_FILEAUD_H
#define VELXFR_VERIFY_FILEAUD_H

#ifdef __cplusplus
extern "C" {
#endif

typedef void fileaud_entry(char* call_record, char* status_record, char* summary_text);

/* The same call with room for why a file failed, for callers that show it
   (the engine puts it under "(Error)" in its summary text): `reason` gets one
   line without a line end, NUL-terminated and cut to reason_size - 1 bytes;
   it is empty when the result code is not 'E'. The call record keeps its
   layout, so callers of the plain entry see no difference. A verification
   module named otherwise offers it as its entry name followed by
   FILEAUD_REASON_SUFFIX; the engine calls the plain entry when it has none. */
typedef void fileaud_reason_entry(char* call_record, char* status_record, char* summary_text, char* reason,
                                  int reason_size);

#define FILEAUD_REASON_SUFFIX "_WITH_REASON"
#define FILEAUD_REASON_ENTRY_NAME "FILEAUD_WITH_REASON"
#define FILEAUD_REASON_SIZE 400

#define FILEAUD_ENTRY_NAME "FILEAUD"
#define FILEAUD_PROGRAM_NAME "FILEAUD"
#define FILEAUD_CALL_RECORD_SIZE 989
#define FILEAUD_STATUS_RECORD_SIZE 34
#define FILEAUD_SUMMARY_SIZE 5000

#ifdef __cplusplus
}
#endif

#endif
