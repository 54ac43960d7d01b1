/*
 * Keeps sessions by number, with one mutex guarding the map and the next number. Callers get
 * shared_ptr copies, so a Session obtained from find() outlives its removal from the map.
 */
#include "session_table.h"

namespace velftp {

SessionTable& SessionTable::instance() {
    static SessionTable table;
    return table;
}

std::shared_ptr<Session> SessionTable::create() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sessions_.size() >= kMaxSessions) return nullptr;
    while (sessions_.count(next_) != 0) next_ = next_ == INT32_MAX ? 1 : next_ + 1;
    const std::int32_t handle = next_;
    // Numbers run upward and wrap from 2147483647 to 1, so 0 and negative values are not given
    // out.
    next_ = next_ == INT32_MAX ? 1 : next_ + 1;
    auto session = std::make_shared<Session>(handle);
    sessions_.emplace(handle, session);
    return session;
}

std::shared_ptr<Session> SessionTable::find(std::int32_t handle) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = sessions_.find(handle);
    return it == sessions_.end() ? nullptr : it->second;
}

std::shared_ptr<Session> SessionTable::remove(std::int32_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = sessions_.find(handle);
    if (it == sessions_.end()) return nullptr;
    // Handed to the caller, so that the Session, whose destructor may wait for the server, need
    // not be destroyed under the lock.
    std::shared_ptr<Session> session = std::move(it->second);
    sessions_.erase(it);
    return session;
}

std::vector<std::shared_ptr<Session>> SessionTable::remove_all() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::shared_ptr<Session>> all;
    for (auto& [handle, session] : sessions_) all.push_back(std::move(session));
    sessions_.clear();
    return all;
}

}  // namespace velftp
