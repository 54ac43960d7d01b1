#include "serverlist/server_view.h"

#include "serverlist/server_list.h"
#include "serverlist/srvlist_panels.h"
#include "shared/clock_values.h"
#include "shared/config_file.h"
#include "shared/logs.h"
#include "shared/panels/message_styles.h"
#include "velos/clock.h"
#include "velos/directories.h"

namespace velxfr::srvlist {
namespace {

struct View {
    velftp_handle handle = 0;
    config::Record record{};
    clock::Values now;
    Today today;
    gs::Panel list{kHstVfymp};
    gs::Panel warning{kHstDelmp};
};

struct Selected {
    int type = 0;
    std::string name;
};

// Row 0 means no selection and gives type 0 with an empty name, which delete_selected turns away.
// Otherwise the two digits are joined, so "03" gives 3.
Selected selected_file(gs::Panel& list) {
    const gs::ListArea lists = list.lists();
    const int row = lists.selected_row(1);
    if (row == 0) return {};
    const std::span<char> text = lists.row(1, row);
    const FieldView type = field_view(text, kRowType);
    Selected s;
    s.type = (type[0] - '0') * 10 + (type[1] - '0');
    s.name = std::string(text_to_nul(field_view(text, kRowName)));
    return s;
}

void log_deletion(const View& v, const Selected& file) {
    // The sent date is worked out again from the name, by the same rule that filled the list; a
    // part that cannot be read is logged empty.
    const SentAt at = sent_at(file.name, v.today.day_of_year, v.today.year).value_or(SentAt{});
    const std::string submit_date = shown_date(at.date);
    const std::string submit_time = shown_time(at.time);
    const logs::Deletion entry{v.now.date, v.now.time, field_view(v.record, config::description_field(file.type)),
                               submit_date, submit_time};
    const std::string path =
        logs::history_log_path(field_view(v.record, config::kLogFolder), velos::current_directory());
    // Not reported: the deletion itself has happened either way.
    (void)logs::append_deletion(path, entry);
}

void delete_selected(View& v) {
    if (v.list.fields().text(kSelectionField) == kNoSelection) {
        v.list.set_message(kNotSelectedText, panels::kStyleWarningOk);
        return;
    }
    const Selected file = selected_file(v.list);
    if (file.type < 1 || file.type > config::kMaxFileTypes || file.name.empty()) return;
    (void)v.warning.show();  // a warning: its only reply is Ok
    // Yes deletes a file VEL has not processed yet: Enter alone keeps it.
    v.list.set_message(kSureText, panels::kStyleQuestionYesNo, gs::DefaultReply::no);
    if (v.list.refresh() != gs::kReplyYesOfYesNo) return;
    if (velftp_delete_file(v.handle, delete_name(v.record, file.type, file.name).c_str()) < 0) {
        v.list.set_message(kDeleteFailedText, panels::kStyleWarningOk);
        return;
    }
    log_deletion(v, file);
    // The list is read from the server again, so the deleted file is gone
    // from it and nothing else is assumed.
    build_list(v.list, v.handle, v.record, v.today);
    (void)v.list.refresh();  // a repaint: nothing to wait for
}

}  // namespace

void run_server_view(velftp_handle handle) {
    View v;
    v.handle = handle;
    // Not checked: without a readable file the list is simply empty.
    (void)config::read_config_as_is(std::string(config::kFileName), v.record);
    const velos::LocalTime t = velos::now();
    v.now = clock::make_values({t.year, t.month, t.day, t.hour, t.minute});
    // Day and year come from the same clock reading, so they cannot fall on different sides of a
    // new year.
    v.today = Today{v.now.day_of_year, t.year};
    build_list(v.list, v.handle, v.record, v.today);
    for (;;) {
        const std::uint16_t event = v.list.show();
        if (event == kExit || gs::is_close_event(event)) break;
        if (event == kDeleteSelected) delete_selected(v);
    }
    v.list.close();
}

}  // namespace velxfr::srvlist
