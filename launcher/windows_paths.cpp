/*
 * Rewrites the Windows folders in a settings record as folders under the data folder.
 * map_windows_paths gathers the Windows paths, works out from them which folder was the
 * installation, then maps each path by comparing components; what can't be mapped is blanked in
 * the record and listed. The resulting PathMapping then feeds make_mapped_folders, which creates
 * the folders, and describe_mapping, which words the result for the user.
 */
#include "launcher/windows_paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "shared/settings/working_settings.h"
#include "velos/ascii.h"
#include "velos/path.h"

namespace velxfr::launcher {
namespace {

struct PathFieldName {
    Field field;
    std::string what;
};

// Falls back to the number, as in "Type 4", when the type has no description.
std::string type_name(config::View record, int type) {
    const std::string_view d = settings::folder_text(field_view(record, config::description_field(type)));
    return d.empty() ? "Type " + std::to_string(type) : std::string(d);
}

// The order here is also the order in which the installation folder is searched for and the
// results are listed.
std::vector<PathFieldName> folder_fields(config::View record) {
    std::vector<PathFieldName> out;
    for (int type = 1; type <= config::kMaxFileTypes; ++type) {
        // Type 6 receives only: its upload part is one unused field.
        if (type != 6)
            out.push_back(
                {config::spec_field(type, config::kUploadFolder), type_name(record, type) + " upload folder"});
        out.push_back(
            {config::spec_field(type, config::kDownloadFolder), type_name(record, type) + " download folder"});
    }
    out.push_back({config::kBackupFolder, "Result backup folder"});
    out.push_back({config::kLogFolder, "Log folder"});
    return out;
}

std::string field_path(config::View record, Field f) {
    return std::string(settings::folder_text(field_view(record, f)));
}

// Components of a Windows path, drive included ("C:", "VELXFR", "UPLOAD").
std::vector<std::string> components(std::string_view path) {
    // Empty parts are dropped, so doubled or trailing separators don't matter:
    // "C:\VELXFR\\UPLOAD\" gives "C:", "VELXFR", "UPLOAD".
    std::vector<std::string> out;
    std::string part;
    for (const char c : path) {
        if (c == '\\' || c == '/') {
            if (!part.empty()) out.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) out.push_back(part);
    return out;
}

bool same_component(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return velos::ascii_upper(x) == velos::ascii_upper(y);
           });
}

bool has_drive(std::string_view path) {
    // The cast is needed because isalpha is undefined for a negative char, which accented letters
    // can be.
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) != 0 && path[1] == ':';
}

// The first match wins. At least two components are required so that something remains after the
// last is dropped: "D:\UPLOAD" gives just "D:".
std::vector<std::string> install_folder_of(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) {
        if (!has_drive(p)) continue;
        const std::vector<std::string> parts = components(p);
        if (parts.size() >= 2 && (same_component(parts.back(), "UPLOAD") || same_component(parts.back(), "DOWNLOAD")))
            return {parts.begin(), parts.end() - 1};
    }
    return {"C:", "VELXFR"};
}

std::string windows_text(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "\\") + p;
    if (parts.size() == 1) out += '\\';  // "C:\", the drive's root
    return out;
}

// The data-folder path for `path`, or empty when it lies outside the
// installation folder or cannot be named safely.
std::string mapped_path(std::string_view path, const std::vector<std::string>& install,
                        const std::string& data_folder) {
    if (!has_drive(path)) return {};
    const std::vector<std::string> parts = components(path);
    // Guards the indexing below: a path shorter than the installation's can't lie inside it.
    if (parts.size() < install.size()) return {};
    // Whole components are compared, so C:\VELXFR2\DATA isn't taken for a folder inside C:\VELXFR.
    for (std::size_t i = 0; i < install.size(); ++i)
        if (!same_component(parts[i], install[i])) return {};
    std::string out = data_folder;
    for (std::size_t i = install.size(); i < parts.size(); ++i) {
        const std::string& p = parts[i];
        if (p == ".") continue;
        // One ".." refuses the whole path, even where it would end up inside again, and a colon
        // past the prefix does the same.
        if (p == ".." || p.find(':') != std::string::npos) return {};
        out = velos::join(out, p);
    }
    return out;
}

}  // namespace

bool is_windows_path(std::string_view path) noexcept {
    return has_drive(path) || path.find('\\') != std::string_view::npos;
}

// Two passes, because the installation folder depends on all the paths and must be known before
// the first is rewritten.
PathMapping map_windows_paths(config::Span record, const std::string& data_folder) {
    PathMapping m;
    const std::vector<PathFieldName> fields = folder_fields(record);
    std::vector<std::string> windows;
    for (const PathFieldName& f : fields) {
        const std::string p = field_path(record, f.field);
        if (is_windows_path(p)) windows.push_back(p);
    }
    const std::vector<std::string> install = install_folder_of(windows);
    m.install_folder = windows_text(install);
    for (const PathFieldName& f : fields) {
        const std::string p = field_path(record, f.field);
        if (!is_windows_path(p)) continue;
        const FieldSpan span = field_span(record, f.field);
        std::string to = mapped_path(p, install, data_folder);
        // An equal length is refused too, which leaves room for at least one NUL behind the path.
        if (to.size() >= span.size()) to.clear();  // a cut path would name another folder
        // Folders are stored NUL-padded, as a folder dialog leaves them.
        set_text(span, to, '\0');
        (to.empty() ? m.left_blank : m.mapped).push_back({f.what, p, to});
    }
    const std::string manual = field_path(record, config::kManualPath);
    if (is_windows_path(manual)) {
        fill(field_span(record, config::kManualPath), '\0');
        m.manual_left_blank = true;
    }
    return m;
}

// One failure doesn't stop the rest, and a folder that already exists is no error.
std::vector<std::string> make_mapped_folders(const PathMapping& mapping) {
    std::vector<std::string> failed;
    for (const MappedPath& p : mapping.mapped) {
        std::error_code ec;
        std::filesystem::create_directories(p.mapped, ec);
        if (ec) failed.push_back(p.mapped + " (" + ec.message() + ")");
    }
    return failed;
}

// Sections without entries are left out, and a blank line is put just between those that appear.
std::string describe_mapping(const PathMapping& m) {
    std::string out;
    if (!m.mapped.empty()) {
        out += "Folders of the Windows installation " + m.install_folder + ", now in this data folder:\r\n";
        for (const MappedPath& p : m.mapped) out += "  " + p.what + ": " + p.windows + "  ->  " + p.mapped + "\r\n";
    }
    if (!m.left_blank.empty()) {
        if (!out.empty()) out += "\r\n";
        out += "Windows folders outside " + m.install_folder +
               ", left blank: choose them under Settings, File Settings:\r\n";
        for (const MappedPath& p : m.left_blank) out += "  " + p.what + ": " + p.windows + "\r\n";
    }
    if (m.manual_left_blank) {
        if (!out.empty()) out += "\r\n";
        out += "The Windows manual path is left blank: Help opens the guide installed with VELXFR.\r\n";
    }
    return out;
}

}  // namespace velxfr::launcher
