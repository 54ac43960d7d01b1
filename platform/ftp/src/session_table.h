// The sessions of the process by handle. Handles are small positive numbers
// that fit the 4-byte fields through which modules pass them; a closed
// session's number is not given out again while numbers remain.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "session.h"

namespace velftp {

class SessionTable {
public:
    static SessionTable& instance();

    // A new session with a fresh handle; nullptr when too many are open.
    std::shared_ptr<Session> create();
    std::shared_ptr<Session> find(std::int32_t handle) const;
    std::shared_ptr<Session> remove(std::int32_t handle);
    std::vector<std::shared_ptr<Session>> remove_all();

private:
    static constexpr std::size_t kMaxSessions = 256;
    mutable std::mutex mutex_;
    std::map<std::int32_t, std::shared_ptr<Session>> sessions_;
    std::int32_t next_ = 1;
};

}  // namespace velftp
