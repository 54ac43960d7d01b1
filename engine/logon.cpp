#include "engine/logon.h"

#include <algorithm>
#include <utility>

#include "engine/connection.h"
#include "engine/main_panel.h"
#include "engine/status_callback.h"
#include "shared/result_codes.h"
#include "velos/secret.h"

namespace velxfr::engine {
namespace {

enum class Effect : std::uint8_t { alert_user, alert_password, change, change_no_cancel, none };

struct RefusalRow {
    std::string_view fragment;
    std::int32_t result;
    std::string_view message;
    Effect effect;
};

// The security service's errno codes in a refused logon's reply. Order
// matters: a later row found in the same reply decides the code and the text.
constexpr RefusalRow kRefusals[] = {
    {"errno=143", -21, "The Username is unknown!\r\n\r\nTry Again!", Effect::alert_user},
    {"errno=111", -22, "The PASSWORD is not valid\r\nfor the User ID entered...\r\n\r\nTry Again!",
     Effect::alert_password},
    {"errno=169", -23,
     "The NEW PASSWORD is not valid!\r\n\r\n(Used within past twelve months, Equal to\r\n"
     " current password, Invalid format!)\r\n\r\nTry Again!",
     Effect::change},
    {"errno=168", -24, "Your Password has Expired!\r\nPlease Enter a new password...", Effect::change_no_cancel},
    {"errno=163", -25, "Password Revoked!\r\n\r\nPlease call VEL Network Services to\r\nre-instate your password...",
     Effect::none},
};
static_assert(kRefusals[0].result == result::kLogonRefusedFirst);
static_assert(kRefusals[4].result == result::kLogonRefusedLast);

// A value that cannot be sent: the field is marked and the user told on the
// panel itself, before anything reaches the server.
void refuse_input(gs::Panel& panel, int field, std::string_view text) {
    panel.set_colours(field, kAlertColours);
    panel.set_focus(field);
    panel.set_message(text, panels::kStyleErrorOk);
    (void)panel.refresh();  // its only reply is Ok
}

void logged_on(Session& s, bool password_changed, std::string_view user_sent) {
    s.set_overall(result::kSuccess);
    if (password_changed) s.logon_notice = "Password changed for " + std::string(user_sent) + ".\r\n\r\n";
    s.logged_on = true;
    s.main.disable(panels::kMainOk, false);
    // The user ID as sent, NULs in place of its blanks, is offered next time.
    const std::span<char> user = s.logon.fields().bytes(panels::kLogonUserField);
    const FieldSpan stored = field_span(s.config, config::kUserId);
    if (!std::equal(user.begin(), user.end(), stored.begin(), stored.end())) {
        copy_field(stored, user);
        s.save_config();
    }
    set_session_options(s);
    register_status_callback(s);
}

void refused(Session& s) {
    const Refusal r = classify_refusal(last_reply(s.handle));
    if (r.result) s.set_overall(*r.result);
    if (r.alert_user) s.logon.set_colours(panels::kLogonUserField, kAlertColours);
    if (r.alert_password) s.logon.set_colours(panels::kLogonPasswordField, kAlertColours);
    if (r.focus != 0) s.logon.set_focus(r.focus);
    if (r.change_password) {
        s.logon.fields().set_checked(panels::kLogonChangeField, true);
        s.password_retry = true;
    }
    if (r.disable_change_cancel) s.change.disable(panels::kChangeCancel);
    s.show_error(r.message);
}

// One logon attempt with what the panel holds. False when the user gave up
// the logon on the password change panel.
bool attempt(Session& s) {
    const gs::FieldArea fields = s.logon.fields();
    if (holds_command_break(fields.bytes(panels::kLogonUserField))) {
        refuse_input(s.logon, panels::kLogonUserField, kUserIdUnusableText);
        return true;
    }
    if (holds_command_break(fields.bytes(panels::kLogonPasswordField))) {
        refuse_input(s.logon, panels::kLogonPasswordField, kPasswordUnusableText);
        return true;
    }
    std::string password = password_string(fields.bytes(panels::kLogonPasswordField));
    const std::string user = user_id_string(fields.bytes(panels::kLogonUserField));
    const bool change = fields.checked(panels::kLogonChangeField);
    if (change) fields.set_checked(panels::kLogonChangeField, false);
    // Made in place: a copy would leave the passwords in a temporary.
    std::optional<std::string> changed = change ? run_password_change(s, password) : std::nullopt;
    if (change && !changed) {
        velos::wipe(password);
        return false;
    }
    const bool changing = changed && *changed != password;
    // A server that went away since is connected to again first.
    reconnect_if_lost(s);
    const bool accepted = velftp_log_on(s.handle, user.c_str(), (changed ? *changed : password).c_str(), 0) != -1;
    velos::wipe(password);
    if (changed) velos::wipe(*changed);
    if (accepted) {
        logged_on(s, changing, user);
    } else {
        refused(s);
    }
    return true;
}

// Giving up without Cancel (a closed window): -5 unless a failure the user
// has just been shown is in force, which then stays the call's result.
void give_up(Session& s) {
    s.password_retry = false;
    if (!s.logged_on && s.overall() == result::kSuccess) s.set_overall(result::kLogonCancelled);
}

}  // namespace

Refusal classify_refusal(std::string_view reply) {
    Refusal r;
    r.message = std::string(reply);
    for (const RefusalRow& row : kRefusals) {
        if (reply.find(row.fragment) == std::string_view::npos) continue;
        r.result = row.result;
        r.message = std::string(row.message);
        switch (row.effect) {
            case Effect::alert_user:
                r.alert_user = true;
                r.focus = panels::kLogonUserField;
                break;
            case Effect::alert_password:
                r.alert_password = true;
                r.focus = panels::kLogonPasswordField;
                break;
            case Effect::change_no_cancel:
                r.disable_change_cancel = true;
                [[fallthrough]];
            case Effect::change:
                r.change_password = true;
                break;
            case Effect::none:
                break;
        }
    }
    return r;
}

std::string user_id_string(std::span<char> user_field) {
    blanks_to_nul(user_field);
    return std::string(text_to_nul(user_field));
}

std::string password_string(FieldView password_field) {
    return std::string(text_to_blank(password_field));
}

std::string change_password_string(FieldView old_password, FieldView first, FieldView again) {
    const std::string_view old_text = text_to_blank(old_password);
    const std::string_view again_text = text_to_blank(again);
    const std::string_view first_text = text_to_blank(first);
    std::string text;
    // One buffer for the whole text, so that no smaller one is freed with
    // a password in it; the caller wipes this one.
    text.reserve(old_text.size() + again_text.size() + first_text.size() + 2);
    text.append(old_text).append("/").append(again_text).append("/").append(first_text);
    return text;
}

bool holds_command_break(FieldView field) noexcept {
    std::size_t end = field.size();
    while (end > 0 && (field[end - 1] == ' ' || field[end - 1] == '\0')) --end;
    return std::any_of(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(end),
                       [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

std::optional<std::string> run_password_change(Session& s, const std::string& plain) {
    const gs::FieldArea fields = s.change.fields();
    const FieldView first = fields.bytes(panels::kNewPasswordField);
    const FieldView again = fields.bytes(panels::kNewPasswordAgainField);
    std::optional<std::string> result = plain;
    for (;;) {
        const std::uint16_t event = s.change.show();
        s.change.set_colours(panels::kNewPasswordField, kNormalColours);
        s.change.set_colours(panels::kNewPasswordAgainField, kNormalColours);
        const bool equal = std::equal(first.begin(), first.end(), again.begin(), again.end());
        if (event == panels::kChangeOk) {
            if (holds_command_break(first) || holds_command_break(again)) {
                refuse_input(s.change,
                             holds_command_break(first) ? panels::kNewPasswordField : panels::kNewPasswordAgainField,
                             kPasswordUnusableText);
                continue;
            }
            if (equal) {
                velos::wipe(*result);
                result = change_password_string(FieldView(plain.data(), plain.size()), first, again);
                break;
            }
            s.show_error(kPasswordsDifferText);
            s.set_overall(result::kSomeFailed);
            continue;
        }
        // Cancel, or the window closed: the logon goes on with the plain
        // password. Closing never reopens the panel, so a runtime that can
        // show nothing more cannot keep the engine here; and where Cancel is
        // disabled, closing is the way out of the logon.
        if (gs::is_close_event(event) && s.change.control().is_disabled(s.change.definition(), panels::kChangeCancel)) {
            velos::wipe(*result);
            result.reset();
            break;
        }
        if (event == panels::kChangeCancel || gs::is_close_event(event) || equal) break;
    }
    s.change.close();
    return result;
}

void run_logon(Session& s) {
    if (!s.holding_password) s.holding_password.emplace();
    show_connection_status(s);
    (void)s.main.refresh();  // a repaint: nothing to wait for
    s.logon.set_focus(panels::kLogonPasswordField);
    for (;;) {
        const bool retry = s.password_retry;
        // After the server asked for a new password the panel only shows
        // itself: the password change opens at once.
        const std::uint16_t event = retry ? s.logon.refresh() : s.logon.show();
        s.logon.set_colours(panels::kLogonUserField, kNormalColours);
        s.logon.set_colours(panels::kLogonPasswordField, kNormalColours);
        if (gs::is_close_event(event)) {
            give_up(s);
            break;
        }
        if (event == panels::kLogonOk || retry) {
            s.password_retry = false;
            if (s.connected && !attempt(s)) {
                give_up(s);
                break;
            }
        }
        const bool cancel = event == panels::kLogonCancel;
        if (cancel && !s.logged_on) s.set_overall(result::kLogonCancelled);
        if (s.logged_on || cancel) break;
    }
    s.logon.close();
}

void run_connect_item(Session& s) {
    if (s.logged_on) {
        if (s.ask_on_main(kAlreadyConnectedText, panels::kStyleQuestionYesNo) != gs::kReplyYesOfYesNo) return;
        reconnect(s);
    }
    s.message_refresh = true;
    run_logon(s);
}

void log_on_again(Session& s) {
    run_logon(s);
    show_connection_status(s);
    add_logon_notice(s);
}

void add_logon_notice(Session& s) {
    if (s.logon_notice.empty()) return;
    s.append_summary(s.logon_notice);
    s.logon_notice.clear();
}

bool ready_to_transfer_again(Session& s) {
    if (!s.connection_lost) return true;
    log_on_again(s);
    if (s.logged_on) return true;
    s.set_overall(result::kSomeFailed);
    return false;
}

}  // namespace velxfr::engine
