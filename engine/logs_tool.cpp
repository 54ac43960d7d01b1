#include "engine/logs_tool.h"

#include <algorithm>
#include <string>

#include "shared/config_file.h"
#include "shared/panels/settings_panels.h"
#include "shared/settings/history_log_tools.h"
#include "velpanels/gs.h"

namespace velxfr::engine {

namespace {

settings::HistoryLogWindow history_log_window(Session& s) {
    return {s.windows_dir, s.history_log,
            // The check box of the log settings panel holds the setting in force.
            s.logfile.fields().checked(panels::kDisableClearField),
            [&s](std::string_view message) { s.show_error(message); },
            [&s](std::string_view text, std::string_view style, gs::DefaultReply default_reply) {
                return s.ask_on_main(text, style, default_reply);
            }};
}

}  // namespace

void view_log(Session& s) {
    settings::view_history_log(history_log_window(s));
}

void clear_log(Session& s) {
    settings::clear_history_log(history_log_window(s));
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
