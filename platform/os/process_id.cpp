#include "velos/process_id.h"

#include <cerrno>

#include <signal.h>
#include <unistd.h>

namespace velos {

long current_process_id() noexcept {
    return static_cast<long>(::getpid());
}

bool process_exists(long pid) noexcept {
    // Signal 0 only asks; EPERM means it runs under another user.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

}  // namespace velos
