// Process ids: this process's own, and whether another one still runs, for
// files that record which process holds what.
#pragma once

namespace velos {

long current_process_id() noexcept;

// True while a process of that id exists (another user's too).
bool process_exists(long pid) noexcept;

}  // namespace velos
