/*
 * Brings VEL's settings file into the data folder, from the site folder at a first start or from a
 * file the user names. Both ways run plan_import, which fills an ImportPlan or gives a reason for
 * refusing, and then apply_import, which saves and returns an ImportOutcome. The user's way puts a
 * preview panel and, where settings would be lost, a question between the two, so a refusal or a
 * No leaves the settings in use as they are. import_from also replaces the record in memory, while
 * copy_site_settings leaves l.config untouched.
 */
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "launcher/import_panel.h"
#include "launcher/launcher.h"
#include "launcher/settings_import.h"
#include "shared/panels/message_styles.h"
#include "velos/directories.h"
#include "velos/file_ops.h"
#include "velos/path.h"

namespace velxfr::launcher {
namespace {

static_assert(kReplaceQuestion.size() <= gs::kMessageWidth);

inline constexpr gs::FileFilter kImportFilters[] = {{"VELXFR Settings File", "VELXFR.CFG"}, {"All Files", "*.*"}};

std::string lines(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& i : items) out += "  " + i + "\r\n";
    return out;
}

// After the import: what did not go as planned, in one message.
void report_outcome(Launcher& l, const ImportOutcome& o) {
    std::string text;
    if (!o.kept_as.empty()) text += "The previous settings are kept as " + o.kept_as + ".\r\n";
    if (!o.skipped.empty()) text += "\r\nNot copied, a newer file is here already:\r\n" + lines(o.skipped);
    if (!o.problems.empty()) text += "\r\n" + lines(o.problems);
    // A kept copy alone is no trouble: the short notice appears, and the copy's name is shown only
    // beside a skipped file or a problem.
    if (o.skipped.empty() && o.problems.empty()) {
        l.notice(kImportedText, 1);
        return;
    }
    l.show_error(std::string(kImportedText) + "\r\n\r\n" + text);
}

}  // namespace

void copy_site_settings(Launcher& l) {
    // Only a data folder that has no settings file at all takes the site's.
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as a file that is there. A
    // status that cannot be read also ends here, as its type is not not_found.
    if (std::filesystem::symlink_status(l.config_file, ec).type() != std::filesystem::file_type::not_found) return;
    const std::string site = velos::join(site_directory(), config::kFileName);
    if (!velos::file_exists(site)) return;
    ImportPlan plan;
    std::string why;
    if (!plan_import(site, l.current_dir, plan, why)) {
        l.show_error("VEL's settings file for this computer was not copied:\r\n" + why +
                     "\r\n\r\nThe default settings are in use. Ask your administrator for VEL's settings file, or "
                     "import it under Settings, Import Settings File...");
        return;
    }
    plan.copies.clear();  // the site folder holds settings, not a user's history
    // false: nothing was there before, so there is no old file to keep.
    const ImportOutcome o = apply_import(plan, l.config_file, false);
    if (!o.saved || !o.problems.empty()) {
        l.show_error("VEL's settings file " + site + " could not be copied into this data folder:\r\n" +
                     lines(o.problems));
        return;
    }
    if (!plan.mapping.left_blank.empty() || plan.mapping.manual_left_blank)
        l.show_error("VEL's settings file " + site + " was copied into this data folder.\r\n\r\n" +
                     describe_mapping(plan.mapping));
}

void import_settings(Launcher& l) {
    gs::FileDialogRequest request;
    request.owner = l.main.window();
    request.title = kImportTitle;
    request.filters = kImportFilters;
    // VEL's file arrives by mail, download or USB stick, all reached from the
    // home folder; the data folder holds only this user's own settings.
    const std::string home = velos::home_directory();
    request.initial_folder = home.empty() ? l.current_dir : home;
    const gs::DialogResult chosen = gs::open_file(request);
    if (chosen.status != gs::DialogStatus::chosen) return;
    (void)import_from(l, chosen.path);  // every outcome has been shown
}

bool import_from(Launcher& l, const std::string& path) {
    ImportPlan plan;
    std::string why;
    if (!plan_import(path, l.current_dir, plan, why)) {
        l.show_error(why +
                     "\r\n\r\nThe settings in use are unchanged. Choose the VELXFR.CFG that VEL sent you; if that "
                     "is the file chosen, ask VEL to send it again.");
        return false;
    }
    gs::Panel preview(kXfrImprt);
    preview.fields().set(kImportTextField, describe_plan(plan), '\0');
    const std::uint16_t event = preview.show();
    preview.close();
    // Closing the window counts as Cancel; only Import goes on.
    if (event != kImportGo) return false;
    // A default file written by this start needs neither question nor kept copy; this one flag
    // decides both.
    const bool keep_old = velos::file_exists(l.config_file) && !l.config_is_fresh_default;
    // Replacing settings is the destructive answer: Enter alone keeps them.
    if (keep_old && l.ask(kReplaceQuestion, panels::kStyleQuestionYesNo, gs::DefaultReply::no) != gs::kReplyYesOfYesNo)
        return false;
    const ImportOutcome o = apply_import(plan, l.config_file, keep_old);
    if (!o.saved) {
        l.show_error("The settings were not imported; the settings in use are unchanged.\r\n\r\n" + lines(o.problems));
        return false;
    }
    // Reached only after a successful save, so memory and file agree. load_from_config works from
    // l.config, so the record goes in first; config_readable lets later saves through again.
    l.config = plan.record;
    l.config_readable = true;
    l.config_is_fresh_default = false;
    load_from_config(l);
    report_outcome(l, o);
    return true;
}

}  // namespace velxfr::launcher
