#include "verify/verifier.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "shared/config_file.h"
#include "shared/config_record.h"
#include "shared/panels/ftperror.h"
#include "shared/transaction_number.h"
#include "velos/clock.h"
#include "velos/file_ops.h"
#include "velos/file_search.h"
#include "velos/path.h"
#include "velpanels/areas.h"
#include "verify/fileaud_panels.h"
#include "verify/layouts.h"
#include "verify/progress_gauge.h"
#include "verify/reasons.h"
#include "verify/record_io.h"
#include "verify/summary.h"

namespace velxfr::fileaud {
namespace {

constexpr std::string_view kProductFolder = "/PLX/PLXW";
constexpr std::size_t kFolderWidth = 100;
constexpr std::size_t kMaxCurrentDirectory = 260;
constexpr unsigned kPassEndPause = 2;  // seconds, so the last gauge can be seen

constexpr std::string_view kUploadFolderMessage =
    "Upload Folder could not be created!\r\n\n(Possible Network Rights issue...)";
constexpr std::string_view kIdentityMessage = "Primary User-ID and Email Notification fields must be entered!";

// End of file on the first read: the conventional "at end" status.
constexpr FileStatus kStatusAtEnd{{'1', '0'}};

// The configuration record, or NULs throughout when it cannot be read;
// FILEAUD neither creates nor reports it.
config::Record read_configuration(const std::string& path) {
    config::Record record{};
    if (config::read_config_as_is(path, record) != config::PeekStatus::read) record.fill('\0');
    return record;
}

class Call {
public:
    Call(verifyrec::Span call, std::span<char> summary, const Environment& env)
        : rec_(call), summary_(summary), env_(env) {}

    // Why the file failed (empty when it did not).
    std::string run() {
        if (!start_up()) return reason_;
        const char type = verifyrec::file_type(rec_);
        if (type >= '1' && type <= '5') {
            record_pass();
        } else if (type == '6' && verifyrec::mode(rec_) == verifyrec::kModeAfterDownload) {
            voucher_pass();
        }
        if (!stopped_) close_all();
        // A file that failed before an upload is not sent: its lines must not say it was submitted.
        if (verifyrec::result(rec_) == verifyrec::kResultError && verifyrec::mode(rec_) == verifyrec::kModeBeforeUpload)
            mark_not_submitted(summary_, summary_start_);
        return reason_;
    }

private:
    // ---- start-up ----------------------------------------------------------

    bool start_up() {
        state_ = PassState{};
        verifyrec::set_entries_in_use(rec_, 0);
        verifyrec::set_result(rec_, verifyrec::kResultVerified);
        const auto nul = std::find(summary_.begin(), summary_.end(), '\0');
        summary_start_ = static_cast<std::size_t>(nul - summary_.begin());

        const std::string& cwd = env_.current_directory;
        cfg_ = read_configuration(velos::join(cwd, config::kFileName));
        // The engine that called took its number before the file moved on.
        if (const auto reserved = config::reserved_transaction_number(velos::join(cwd, config::kFileName)))
            set_text(field_span(cfg_, config::kTransactionNumber), *reserved);
        product_ = cwd.find(kProductFolder) != std::string::npos;
        if (!product_ && (!make_folders() || !check_identity())) return false;

        marker_ = submission_marker(cfg_);
        verifyrec::set_result(rec_, verifyrec::kResultVerified);
        const int type = verifyrec::file_type(rec_) - '0';
        layout_ = layout_of(type);
        if (layout_ != nullptr)
            description_ = std::string(text_to_nul(field_view(cfg_, config::description_field(type))));
        progress_.set_title("Verifying Record count of " + description_ + " file...");
        return true;
    }

    // UPLOAD must be there afterwards; DOWNLOAD is made without a check.
    bool make_folders() {
        const std::string& cwd = env_.current_directory;
        upload_ = velos::join(cwd, "UPLOAD");
        download_ = velos::join(cwd, "DOWNLOAD");
        // A folder that the call record cannot name whole is not made at all.
        const bool fits = !cwd.empty() && cwd.size() <= kMaxCurrentDirectory && upload_.size() <= kFolderWidth;
        if (fits) (void)velos::create_folder(upload_);  // checked just below
        if (!fits || !velos::folder_searchable(upload_)) {
            fail(kUploadFolderMessage, "The folder " + upload_ + " could not be made or searched.");
            return false;
        }
        if (download_.size() <= kFolderWidth) (void)velos::create_folder(download_);  // made without a check
        return true;
    }

    // Asks for the provider identity when the configuration lacks it.
    bool check_identity() {
        if (!is_all_blank(field_view(cfg_, config::kProviderId)) &&
            !is_all_blank(field_view(cfg_, config::kPrimaryEmail)))
            return true;
        gs::Panel panel(kFtpIdSet);
        const std::uint16_t event = panel.show();
        if (event == kIdCancel || gs::is_close_event(event)) {
            fail(kIdentityMessage, "The FTP Provider ID and the primary e-mail address were not entered.");
            return false;
        }
        if (event == kIdSave) store_identity(panel.fields());
        return true;
    }

    void store_identity(const gs::FieldArea& fields) {
        auto store = [&](Field to, int field) { copy_field(field_span(cfg_, to), fields.bytes(field)); };
        store(config::kProviderId, kIdProviderId);
        store(config::kPrimaryEmail, kIdPrimaryEmail);
        store(config::kSecondaryEmail, kIdSecondaryEmail);
        // The identity holds for this call even when the file cannot be written.
        (void)config::save_keeping_transaction_number(velos::join(env_.current_directory, config::kFileName), cfg_);
    }

    // ---- passes ------------------------------------------------------------

    void record_pass() {
        const Layout& L = *layout_;
        if (!open_input(L)) return;
        const std::uint64_t size = verifyrec::file_size(rec_);
        state_.expected = size / L.divisor + (size % L.divisor * 2 >= L.divisor ? 1 : 0);
        if (!first_read(L)) return;

        const bool rewrite = verifyrec::mode(rec_) == verifyrec::kModeBeforeUpload && !product_;
        if (rewrite ? !rewrite_pass(L) : !verify_loop(L)) return;
        if (state_.output_open) name_rewritten_file(L);
        end_of_pass(L);
        if (!stopped_ && state_.output_open && verifyrec::result(rec_) == verifyrec::kResultRewritten) put_in_place(L);
    }

    bool open_input(const Layout& L) {
        state_.records_read = 0;
        state_.reset_group();
        state_.date_key = kBlankDate;
        reader_.emplace(L.record_length);
        input_ = input_path();
        if (const FileStatus s = reader_->open(input_); !s.ok()) {
            stop(L.opening_message, s, opening_reason(s));
            return false;
        }
        progress_.start_pass(verifyrec::file_size(rec_), L.record_length);
        return true;
    }

    // The engine sends the rewritten file in place of its input.
    void name_rewritten_file(const Layout& L) {
        verifyrec::set_result(rec_, verifyrec::kResultRewritten);
        verifyrec::set_folder(rec_, upload_);
        verifyrec::set_file_name(rec_, L.output_name, ' ');
    }

    // Only a pass that succeeded puts its file in place of the old one. If
    // that fails, the lines and entries of this call are taken back: they
    // describe a file that is not there.
    void put_in_place(const Layout& L) {
        if (const FileStatus s = writer_.commit(); !s.ok()) {
            if (summary_start_ < summary_.size()) summary_[summary_start_] = '\0';
            verifyrec::set_entries_in_use(rec_, 0);
            stop(L.writing_message, s,
                 "Putting " + std::string(L.output_name) + " in place in " + upload_ + " failed: " + status_words(s) +
                     ".");
        }
        state_.output_open = false;
    }

    bool first_read(const Layout& L) {
        switch (reader_->next()) {
            case ReadResult::record:
                return true;
            case ReadResult::end:
                stop(L.eof_message, kStatusAtEnd, "The file holds no records.");
                return false;
            case ReadResult::failure:
                stop_reading(L);
                return false;
        }
        return false;
    }

    // Reads on; false after a stopping error. `more` is false at the end.
    bool read_next(const Layout& L, bool& more) {
        const ReadResult r = reader_->next();
        if (r == ReadResult::failure) {
            stop_reading(L);
            return false;
        }
        more = r == ReadResult::record;
        return true;
    }

    bool open_output(const Layout& L) {
        // The rewritten file is about as long as its input, in its own record length.
        const std::uint64_t in_size = verifyrec::file_size(rec_);
        const std::size_t out_line = L.record_length + L.output_pad + 2;
        const std::uint64_t out_size = in_size / (L.record_length + 2) * out_line + out_line;
        if (const FileStatus s = writer_.open(velos::join(upload_, L.output_name), out_size); !s.ok()) {
            stop(L.writing_message, s, writing_reason(L, s));
            return false;
        }
        // Lines handed to the writer in place go out before the buffer moves on.
        reader_->on_refill([this] { (void)writer_.flush(); });
        state_.output_open = true;
        return true;
    }

    // Decides on the first record whether the file gets a header, is copied
    // with the marker, or (holding the marker already) is only counted.
    bool rewrite_pass(const Layout& L) {
        const std::span<const char> first = reader_->record();
        if (!is_header(L, first)) {
            if (state_.date_key == kBlankDate) take_date(L, first);
            if (!open_output(L) || !write_generated_header(L, first)) return false;
        } else if (!holds_marker(L, first) && !open_output(L)) {
            return false;
        }
        return rewrite_loop(L);
    }

    bool write_generated_header(const Layout& L, std::span<const char> first) {
        state_.header_inserted = true;
        ++state_.records_read;
        char* out = writer_.add(L.record_length + L.output_pad);
        if (out == nullptr) return stop_writing(L);
        std::memset(out, ' ', L.record_length + L.output_pad);
        build_header(L, first, cfg_, marker_, std::span<char>(out, L.record_length));
        return true;
    }

    bool rewrite_loop(const Layout& L) {
        for (bool more = true; more;) {
            std::span<const char> rec = reader_->record();
            ++state_.records_read;
            const bool trailer = is_trailer(L, rec);
            if (!trailer && !is_header(L, rec)) state_.count_detail(L, rec);
            if (state_.output_open && !rewrite_record(L, trailer, rec)) return false;
            if (progress_.due(state_.records_read)) report_progress(false);
            if (trailer) {
                if (!take_trailer_count(L, rec)) return false;
                summarise_group(L, state_, summary_, rec_);
            } else if (state_.date_key == kBlankDate) {
                take_date(L, rec);
            }
            if (!read_next(L, more)) return false;
            if (!writer_.status().ok()) return stop_writing(L);
        }
        return true;
    }

    // Writes the record with the marker, a trailer raised by an inserted
    // header; `rec` then names the record as written.
    bool rewrite_record(const Layout& L, bool trailer, std::span<const char>& rec) {
        const std::span<char> out = writer_.edit(*reader_, L.output_pad);
        if (out.empty()) return stop_writing(L);
        copy_field(field_span(out, L.marker), marker_);
        if (trailer && state_.header_inserted && !raise_trailer_count(L, out)) {
            stop(L.reading_message, kStatusOther, trailer_count_reason(L, rec, input_records()));
            return false;
        }
        if (!writer_.write_edited()) return stop_writing(L);
        rec = out;
        return true;
    }

    bool stop_writing(const Layout& L) {
        stop(L.writing_message, writer_.status(), writing_reason(L, writer_.status()));
        return false;
    }

    void stop_reading(const Layout& L) {
        stop(L.reading_message, reader_->status(), read_failure_reason(L, *reader_, input_records() + 1));
    }

    std::string opening_reason(FileStatus s) const { return "The file cannot be opened: " + status_words(s) + "."; }

    std::string writing_reason(const Layout& L, FileStatus s) const {
        return "Writing " + std::string(L.output_name) + " in " + upload_ + " failed after record " +
               std::to_string(input_records()) + ": " + status_words(s) + ".";
    }

    // The records of the data file read so far (a generated header is not one).
    std::uint64_t input_records() const { return state_.records_read - (state_.header_inserted ? 1 : 0); }

    // The trailer count does not match: why, in the data file's own numbers.
    std::string count_reason(const Layout& L) const {
        if (trailer_at_ == 0) return no_trailer_reason(L, input_records());
        // A trailer raised for an inserted header is shown as the file has it.
        const std::uint64_t counts = state_.trailer_count - (state_.header_inserted && state_.output_open ? 1 : 0);
        return count_mismatch_reason(counts, trailer_at_, input_records());
    }

    bool verify_loop(const Layout& L) {
        for (bool more = true; more;) {
            const std::span<const char> rec = reader_->record();
            ++state_.records_read;
            const bool trailer = is_trailer(L, rec);
            const bool header = !trailer && is_header(L, rec);
            if (!trailer && !header) state_.count_detail(L, rec);
            if (progress_.due(state_.records_read)) report_progress(false);
            if (trailer) {
                if (!take_trailer_count(L, rec)) return false;
                summarise_group(L, state_, summary_, rec_);
                state_.date_key = kBlankDate;
            } else if (!header) {
                group_by_date(L, rec);
            }
            if (!read_next(L, more)) return false;
        }
        return true;
    }

    // A detail whose date key differs from the group's opens the next group:
    // the one before is reported without it.
    void group_by_date(const Layout& L, std::span<const char> rec) {
        if (state_.date_key == kBlankDate) {
            take_date(L, rec);
        } else if (!same_date(L, rec)) {
            state_.count_detail(L, rec, -1);
            summarise_group(L, state_, summary_, rec_);
            state_.count_detail(L, rec);
            take_date(L, rec);
        }
    }

    void voucher_pass() {
        const Layout& L = *layout_;
        state_.records_read = 0;
        reader_.emplace(L.record_length);
        input_ = input_path();
        if (const FileStatus s = reader_->open(input_); !s.ok()) return stop(L.opening_message, s, opening_reason(s));
        progress_.start_pass(verifyrec::file_size(rec_), L.record_length);
        if (!first_read(L)) return;
        for (bool more = true; more;) {
            const std::span<const char> rec = reader_->record();
            ++state_.records_read;
            if (progress_.due(state_.records_read)) report_progress(false);
            if (is_trailer(L, rec) && !take_trailer_count(L, rec)) return;
            if (!read_next(L, more)) return;
        }
        report_progress(true);
        velos::pause_seconds(kPassEndPause);
        // The engine reports a voucher file that does not add up.
        if (state_.trailer_count != state_.records_read) {
            reason_ = count_reason(L);
            verifyrec::set_result(rec_, verifyrec::kResultError);
        }
    }

    void end_of_pass(const Layout& L) {
        report_progress(true);
        velos::pause_seconds(kPassEndPause);
        if (state_.trailer_count != state_.records_read) {
            reason_ = count_reason(L);
            if (verifyrec::mode(rec_) == verifyrec::kModeBeforeUpload) report_error(with_reason(L.count_message));
            verifyrec::set_result(rec_, verifyrec::kResultError);
        }
    }

    bool take_trailer_count(const Layout& L, std::span<const char> rec) {
        const auto count = trailer_count(L, rec);
        if (!count) {
            stop(L.reading_message, kStatusOther, trailer_count_reason(L, rec, input_records()));
            return false;
        }
        state_.trailer_count = *count;
        trailer_at_ = input_records();
        return true;
    }

    void take_date(const Layout& L, std::span<const char> rec) {
        const FieldView d = field_view(rec, L.date);
        if (d.size() == state_.date_key.size()) std::copy(d.begin(), d.end(), state_.date_key.begin());
    }

    bool same_date(const Layout& L, std::span<const char> rec) const {
        const FieldView d = field_view(rec, L.date);
        return d.size() != state_.date_key.size() || std::equal(d.begin(), d.end(), state_.date_key.begin());
    }

    bool holds_marker(const Layout& L, std::span<const char> rec) const {
        const FieldView m = field_view(rec, L.marker);
        return m.size() == marker_.size() && std::equal(m.begin(), m.end(), marker_.begin());
    }

    // ---- panels and the end of a call --------------------------------------

    void report_progress(bool last) { progress_.show(state_.records_read, state_.expected, state_.output_open, last); }

    void report_error(std::string_view text) {
        gs::Panel panel(panels::kFtpError);
        panels::show_error(panel, text);
    }

    // A stopping error with the file status of the failed operation.
    void stop(std::string_view message, FileStatus status, std::string reason) {
        std::string text(message);
        text.append("\r\n\r\nReturn Code: ").append(status.text());
        fail(text, std::move(reason));
    }

    // The panel names the file and says why, under the message.
    std::string with_reason(std::string_view message) const {
        // The data file, also once the call record names its rewritten copy.
        return std::string(message) + "\r\n\r\nFile: " + (input_.empty() ? input_path() : input_) + "\r\n" + reason_;
    }

    void fail(std::string_view text, std::string reason) {
        reason_ = std::move(reason);
        report_error(with_reason(text));
        close_all();
        verifyrec::set_result(rec_, verifyrec::kResultError);
        stopped_ = true;
    }

    void close_all() {
        if (verifyrec::result(rec_) == verifyrec::kResultError && layout_ != nullptr)
            add_count_entries(*layout_, state_, rec_);
        if (reader_) reader_->close();
        writer_.abandon();  // a committed file is already in place
        state_.output_open = false;
    }

    // ---- the call record ---------------------------------------------------

    std::string input_path() const { return velos::join(verifyrec::folder(rec_), verifyrec::file_name(rec_)); }

    verifyrec::Span rec_;
    std::span<char> summary_;
    const Environment& env_;
    config::Record cfg_{};
    bool product_ = false;
    bool stopped_ = false;
    std::string upload_;
    std::string download_;
    Marker marker_{};
    std::string description_;
    const Layout* layout_ = nullptr;
    PassState state_;
    std::size_t summary_start_ = 0;  // the summary text's first NUL when the call began
    std::uint64_t trailer_at_ = 0;   // the data file's record number of the last trailer read
    std::string input_;              // the data file being read
    std::string reason_;
    std::optional<RecordReader> reader_;
    RecordWriter writer_;
    ProgressGauge progress_;
};

}  // namespace

std::string verify_file(verifyrec::Span call, std::span<char> summary, const Environment& env) {
    return Call(call, summary, env).run();
}

}  // namespace velxfr::fileaud
