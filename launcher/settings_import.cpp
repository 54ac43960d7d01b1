/*
 * Takes over the settings and logs of a Windows copy in separate steps. plan_import reads and
 * checks the settings file, maps its paths to the data folder and lists the files to copy;
 * describe_plan puts that plan into words, and apply_import carries it out. The plan links them,
 * so it must come from a plan_import that returned true. In apply_import the settings are saved
 * before any log or backup is copied, and later failures are gathered in the outcome without
 * undoing the save.
 */
#include "launcher/settings_import.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "shared/config_file.h"
#include "shared/settings/working_settings.h"
#include "velos/ascii.h"
#include "velos/file_ops.h"
#include "velos/path.h"

namespace velxfr::launcher {
namespace {

namespace fs = std::filesystem;

// Upper case is required: find_in upper-cases the names it meets, so "ftplog.csv" matches
// FTPLOG.CSV, but it compares with this list as it stands.
inline constexpr std::string_view kLogNames[] = {"VELXFR-H.LOG", "FTPLOG.CSV"};

// The plain file in `folder` whose name is `name` in any letter case, as a
// Windows copy may have lowered it; empty when there is none.
std::string find_in(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    const fs::path exact = folder / std::string(name);
    // The exact spelling wins where a folder holds both; the scan below is a fallback.
    if (fs::is_regular_file(exact, ec)) return exact.string();
    // Errors go into `ec` and end the scan, so a missing or unreadable folder gives an empty
    // result, not an exception.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (velos::to_ascii_upper(it->path().filename().string()) == name && it->is_regular_file(ec))
            return it->path().string();
    return {};
}

std::vector<std::string> backups_in(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = velos::to_ascii_upper(it->path().filename().string());
        // Longer than 5 means something stands before the suffix: "A.RSLT" passes, a file named
        // just ".RSLT" does not.
        if (name.size() > 5 && name.ends_with(".RSLT") && it->is_regular_file(ec)) out.push_back(it->path().string());
    }
    return out;
}

// The layout checks a record passes before it replaces anything: a
// transaction number of nine digits and a port of digits (or nothing).
std::string layout_problem(config::View record) {
    if (!config::transaction_number(record)) return "its transaction number (positions 2412 to 2420) is not 9 digits";
    const std::string_view port = text_trimmed(field_view(record, config::kPort));
    for (const char c : port)
        if (c < '0' || c > '9') return "its port (positions 2392 to 2395) is not a number";
    return {};
}

// The folder under the Windows copy that stood for `mapped` (a folder now
// in the data folder), when it is there.
fs::path source_counterpart(const fs::path& source, const std::string& data_folder, const std::string& mapped) {
    if (mapped.empty() || !mapped.starts_with(data_folder)) return source;
    // With data folder /d and source /win, a mapped /d/LOGS becomes /win/LOGS; if that is no
    // folder, the source itself is searched.
    const fs::path candidate = source / fs::path(mapped).lexically_relative(data_folder);
    std::error_code ec;
    return fs::is_directory(candidate, ec) ? candidate : source;
}

// Empty when the path was not mapped, which sends source_counterpart back to the source folder.
std::string mapped_folder(const ImportPlan& plan, std::string_view what) {
    for (const MappedPath& p : plan.mapping.mapped)
        if (p.what == what) return p.mapped;
    return {};
}

std::string folder_of(config::View record, Field f, const std::string& data_folder) {
    const std::string_view text = settings::folder_text(field_view(record, f));
    return text.empty() ? data_folder : std::string(text);
}

void plan_copies(ImportPlan& plan, const fs::path& source, const std::string& data_folder) {
    const fs::path log_source = source_counterpart(source, data_folder, mapped_folder(plan, "Log folder"));
    const std::string log_target = folder_of(plan.record, config::kLogFolder, data_folder);
    for (const std::string_view name : kLogNames) {
        std::string from = find_in(log_source, name);
        // The top folder is a second try, so each log is planned once at most, with the mapped
        // folder's copy first.
        if (from.empty()) from = find_in(source, name);
        if (!from.empty()) plan.copies.push_back({from, velos::join(log_target, name)});
    }
    const fs::path backup_source = source_counterpart(source, data_folder, mapped_folder(plan, "Result backup folder"));
    const std::string backup_target = folder_of(plan.record, config::kBackupFolder, data_folder);
    std::vector<fs::path> folders{backup_source};
    // Without this test a backup would be listed twice when both are the same folder.
    if (backup_source != source) folders.push_back(source);
    for (const fs::path& folder : folders)
        for (const std::string& from : backups_in(folder))
            plan.copies.push_back({from, velos::join(backup_target, fs::path(from).filename().string())});
}

bool is_newer_or_same(const std::string& target, const std::string& source) {
    std::error_code a;
    std::error_code b;
    const auto t = fs::last_write_time(target, a);
    const auto s = fs::last_write_time(source, b);
    // An unreadable time counts as older, so apply_import keeps the target aside and replaces it;
    // equal times count as newer and leave it alone.
    return !a && !b && t >= s;
}

}  // namespace

std::string site_directory() {
    const char* dir = std::getenv(std::string(kSiteDirEnv).c_str());
    // An empty variable counts as unset.
    return dir != nullptr && *dir != '\0' ? std::string(dir) : std::string(kDefaultSiteDir);
}

std::string before_import_name(const std::string& file) {
    // The added ending also keeps a set-aside backup from ending in .RSLT, so backups_in passes
    // over it.
    return file + ".before-import-" + config::utc_stamp();
}

bool plan_import(const std::string& path, const std::string& data_folder, ImportPlan& plan, std::string& why) {
    std::error_code ec;
    fs::path file = path;
    if (fs::is_directory(file, ec)) {
        const std::string found = find_in(file, config::kFileName);
        if (found.empty()) {
            why = "The folder " + path + " holds no VELXFR.CFG.";
            return false;
        }
        file = found;
    }
    std::string problem;
    switch (config::read_config_as_is(file.string(), plan.record, &problem)) {
        case config::PeekStatus::read:
            break;
        case config::PeekStatus::missing:
            why = "The settings file " + file.string() + " does not exist.";
            return false;
        case config::PeekStatus::unusable:
            why = "The settings file " + file.string() + " cannot be imported: " + problem + ".";
            return false;
    }
    problem = layout_problem(plan.record);
    if (!problem.empty()) {
        why = "The settings file " + file.string() + " cannot be imported: " + problem + ".";
        return false;
    }
    plan.source_config = file.string();
    plan.mapping = map_windows_paths(plan.record, data_folder);
    // A bare file name has an empty parent; "." makes the search use the current folder.
    // plan_copies comes after the mapping because it looks up the mapped folders.
    plan_copies(plan, file.parent_path().empty() ? fs::path(".") : file.parent_path(), data_folder);
    return true;
}

std::string describe_plan(const ImportPlan& plan) {
    std::string out = "Settings file: " + plan.source_config + "\r\n";
    const auto number = config::transaction_number(plan.record);
    out += "FTP Provider ID: " + std::string(text_trimmed(field_view(plan.record, config::kProviderId))) +
           "   Server: " + std::string(text_to_blank(field_view(plan.record, config::kHostName))) + ", port " +
           std::string(text_trimmed(field_view(plan.record, config::kPort))) +
           "   Next transaction #: " + std::to_string(number.value_or(0)) + "\r\n";
    const std::string mapping = describe_mapping(plan.mapping);
    if (!mapping.empty()) out += "\r\n" + mapping;
    if (!plan.copies.empty()) {
        out += "\r\nCopied too (never over a newer file):\r\n";
        for (const FileCopy& c : plan.copies) out += "  " + c.from + "  ->  " + c.to + "\r\n";
    }
    out += "\r\nImport uses these settings from now on; Cancel keeps the settings in use.\r\n";
    return out;
}

ImportOutcome apply_import(const ImportPlan& plan, const std::string& config_file, bool keep_old) {
    ImportOutcome out;
    if (keep_old && velos::file_exists(config_file)) {
        out.kept_as = before_import_name(config_file);
        const velos::Status kept = velos::copy_file(config_file, out.kept_as, true);
        if (!kept.ok()) {
            // Without its copy the old file is never replaced.
            out.problems.push_back("The current settings could not be kept aside: " + kept.text());
            out.kept_as.clear();
            return out;
        }
    }
    // A folder that cannot be made is reported but does not stop the import.
    for (const std::string& failed : make_mapped_folders(plan.mapping))
        out.problems.push_back("Folder not made: " + failed);
    // The copies wait for this: if the save fails, no log or backup has been touched.
    const config::SaveResult saved = config::rewrite_config(config_file, plan.record);
    if (!saved.ok()) {
        out.problems.push_back(saved.message);
        return out;
    }
    out.saved = true;
    for (const FileCopy& c : plan.copies) {
        std::error_code ec;
        fs::create_directories(fs::path(c.to).parent_path(), ec);
        if (velos::file_exists(c.to)) {
            std::uintmax_t size = fs::file_size(c.to, ec);
            // The size decides too: an empty target is replaced whatever its date, while one of 10
            // bytes with the same or a later time than its source is skipped. An unreadable size
            // also skips.
            if (ec || (size > 0 && is_newer_or_same(c.to, c.from))) {
                out.skipped.push_back(c.to);
                continue;
            }
            // An older file here stays, under the same kind of name as the settings.
            const std::string aside = before_import_name(c.to);
            // A target that cannot be kept aside is skipped, so its content is not lost; an empty
            // one needs no copy.
            if (size > 0 && !velos::copy_file(c.to, aside, true).ok()) {
                out.skipped.push_back(c.to);
                continue;
            }
            (void)velos::delete_file(c.to);  // a file left here makes the copy below fail, and say so
        }
        const velos::Status copied = velos::copy_file(c.from, c.to, true);
        // A failed copy leaves `saved` true, and the loop goes on with the next file.
        if (!copied.ok()) out.problems.push_back("Not copied: " + copied.text());
    }
    return out;
}

}  // namespace velxfr::launcher
