/*
 * Runs the error panel once per message, filling its field before show and closing afterwards.
 */
#include "shared/panels/ftperror.h"

namespace velxfr::panels {

void show_error(gs::Panel& ftperror, std::string_view message) {
    ftperror.fields().set(kErrorMessageField, message.substr(0, kErrorMessageWidth), '\0');
    ftperror.show();
    ftperror.close();
}

}  // namespace velxfr::panels
