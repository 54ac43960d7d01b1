/*
 * Passes a call record to the engine and turns a failed load into a text for the user.
 */
#include "launcher/engine_binding.h"

#include "engine/engine_module.h"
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
    // The qualified name picks the engine's one-argument function over this one.
    const velos::Status called = velxfr::call_velxfr(record);
    // why is written only on failure; after success it keeps its old content.
    if (!called.ok()) why = not_loaded_text(called.text());
    return called.ok();
}

}  // namespace velxfr::launcher
