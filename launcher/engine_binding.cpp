/*
 * Loads the engine module, looks up its entry, runs it on the caller's record and releases the
 * module again. Both failure paths build the user's text through one helper, which appends the
 * specific reason.
 */
#include "launcher/engine_binding.h"

#include "engine/velxfr.h"
#include "velos/directories.h"
#include "velos/module.h"

namespace velxfr::launcher {

namespace {

std::string not_loaded_text(const std::string& reason) {
    const std::string file = velos::module_file_name(VELXFR_PROGRAM_NAME);
    return "The transfer module " VELXFR_PROGRAM_NAME " could not be loaded!\r\n\r\n" + file + " was looked for in \"" +
           velos::distribution_directory() + "\" and in \"" + velos::current_directory() + "\".\r\n\r\n" + reason;
}

}  // namespace

bool call_velxfr(callrec::Span record, std::string& why) {
    velos::Module engine;
    const velos::Status loaded = engine.load(VELXFR_PROGRAM_NAME);
    if (!loaded.ok()) {
        why = not_loaded_text(loaded.text());
        return false;
    }
    auto* entry = engine.entry<velxfr_entry>(VELXFR_ENTRY_NAME);
    if (entry == nullptr) {
        why = not_loaded_text(engine.path() + " has no entry " VELXFR_ENTRY_NAME ".");
        return false;
    }
    entry(record.data());
    // The code behind entry belongs to the loaded module, so the release has to wait until the
    // call has returned.
    engine.release();
    return true;
}

}  // namespace velxfr::launcher
