#include "shared/transaction_number.h"

#include <chrono>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include "shared/fixed_width.h"
#include "velos/file_lock.h"
#include "velos/process_id.h"

namespace velxfr::config {
namespace {

// A lock holder does one read and one write: a wait beyond this is a stuck
// file system, and the run goes on with what it has.
constexpr std::chrono::milliseconds kLockBound{5000};

struct Holder {
    long pid = 0;
    std::uint32_t number = 0;
};

std::string lock_path(const std::string& config_file) {
    const std::filesystem::path parent = std::filesystem::path(config_file).parent_path();
    return ((parent.empty() ? std::filesystem::path(".") : parent) / kTransactionLockName).string();
}

// "PID NUMBER" lines; only live processes count.
std::vector<Holder> read_holders(const velos::FileLock& lock) {
    std::string text;
    (void)lock.read_contents(text, 65536);  // after a failed read, what came before it counts
    std::vector<Holder> out;
    std::istringstream in(text);
    Holder h;
    while (in >> h.pid >> h.number)
        if (velos::process_exists(h.pid)) out.push_back(h);
    return out;
}

void write_holders(velos::FileLock& lock, const std::vector<Holder>& holders) {
    std::string text;
    for (const Holder& h : holders) text += std::to_string(h.pid) + " " + std::to_string(h.number) + "\n";
    // Unrecorded, a holder's number only goes unnamed for its verification.
    (void)lock.replace_contents(text);
}

void set_number(Span record, std::uint32_t n) {
    // Always fits: a number read from the field, or the one after it.
    (void)write_digits(field_span(record, kTransactionNumber), n);
}

// `a` comes after `b` in the count that starts again at 1 after 999999999.
bool after(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t distance = (a + kMaxTransactionNumber - b) % kMaxTransactionNumber;
    return distance != 0 && distance < kMaxTransactionNumber / 2;
}

}  // namespace

bool reserve_transaction_number(const std::string& config_file, Span record) {
    velos::FileLock lock;
    if (!lock.lock(lock_path(config_file), kLockBound).ok()) return false;
    Record on_disk{};
    if (read_config_as_is(config_file, on_disk) != PeekStatus::read) return false;
    const auto number = transaction_number(on_disk);
    if (!number) return false;
    Record next = on_disk;
    set_number(next, next_transaction_number(*number));
    if (!rewrite_config(config_file, next).ok()) return false;
    set_number(record, *number);
    std::vector<Holder> holders = read_holders(lock);
    std::erase_if(holders, [](const Holder& h) { return h.pid == velos::current_process_id(); });
    holders.push_back({velos::current_process_id(), *number});
    write_holders(lock, holders);
    return true;
}

void return_transaction_number(const std::string& config_file, View record) {
    const auto mine = transaction_number(record);
    velos::FileLock lock;
    if (!mine || !lock.lock(lock_path(config_file), kLockBound).ok()) return;
    std::vector<Holder> holders = read_holders(lock);
    std::erase_if(holders, [](const Holder& h) { return h.pid == velos::current_process_id(); });
    write_holders(lock, holders);
    Record on_disk{};
    if (read_config_as_is(config_file, on_disk) != PeekStatus::read) return;
    if (transaction_number(on_disk) != next_transaction_number(*mine)) return;
    set_number(on_disk, *mine);
    (void)rewrite_config(config_file, on_disk);  // not given back: a gap in the numbers, never a repeat
}

std::optional<std::string> reserved_transaction_number(const std::string& config_file) {
    // No lock file: no engine ever took a number here, and none is made.
    std::error_code ec;
    if (!std::filesystem::exists(lock_path(config_file), ec)) return std::nullopt;
    velos::FileLock lock;
    if (!lock.lock(lock_path(config_file), kLockBound).ok()) return std::nullopt;
    for (const Holder& h : read_holders(lock)) {
        if (h.pid == velos::current_process_id()) return digits_text(h.number, kTransactionNumber.width);
    }
    return std::nullopt;
}

SaveResult save_keeping_transaction_number(const std::string& config_file, View record) {
    Record out{};
    std::copy(record.begin(), record.end(), out.begin());
    velos::FileLock lock;
    // Without the lock the save still happens: settings are never lost to it.
    (void)lock.lock(lock_path(config_file), kLockBound);
    Record on_disk{};
    if (read_config_as_is(config_file, on_disk) == PeekStatus::read) {
        const auto theirs = transaction_number(on_disk);
        const auto ours = transaction_number(out);
        if (theirs && ours && after(*theirs, *ours)) set_number(out, *theirs);
    }
    // Once this run's number is used, the process no longer holds one.
    if (lock.held()) {
        std::vector<Holder> holders = read_holders(lock);
        const auto ours = transaction_number(out);
        if (std::erase_if(holders, [&](const Holder& h) {
                return h.pid == velos::current_process_id() && ours && after(*ours, h.number);
            }) > 0)
            write_holders(lock, holders);
    }
    return rewrite_config(config_file, out);
}

}  // namespace velxfr::config
