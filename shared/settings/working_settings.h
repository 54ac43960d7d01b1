// The settings panels as a running program's working settings.
//
// The field areas of FTPSPECS, FTPTYPES, FTPBACKP, FTPLOGP and FTP-IP are
// loaded from the configuration record once at start; from then on they,
// not the record, are the settings in force: what the user edits takes
// effect as soon as a panel returns, and only a Save copies it into the
// record. The record stays what VELXFR.CFG holds, so a program's own saves
// (a transaction number, a user ID) never write unsaved edits.
#pragma once

#include <string>

#include "shared/config_record.h"
#include "shared/fixed_width.h"
#include "shared/panels/settings_panels.h"
#include "velpanels/areas.h"

namespace velxfr::settings {

// The caller's settings panels; the caller owns them for its whole run.
struct Panels {
    gs::Panel& specs;
    gs::Panel& types;
    gs::Panel& backup;
    gs::Panel& logfile;
    gs::Panel& email;
    gs::Panel& ip;
};

// FTPSPECS's 41 fields lie as the record's positions 181 to 2134: the file
// specifications, Verify Files and the verification module.
inline constexpr Field kSpecsBlock{config::kFileSpecs.offset, config::kVerifyModule.end() - config::kFileSpecs.offset};

// A record field of that block, placed within FTPSPECS's field area.
[[nodiscard]] constexpr Field in_specs_block(Field record_field) noexcept {
    return Field{record_field.offset - kSpecsBlock.offset, record_field.width};
}

// Loads every panel's fields from the record (FTPEMAIL too, though it is
// loaded again at each opening).
void load_from_record(const Panels& p, config::View record);

// ---- reading the working settings ----------------------------------------

// A field of the file specification block (spec_field(type, ...),
// kVerifyFiles, kVerifyModule) as FTPSPECS holds it now.
[[nodiscard]] FieldView spec_setting(gs::Panel& specs, Field record_field) noexcept;
[[nodiscard]] FieldSpan spec_setting_span(gs::Panel& specs, Field record_field) noexcept;

// A folder as the working settings hold it: up to its first NUL, without
// the blanks a panel pads typed text with (only a Save turns them into
// NULs, and on this platform a trailing blank would name another folder).
[[nodiscard]] std::string_view folder_text(FieldView folder) noexcept;

// Upload and download PC paths of a type from FTPSPECS: the folder as above
// joined to the name up to its first blank; empty when either is empty.
[[nodiscard]] std::string upload_pc_path(gs::Panel& specs, int type);
[[nodiscard]] std::string download_pc_path(gs::Panel& specs, int type);

// Trailing blanks become NULs, as every Save stores folders and descriptions.
void trailing_blanks_to_nul(FieldSpan field) noexcept;

}  // namespace velxfr::settings
