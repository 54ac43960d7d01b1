// The public header's numbers are the ones the bridge and the engine use: a
// change on either side that the other misses fails the build here.
#include "bridge/bridge_run.h"
#include "bridge/call_areas.h"
#include "shared/call_record.h"
#include "shared/result_codes.h"
#include "xfrcall.h"

namespace velxfr::bridge {

static_assert(XFRCALL_PROVIDER_ID_SIZE == kProviderIdSize);
// fill_call_record copies kProviderIdSize characters into this field without comparing widths, so
// a narrower field would be overrun.
static_assert(XFRCALL_PROVIDER_ID_SIZE == callrec::kProviderId.width);
static_assert(XFRCALL_ELEMENT_COUNT == kElementCount);
static_assert(XFRCALL_ENTRY_COUNT == callrec::kEntryCount);
static_assert(XFRCALL_ELEMENT_COUNT == 2 * XFRCALL_ENTRY_COUNT);
// Together with the next assertion this pins both ends of the public index macros to the 2k-2 and
// 2k-1 layout that fill_call_record reads: entry 1 uses elements 0 and 1, and the last entry's
// result is the last element.
static_assert(XFRCALL_TYPE_ELEMENT(1) == 0 && XFRCALL_RESULT_ELEMENT(1) == 1);
static_assert(XFRCALL_RESULT_ELEMENT(XFRCALL_ENTRY_COUNT) == XFRCALL_ELEMENT_COUNT - 1);

// The caller's mode character goes into the record untranslated, and known_mode and dispatch
// compare it with the callrec constants. A differing public value would be refused or would start
// other work.
static_assert(XFRCALL_MODE_SEND == callrec::kModeSend);
static_assert(XFRCALL_MODE_RECEIVE == callrec::kModeReceive);
static_assert(XFRCALL_MODE_RECEIVE_ALL == callrec::kModeReceiveAll);
static_assert(XFRCALL_MODE_SETTINGS == callrec::kModeSettings);
static_assert(XFRCALL_MODE_TRANSACTION == callrec::kModeTransactionNumber);

// write_back_results hands the entry codes over without mapping them, so the public names must
// have the engine's own numbers.
static_assert(XFRCALL_ENTRY_DONE == result::kDone);
static_assert(XFRCALL_ENTRY_RESTORED == result::kRestored);
static_assert(XFRCALL_ENTRY_NOT_HANDLED == result::kNotHandled);
static_assert(XFRCALL_ENTRY_TRANSFER_ERROR == result::kTransferError);
static_assert(XFRCALL_ENTRY_VERIFY_ERROR == result::kVerifyError);
static_assert(XFRCALL_ENTRY_NOT_FOUND == result::kMissing);

// These are overall codes, which run_bridge returns just as the record holds them.
static_assert(XFRCALL_SUCCESS == result::kSuccess);
static_assert(XFRCALL_SOME_FILE_FAILED == result::kSomeFailed);
static_assert(XFRCALL_LOGON_CANCELLED == result::kLogonCancelled);
static_assert(XFRCALL_LOGON_REFUSED_FIRST == result::kLogonRefusedFirst);
static_assert(XFRCALL_LOGON_REFUSED_LAST == result::kLogonRefusedLast);
static_assert(XFRCALL_NO_CONNECTION == result::kNoConnection);
// With the line above, one value covers two cases: a caller cannot tell by the code whether the
// engine was not bound or had no connection.
static_assert(XFRCALL_NO_CONNECTION == kEngineNotLoaded);
static_assert(XFRCALL_BAD_ARGUMENT == kBadArgument);

}  // namespace velxfr::bridge
