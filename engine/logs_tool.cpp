#include "engine/logs_tool.h"

#include <algorithm>
#include <string>

#include "shared/config_file.h"
#include "velos/file_ops.h"
#include "velos/process.h"
#include "velpanels/gs.h"

namespace velxfr::engine {

void view_log(Session& s) {
    int exit_code = 0;
    // The transfer window stays drawn, and takes no input, until the viewer returns.
    gs::OutsideWait busy;
    const velos::Status started =
        velos::run_and_wait(velos::notepad_command(s.windows_dir, s.history_log), &exit_code, [&] { busy.tick(); });
    // A viewer that cannot start, or gives up (no editor, no desktop), would
    // otherwise leave the user looking at nothing.
    const std::string failure = logs::view_failure_text(s.history_log, started.ok(), started.text(), exit_code);
    if (!failure.empty()) s.show_error(failure);
}

void clear_log(Session& s) {
    // The check box of the log settings panel holds the setting in force.
    if (s.logfile.fields().checked(panels::kDisableClearField)) {
        (void)s.ask_on_main(kClearDisabledText, panels::kStyleWarningOk);  // its only reply is Ok
        return;
    }
    // Yes deletes the history: Enter alone keeps it.
    if (s.ask_on_main(kClearQuestionText, panels::kStyleQuestionYesNo, gs::DefaultReply::no) != gs::kReplyYesOfYesNo)
        return;
    if (!velos::delete_file(s.history_log).ok()) {
        s.show_error(kClearFailedText);
        return;
    }
    // A new, empty log: appending nothing creates it, and keeps one that
    // another program has started meanwhile.
    (void)logs::append_bytes(s.history_log, {});  // a log that cannot be made is not reported
}

void append_transcript(Session& s) {
    (void)logs::append_transcript(s.history_log, s.summary());  // a log that cannot be written is not reported
}

logs::CsvRow csv_row(Session& s, std::string_view tran_type, int type, std::int16_t result_code,
                     FieldView count_entry) {
    const int t = std::clamp(type, 1, config::kMaxFileTypes);
    const auto& names = tran_type == logs::kTranTypeSend ? s.upload_names : s.download_names;
    logs::CsvRow row;
    row.transaction_number = field_view(s.config, config::kTransactionNumber);
    row.date = s.clock.date;
    row.tran_type = tran_type;
    row.description = s.types.fields().bytes(t);
    row.pc_file_name = names[static_cast<std::size_t>(t)];
    row.entry = count_entry;
    row.result_code = result_code;
    return row;
}

void append_csv_rows(Session& s, std::span<const logs::CsvRow> rows) {
    (void)logs::append_csv_lines(s.csv_log, rows);  // a log that cannot be written is not reported
}

void advance_transaction_number(Session& s) {
    // The number in memory moves on even when the file cannot be written,
    // so this run's logs never repeat it; a failed save is shown once.
    (void)config::advance_transaction_number(s.config);
    s.save_config();
}

}  // namespace velxfr::engine
