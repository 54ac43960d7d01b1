// Test fixtures for FILEAUD: data files of the six layouts built from a few
// lines of description, and a call harness over a temporary folder.
//
// A description holds one record per line; blank lines and lines starting
// with '#' are skipped. The first word says what the record is:
//   header            the type's header tag in its header position
//   trailer           the trailer tag; count=N puts N in the count field
//                     (digits are zero-padded; anything else goes in as text)
//   detail            a detail record (types 3 to 6)
//   A B M D P Q S X   a detail record with that tag letter (types 1 and 2)
// Then any of:
//   date=YYYYMMDD     the date key
//   marker            the submission marker of provider ID PR012345 (F12345)
//   p47=C             position 47 (types 2)
//   @POS=TEXT         TEXT at position POS (from 1); "_" stands for a blank
//   len=N             the line holds only its first N characters
//   *N                the record N times
// Records are written with CR LF unless another line end is asked for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/config_record.h"
#include "shared/verify_record.h"
#include "velpanels/script.h"

namespace velxfr::test {

inline constexpr std::string_view kProviderId = "PR012345";
inline constexpr std::string_view kMarker = "F12345";

// The records of a description, each record_length characters.
[[nodiscard]] std::vector<std::string> records(int type, std::string_view description);
// The file: records joined with line ends.
[[nodiscard]] std::string file(int type, std::string_view description, std::string_view line_end = "\r\n");

// A configuration with the identity above, e-mail addresses, transaction
// number 000000042 and a description per type.
[[nodiscard]] config::Record configuration();

// What one call left behind.
struct Outcome {
    std::string call;     // the 989 characters of the call record
    std::string summary;  // up to its first NUL
    std::vector<gs::script::Entry> panels;
    bool script_failed = false;
    std::string script_error;

    [[nodiscard]] verifyrec::View view() const { return verifyrec::View(call.data(), verifyrec::kSize); }
    [[nodiscard]] char result() const { return verifyrec::result(view()); }
    [[nodiscard]] std::string folder() const;  // up to the first NUL
    [[nodiscard]] std::string name() const;    // up to the first NUL
    [[nodiscard]] std::vector<std::string> count_table() const;
    std::string reason;  // why the file failed, as the call returned it
    // Messages shown in FTPERROR, in order, each without the lines under it
    // that name the file and the reason.
    [[nodiscard]] std::vector<std::string> errors() const;
    // Those lines of each message: "File: PATH", CR LF, the reason.
    [[nodiscard]] std::vector<std::string> error_details() const;
    // Every TRANSDLG refresh: gauge, line 1, line 2.
    struct Progress {
        std::string gauge, line1, line2;
    };
    [[nodiscard]] std::vector<Progress> progress() const;
    [[nodiscard]] bool showed(std::string_view panel) const;
};

// The call record the engine would pass for a file in `folder`.
[[nodiscard]] std::string call_record(char mode, int type, std::string_view folder, std::string_view name,
                                      std::uint64_t size);

class TempDir;

// One temporary folder as the current directory of the calls, holding the
// configuration above; the clock is fake, so the pause at the end of a pass
// costs nothing. Each run checks that the panel script was used up exactly.
class Harness {
public:
    explicit Harness(std::string_view sub_folder = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // The folder the calls run in (the temporary folder, or a folder below it).
    [[nodiscard]] const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path write(std::string_view name, std::string_view content) const;
    void write_configuration(const config::Record& record) const;

    // Verifies dir()/name; the call record as the engine fills it.
    Outcome run(char mode, int type, std::string_view name, std::vector<gs::script::Step> steps = {},
                std::string_view summary_before = {});
    Outcome run_record(std::string call, std::vector<gs::script::Step> steps = {},
                       std::string_view summary_before = {});

private:
    std::unique_ptr<TempDir> temp_;
    std::filesystem::path dir_;
};

// The step that answers one FTPERROR with Ok.
[[nodiscard]] gs::script::Step error_ok();

}  // namespace velxfr::test
