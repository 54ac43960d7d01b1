#include "installer/setupxf.h"

#include <cerrno>
#include <string_view>

#include "installer/config_conversion.h"
#include "installer/copy_step.h"
#include "installer/install_folder.h"
#include "installer/installer_panels.h"
#include "shared/panels/message_styles.h"
#include "velos/file_ops.h"
#include "velos/file_search.h"
#include "velos/path.h"
#include "velos/staged_file.h"
#include "velpanels/areas.h"
#include "velpanels/nomain.h"

namespace velxfr::installer {
namespace {

constexpr std::string_view kBrowseTitle = "Please select the Folder where Software should be installed";
constexpr std::size_t kCompletionFolderChars = 36;

// Holds one panel and the state of the current installation attempt; install() must call
// folder_usable() before the other steps, because that is where path_ is set.
class Setup {
public:
    explicit Setup(const SetupOptions& options) : options_(options) {
        panel_.fields().set(kFolderField, options.proposed_folder);
    }
    void run();

private:
    // Shows the message and waits for the answer; callers compare the result with kReplyOk or
    // discard it.
    std::uint16_t ask(std::string_view text, std::string_view style) {
        panel_.set_message(text, style);
        return panel_.refresh();
    }
    void browse();
    void install();
    bool folder_usable();
    bool folder_ready();
    void copy_files();
    void copy_one(const std::string& name);

    // A reference, so the options must outlive this object; in run_setup they do, as it returns
    // only after run() ends.
    const SetupOptions& options_;
    gs::Panel panel_{kFtpInMap};
    bool abort_ = false;
    std::string path_;
};

void Setup::run() {
    for (;;) {
        // An earlier attempt may have ended with the flag set, which would stop the next copy
        // after its first file.
        abort_ = false;
        const std::uint16_t event = panel_.show();
        if (event == kBrowse) {
            browse();
        } else if (event == kInstall) {
            install();
        } else if (event == kExit || gs::is_close_event(event)) {
            break;
        }
    }
    panel_.close();
}

void Setup::browse() {
    const std::string current(folder_path(panel_.fields().text(kFolderField)));
    const gs::DialogResult chosen = gs::browse_folder(panel_.control().window, kBrowseTitle, current);
    if (chosen.status == gs::DialogStatus::chosen) panel_.fields().set(kFolderField, chosen.path);
}

void Setup::install() {
    if (!folder_usable() || !folder_ready()) return;
    copy_files();
    if (abort_) return;
    (void)convert_config_file(velos::join(path_, config::kFileName));  // true only says it was rewritten
    (void)ask(fitted("Installation Complete...\r\n\r\nCreate a shortcut to \"XFRMENU\" located\r\nin folder - ",
                     std::string_view(path_).substr(0, kCompletionFolderChars)),
              panels::kStylePlainOk);  // its only reply is Ok
}

// The path the field gives, and what the user must know about it first.
bool Setup::folder_usable() {
    const std::string_view field = panel_.fields().text(kFolderField);
    path_ = std::string(folder_path(field));
    if (path_.empty()) {
        // An empty path would name the root or the current folder.
        (void)ask("Please enter the Installation Folder!", panels::kStyleErrorOk);  // its only reply is Ok
        return false;
    }
    if (cut_at_blank(field) &&
        ask(fitted("The Installation Folder may not contain blanks!\r\n\r\nInstall into ", path_, " ?"),
            panels::kStyleQuestionOkCancel) != gs::kReplyOk)
        return false;
    return true;
}

bool Setup::folder_ready() {
    if (velos::folder_searchable(path_)) return true;
    if (ask(fitted("The Installation Folder does not exist!\r\n\nCreate ", path_), panels::kStyleQuestionOkCancel) !=
        gs::kReplyOk) {
        abort_ = true;
        return false;
    }
    if (!velos::create_folder(path_).ok()) {
        abort_ = true;
        // Its only reply is Ok.
        (void)ask(fitted("ERROR: Folder could not be created!\r\n\r\n", path_), panels::kStylePlainOk);
        return false;
    }
    return true;
}

void Setup::copy_files() {
    // A copy stopped by a crash leaves its staging file, named by its owner,
    // beside the target; this installation takes it away.
    (void)velos::remove_stale_staged_files(path_);  // one that stays is harmless
    velos::FileSearch search;
    if (!search.first(velos::join(options_.distribution_folder, "*.*")).ok()) return;
    do {
        if (!search.entry().is_directory) copy_one(search.entry().name);
    } while (!abort_ && search.next());
    search.close();
}

void Setup::copy_one(const std::string& name) {
    const CopyRule rule = copy_rule(name);
    if (rule == CopyRule::skip) return;
    const std::string source = velos::join(options_.distribution_folder, name);
    // For a keep file the last argument makes an existing target fail with EEXIST, which the next
    // test accepts silently.
    const velos::Status copied = velos::copy_file(source, velos::join(path_, name), rule == CopyRule::keep);
    // Settings and history already there are kept; any other failure is the user's to judge.
    if (copied.ok() || (rule == CopyRule::keep && copied.error() == EEXIST)) return;
    // OK leaves this file out and goes on with the next; another reply ends the whole copy.
    if (ask(fitted("Error Copying " + source + " TO ", path_), panels::kStyleErrorOkCancel) != gs::kReplyOk)
        abort_ = true;
}

}  // namespace

void run_setup(const SetupOptions& options) {
    // Declared first, so it outlives the Setup temporary and its panel.
    gs::OwnerPanel owner;
    Setup(options).run();
}

}  // namespace velxfr::installer
