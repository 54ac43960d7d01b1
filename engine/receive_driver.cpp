#include "engine/receive_driver.h"

#include "engine/download.h"
#include "engine/logs_tool.h"
#include "engine/transaction.h"
#include "shared/result_codes.h"

namespace velxfr::engine {

void run_receive_transaction(Session& s) {
    // Failed downloads and rejected files (still on the server) wait again.
    run_passes_with_retry(s, run_download_pass, kDownloadAgainQuestion, {result::kTransferError, result::kVerifyError});
    s.append_summary(kReceiveDoneText);
    append_transcript(s);
    end_transaction(s);
}

}  // namespace velxfr::engine
