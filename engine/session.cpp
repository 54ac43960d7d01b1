#include "engine/session.h"

#include "shared/config_file.h"
#include "shared/summary_text.h"

namespace velxfr::engine {

Session::Session(callrec::Span record) : call(record) {
    field_span(status_record, status::kShowFlag)[0] = '1';
}

std::string_view Session::summary_text() {
    return summary::text(summary());
}

void Session::clear_summary() {
    summary::clear(summary());
}

void Session::append_summary(std::string_view text) {
    (void)summary::append(summary(), text);
}

void Session::show_error(std::string_view message) {
    panels::show_error(error, message);
}

std::uint16_t Session::ask_on_main(std::string_view text, std::string_view style) {
    main.set_message(text, style);
    return main.refresh();
}

void Session::save_config() {
    // Not reported: a configuration that cannot be written leaves the old
    // file whole and the call goes on with what it holds.
    (void)config::rewrite_config(config_file, config);
}

}  // namespace velxfr::engine
