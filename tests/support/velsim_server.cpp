/*
 * Starts the simulator under Python and learns from its output which port it took. The constructor
 * first completes the caller's options, moves the accounts into a file, and only then puts the
 * interpreter and the script in front and starts the process. port_ is set only from a well-formed
 * port line; without one, the constructor reports a failure.
 */
#include "support/velsim_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "support/test_ca.h"

namespace velxfr::test {

namespace {

bool has_option(const std::vector<std::string>& args, const std::string& name) {
    return std::find(args.begin(), args.end(), name) != args.end();
}

// Gives the word after the first occurrence of name, or nullptr when name is absent or stands
// last. A joined "--root=/x" is not recognised. The pointer goes into args, so the value must be
// copied before args changes.
const std::string* option_value(const std::vector<std::string>& args, const std::string& name) {
    auto it = std::find(args.begin(), args.end(), name);
    if (it == args.end() || ++it == args.end()) return nullptr;
    return &*it;
}

// Takes every "--user NAME:PASSWORD" out of args and writes them to file,
// mode 0600 in a private folder: a command line is readable by any local user.
bool move_users_to_file(std::vector<std::string>& args, const std::filesystem::path& file) {
    std::string users;
    for (auto it = args.begin(); it != args.end();) {
        // A "--user" at the very end has no value and stays in args. erase() returns the element
        // after the removed pair, so this branch must not advance the iterator as well.
        if (*it == "--user" && it + 1 != args.end()) {
            users += *(it + 1) + "\n";
            it = args.erase(it, it + 2);
        } else {
            ++it;
        }
    }
    if (users.empty()) return true;
    // The mode argument counts only when open() creates the file. O_EXCL makes an existing file an
    // error, so the accounts cannot end up in one with wider permissions.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, users.data(), users.size()) == static_cast<ssize_t>(users.size());
    ::close(fd);
    args.insert(args.end(), {"--user-file", file.string()});
    return written;
}

}  // namespace

std::vector<std::string> VelsimServer::tls_args() {
    const TestCa& ca = TestCa::get();
    return {"--tls", "--certfile", ca.server().cert, "--keyfile", ca.server().key};
}

VelsimServer::VelsimServer(std::vector<std::string> args) : ServerProcess("velsim") {
    if (!error_.empty()) return;
    if (const std::string* r = option_value(args, "--root")) {
        root_ = *r;
    } else {
        root_ = dir_ / "root";
        std::filesystem::create_directories(root_);
        args.insert(args.end(), {"--root", root_.string()});
    }
    if (const std::string* l = option_value(args, "--log")) {
        log_ = *l;
    } else {
        log_ = dir_ / "velsim.log";
        args.insert(args.end(), {"--log", log_.string()});
    }
    if (!move_users_to_file(args, dir_ / "users")) {
        fail("cannot write the test accounts file");
        return;
    }
    if (!has_option(args, "--host")) args.insert(args.end(), {"--host", "127.0.0.1"});
    // Port 0 leaves the choice to the system; the real number is known only from the line read
    // below.
    if (!has_option(args, "--port")) args.insert(args.end(), {"--port", "0"});
    args.insert(args.begin(), {VELXFR_PYTHON, VELXFR_VELSIM});

    const std::string stderr_file = (dir_ / "velsim.stderr").string();
    if (!process_.start(args, stderr_file)) {
        fail("cannot start " VELXFR_PYTHON " " VELXFR_VELSIM);
        return;
    }
    // The first line is "VELSIM PORT <n>" once it listens; a Python start-up
    // on a busy machine takes a moment.
    const auto line = process_.read_line(std::chrono::seconds(30));
    constexpr std::string_view prefix = "VELSIM PORT ";
    if (line && line->starts_with(prefix)) {
        int port = 0;
        const char* first = line->data() + prefix.size();
        const char* last = line->data() + line->size();
        // The whole rest of the line must be a number: "VELSIM PORT 2121" gives 2121, while
        // "VELSIM PORT 21x" parses 21 but stops before last, so port_ is left alone.
        const auto [end, ec] = std::from_chars(first, last, port);
        if (ec == std::errc() && end == last && port > 0 && port < 65536) port_ = port;
    }
    if (port_ == 0) fail("velsim did not report its port: " + line.value_or("(nothing)"), stderr_file);
}

}  // namespace velxfr::test
