/*
 * Implements what a Session does beyond holding state: it edits the summary text in the main
 * panel's own field, shows errors and questions, saves the configuration and clears passwords. The
 * object works on the caller's call record through a span, so that record must outlive it.
 */
#include "engine/session.h"

#include <utility>

#include "shared/config_file.h"
#include "shared/summary_text.h"
#include "shared/transaction_number.h"

namespace velxfr::engine {

Session::Session(callrec::Span record) : call(record) {
    field_span(status_record, status::kShowFlag)[0] = '1';
}

Session::~Session() {
    wipe_passwords();
}

void Session::wipe_passwords() noexcept {
    for (const auto& [panel, field] :
         {std::pair{&logon, panels::kLogonPasswordField}, std::pair{&change, panels::kNewPasswordField},
          std::pair{&change, panels::kNewPasswordAgainField}}) {
        const gs::FieldArea fields = panel->fields();
        // The blanks come after the wipe so that the field ends as an empty one, whatever bytes
        // the wipe left.
        velos::wipe(fields.bytes(field));
        fields.fill(field, ' ');
    }
}

std::string_view Session::summary_text() {
    return summary::text(summary());
}

void Session::clear_summary() {
    summary::clear(summary());
}

void Session::append_summary(std::string_view text) {
    (void)summary::append(summary(), text);  // a full summary keeps what fits
}

void Session::show_error(std::string_view message) {
    panels::show_error(error, message);
}

std::uint16_t Session::ask_on_main(std::string_view text, std::string_view style, gs::DefaultReply default_reply) {
    main.set_message(text, style, default_reply);
    return main.refresh();
}

void Session::save_config() {
    // Defaults in memory must not replace settings this run could not read.
    if (!config_readable) return;
    // Later saves are still attempted after a failure; only their message is held back.
    const config::SaveResult saved = config::save_keeping_transaction_number(config_file, config);
    if (saved.ok() || config_save_failure_shown) return;
    config_save_failure_shown = true;
    show_error(saved.message);
}

}  // namespace velxfr::engine
