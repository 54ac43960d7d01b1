/*
 * Works on the configuration record as one block of fixed fields, reading and changing fields in
 * place by their offsets. The PC paths are joined from a folder and a name field of one file type,
 * and the transaction number is kept as digits in the record, so advancing it means reading,
 * counting and writing back.
 */
#include "shared/config_record.h"

#include <algorithm>

#include "velos/path.h"

namespace velxfr::config {

namespace {

bool valid_type(int n) noexcept {
    return n >= 1 && n <= kMaxFileTypes;
}

void only_one_or_zero(Span record, Field flag) noexcept {
    // A blank, a NUL or another character becomes '0', which agrees with flag_on, where only '1'
    // counts as on.
    char& c = record[flag.offset];
    if (c != '1') c = '0';
}

}  // namespace

Record default_record() noexcept {
    Record r;
    r.fill(' ');
    // Positions 181 to 2134: file specifications, Verify Files flag and the
    // verification module name start as binary zeros.
    std::fill(r.begin() + static_cast<std::ptrdiff_t>(kFileSpecs.offset),
              r.begin() + static_cast<std::ptrdiff_t>(kVerifyModule.end()), '\0');
    set_text(field_span(r, kTransactionNumber), "000000001");
    return r;
}

bool flag_on(View record, Field flag) noexcept {
    const FieldView v = field_view(record, flag);
    return !v.empty() && v[0] == '1';
}

// Counting stops at the first description that is all NUL: with types 1, 2 and 4 filled in, the
// result is 2.
int file_type_count(View record) noexcept {
    for (int n = 1; n <= kMaxFileTypes; ++n) {
        if (is_all_nul(field_view(record, description_field(n)))) return n - 1;
    }
    return kMaxFileTypes;
}

void normalise(Span record) noexcept {
    only_one_or_zero(record, kKeepServerFiles);
    only_one_or_zero(record, kUploadTypeOverride);
    only_one_or_zero(record, kRestrictedSelector);
    const FieldSpan log_folder = field_span(record, kLogFolder);
    if (is_all_blank(log_folder)) fill(log_folder, '\0');
}

std::string join_folder_and_name(FieldView folder_field, FieldView name_field) {
    const std::string_view folder = text_to_nul(folder_field);
    const std::string_view name = text_to_blank(name_field);
    // With one part empty, the join would name a bare folder or a file in the wrong place.
    if (folder.empty() || name.empty()) return {};
    return velos::join(folder, name);
}

std::string upload_pc_path(View record, int type) {
    if (!valid_type(type)) return {};
    return join_folder_and_name(field_view(record, spec_field(type, kUploadFolder)),
                                field_view(record, spec_field(type, kUploadName)));
}

std::string download_pc_path(View record, int type) {
    if (!valid_type(type)) return {};
    return join_folder_and_name(field_view(record, spec_field(type, kDownloadFolder)),
                                field_view(record, spec_field(type, kDownloadName)));
}

std::optional<std::uint32_t> transaction_number(View record) noexcept {
    const auto v = read_digits(field_view(record, kTransactionNumber));
    if (!v) return std::nullopt;
    // Nine digits are at most 999999999, which fits in 32 bits.
    return static_cast<std::uint32_t>(*v);
}

std::uint32_t advance_transaction_number(Span record) noexcept {
    const auto current = transaction_number(record);
    // A field that does not read as a number starts again at 1.
    const std::uint32_t next = current ? next_transaction_number(*current) : 1u;
    // Always fits: next is at most 999999999.
    (void)write_digits(field_span(record, kTransactionNumber), next);
    return next;
}

}  // namespace velxfr::config
