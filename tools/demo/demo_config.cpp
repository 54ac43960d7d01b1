/*
 * Turns the table kFileTypes into a configuration record and into the data sets a simulated server
 * starts with. build_config checks port, user ID and folder before it fills a default record field
 * by field, while account_user_id can fetch a user ID from an account file. The record keeps the
 * server names as templates, whereas result_seeds resolves them, and both use the same
 * kProviderId. Functions that can fail return nothing and explain themselves through why.
 */
#include "tools/demo/demo_config.h"

#include <fstream>

#include "shared/fixed_width.h"

namespace velxfr::demo {
namespace {

std::string without_quotes(std::string_view name) {
    // The size test keeps a lone quote, which is both front and back, from being taken for a pair.
    if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') name = name.substr(1, name.size() - 2);
    return std::string(name);
}

std::string with_provider_id(std::string_view name_template) {
    std::string out;
    for (const char c : name_template) {
        if (c == '@')
            out += kProviderId;
        else
            out += c;
    }
    return out;
}

// A folder as a folder browser leaves it: padded with NULs, so it is used up
// to its first NUL and never with trailing blanks. It must leave room for
// that NUL, or a reader would take the field's full width.
bool set_folder(config::Span record, Field field, const std::string& folder, std::string& why) {
    // A folder of exactly the field's width is refused too, since no NUL could follow it.
    if (folder.size() >= field.width) {
        why = "the folder " + folder + " is longer than the " + std::to_string(field.width - 1) +
              " characters the configuration can hold";
        return false;
    }
    set_text(field_span(record, field), folder, '\0');
    return true;
}

}  // namespace

std::vector<Seed> result_seeds() {
    std::vector<Seed> seeds;
    for (const FileType& t : kFileTypes) {
        // Upload-only types such as 2 have empty download names and yield no seed.
        if (t.download_name.empty() || t.download_server_name.empty()) continue;
        // For type 6, "'VELP.VOUCHER.@'" becomes VELP.VOUCHER.DEM12345, which starts as
        // VOUCHER.RSL.
        seeds.push_back(
            {t.type, without_quotes(with_provider_id(t.download_server_name)), std::string(t.download_name)});
    }
    return seeds;
}

std::optional<std::string> account_user_id(const std::string& account_file, std::string& why) {
    std::ifstream in(account_file);
    if (!in) {
        why = "cannot read the account file " + account_file;
        return std::nullopt;
    }
    std::string line;
    while (std::getline(in, line)) {
        // Counting the carriage return as blank lets an empty line with a CRLF ending be skipped
        // like any other empty line.
        const auto start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') continue;
        const auto colon = line.find(':', start);
        // The first line that is neither blank nor a comment decides: without a colon, or with
        // nothing before it, the search ends and later lines are not tried.
        if (colon == std::string::npos || colon == start) break;
        // For "  DEMO:x" start is 2 and colon 6, so four characters from position 2 give "DEMO".
        return line.substr(start, colon - start);
    }
    why = account_file + " holds no USER:PASSWORD line";
    return std::nullopt;
}

std::optional<config::Record> build_config(const std::string& demo_folder, int port, std::string_view user_id,
                                           std::string& why) {
    if (port < 1 || port > 9999) {
        why = "the port " + std::to_string(port) + " does not fit the configuration's four digits";
        return std::nullopt;
    }
    if (user_id.empty() || user_id.size() > config::kUserId.width) {
        why = "the user ID must have 1 to 8 characters";
        return std::nullopt;
    }
    // The empty test must come first, as front() here and back() below need at least one
    // character.
    if (demo_folder.empty() || demo_folder.front() != '/') {
        why = "the demo folder must be an absolute path";
        return std::nullopt;
    }
    // Ensures a single slash before the subfolder: "/tmp/demo" and "/tmp/demo/" both lead to
    // "/tmp/demo/data".
    const std::string base = demo_folder.back() == '/' ? demo_folder : demo_folder + "/";

    config::Record record = config::default_record();
    // A view onto record, so everything written through r ends up in the value returned.
    const config::Span r(record);
    for (const FileType& t : kFileTypes) {
        set_text(field_span(r, config::description_field(t.type)), t.description);
        // A side without a name keeps what the default record holds, as the upload side of type 6
        // does.
        if (!t.upload_name.empty()) {
            if (!set_folder(r, config::spec_field(t.type, config::kUploadFolder), base + std::string(kDataFolder), why))
                return std::nullopt;
            set_text(field_span(r, config::spec_field(t.type, config::kUploadName)), t.upload_name);
            // Stored with its quotes, "@" and "#" untouched; nothing is substituted here.
            set_text(field_span(r, config::spec_field(t.type, config::kUploadServerName)), t.upload_server_name);
            set_text(field_span(r, config::spec_field(t.type, config::kRecordLength)), t.record_length);
        }
        if (!t.download_name.empty()) {
            if (!set_folder(r, config::spec_field(t.type, config::kDownloadFolder), base + std::string(kDownloadFolder),
                            why))
                return std::nullopt;
            set_text(field_span(r, config::spec_field(t.type, config::kDownloadName)), t.download_name);
            set_text(field_span(r, config::spec_field(t.type, config::kDownloadServerName)), t.download_server_name);
        }
    }
    field_span(r, config::kVerifyFiles)[0] = '1';
    set_text(field_span(r, config::kVerifyModule), kVerifyModule);
    field_span(r, config::kBackupFlag)[0] = '1';
    if (!set_folder(r, config::kBackupFolder, base + std::string(kBackupFolder), why)) return std::nullopt;
    field_span(r, config::kKeepServerFiles)[0] = '0';
    field_span(r, config::kUploadTypeOverride)[0] = '0';
    // The same ID that result_seeds puts in for "@", so the record and the seeded data set names
    // agree.
    set_text(field_span(r, config::kProviderId), kProviderId);
    set_text(field_span(r, config::kUserId), user_id);
    set_text(field_span(r, config::kPrimaryEmail), kPrimaryEmail);
    set_text(field_span(r, config::kSecondaryEmail), kSecondaryEmail);
    set_text(field_span(r, config::kHostName), kHost);
    if (!write_digits(field_span(r, config::kPort), static_cast<std::uint64_t>(port))) return std::nullopt;
    field_span(r, config::kSslFlag)[0] = '0';
    // The logs go to the current directory, the demo folder.
    fill(field_span(r, config::kLogFolder), '\0');
    // No manual is installed: an all-NUL path disables its menu entries.
    fill(field_span(r, config::kManualPath), '\0');
    return record;
}

}  // namespace velxfr::demo
