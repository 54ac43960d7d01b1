// A whole session against a server that answers with the fuzzer's bytes:
// logon, a get and a listing. The server runs in-process on 127.0.0.1; it
// gives each command the next reply from the input (for EPSV and PASV it may
// instead name its real data port, so transfers happen), sends the input's
// bytes on the data connection, and hangs up as soon as the client stays
// quiet, so a reply the client is still waiting on ends the run quickly:
// the client is quiet once its thread sleeps (waiting for us) with nothing
// sent, or after kQuietMs at the most.
//
// What must hold: no crash, every call returns, a failed get leaves no file
// and no temporary file, and every listing entry handed out is within the
// buffer and free of CR, LF and NUL.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_files.h"
#include "velftp.h"
#include "velftp_options.h"

namespace {

constexpr int kQuietMs = 10;  // the client has nothing more to say
// A client thread seen asleep this many times in a row, a check apart,
// waits for us: a wake-up of its own would have shown it running.
constexpr int kAsleepChecks = 3;
constexpr long kCheckNs = 100'000;

int listen_loopback(std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) std::abort();
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        std::abort();
    }
    port = ntohs(a.sin_port);
    return fd;
}

bool wait_readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

// Whether thread `tid` of this process sleeps (state S in its stat line).
bool asleep(pid_t tid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(tid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char line[512];
    const ssize_t n = ::read(fd, line, sizeof line - 1);
    ::close(fd);
    if (n <= 0) return false;
    line[n] = '\0';
    const char* end_of_name = std::strrchr(line, ')');
    return end_of_name != nullptr && end_of_name[1] == ' ' && end_of_name[2] == 'S';
}

// Waits until fd is readable; false once the client thread has been seen
// asleep kAsleepChecks times in a row with nothing come, or after kQuietMs.
bool wait_for_client(int fd, pid_t client) {
    pollfd p{fd, POLLIN, 0};
    const timespec check{0, kCheckNs};
    int sleeping = 0;
    for (long waited = 0; waited < kQuietMs * 1'000'000L; waited += kCheckNs) {
        if (::ppoll(&p, 1, &check, nullptr) > 0) return true;
        sleeping = asleep(client) ? sleeping + 1 : 0;
        if (sleeping >= kAsleepChecks) return wait_readable(fd, 0);
    }
    return false;
}

void send_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// The next command line from the client, or "" when it stays quiet or leaves.
std::string read_command(int fd, std::string& pending, pid_t client) {
    for (;;) {
        const std::size_t lf = pending.find('\n');
        if (lf != std::string::npos) {
            std::string line = pending.substr(0, lf);
            pending.erase(0, lf + 1);
            return line.empty() ? " " : line;
        }
        if (!wait_for_client(fd, client)) return {};
        char buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return {};
        pending.append(buffer, static_cast<std::size_t>(n));
    }
}

class FuzzServer {
public:
    // Made on the client's thread, which it watches.
    explicit FuzzServer(FuzzedDataProvider& input) : in_(input), client_(::gettid()) {
        listen_ = listen_loopback(port_);
    }
    ~FuzzServer() {
        if (thread_.joinable()) thread_.join();
        if (data_listen_ >= 0) ::close(data_listen_);
        ::close(listen_);
    }
    std::uint16_t port() const { return port_; }
    void start() {
        thread_ = std::thread([this] { serve(); });
    }

private:
    void serve() {
        if (!wait_for_client(listen_, client_)) return;
        const int control = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (control < 0) return;
        send_all(control, in_.ConsumeRandomLengthString(600));
        std::string pending;
        for (int commands = 0; commands < 40; ++commands) {
            const std::string command = read_command(control, pending, client_);
            if (command.empty() || in_.remaining_bytes() == 0) break;
            answer(control, command);
        }
        ::close(control);
    }

    void answer(int control, const std::string& command) {
        const bool passive = command.rfind("EPSV", 0) == 0 || command.rfind("PASV", 0) == 0;
        if (passive && in_.ConsumeBool()) {
            if (data_listen_ < 0) data_listen_ = listen_loopback(data_port_);
            const unsigned p = data_port_;
            send_all(control, command[0] == 'E' ? "229 Extended Passive Mode (|||" + std::to_string(p) + "|)\r\n"
                                                : "227 Passive Mode (127,0,0,1," + std::to_string(p / 256) + "," +
                                                      std::to_string(p % 256) + ")\r\n");
            return;
        }
        send_all(control, in_.ConsumeRandomLengthString(600));
        const bool transfer = command.rfind("RETR", 0) == 0 || command.rfind("NLST", 0) == 0;
        if (transfer && data_listen_ >= 0 && wait_for_client(data_listen_, client_)) {
            const int data = ::accept4(data_listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (data >= 0) {
                send_all(data, in_.ConsumeRandomLengthString(4096));
                ::close(data);
            }
            send_all(control, in_.ConsumeRandomLengthString(300));
        }
    }

    FuzzedDataProvider& in_;
    pid_t client_;
    int listen_ = -1;
    std::uint16_t port_ = 0;
    int data_listen_ = -1;
    std::uint16_t data_port_ = 0;
    std::thread thread_;
};

const std::string& folder() {
    static const std::string dir = velxfr::fuzz::make_folder("session");
    return dir;
}

// Only the downloaded file itself may be in the folder after a get.
void check_folder(bool got) {
    DIR* d = ::opendir(folder().c_str());
    if (d == nullptr) std::abort();
    int files = 0;
    while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (std::strcmp(e->d_name, "RESULT.TXT") != 0) std::abort();  // a temporary file was left
        ++files;
    }
    ::closedir(d);
    if (!got && files != 0) std::abort();  // a failed get left a file
}

void list_entries(velftp_handle h) {
    if (velftp_open_listing(h, "'VEL.RESULT.*'", 0) <= 0) return;
    for (int entries = 0; entries < 1000 && velftp_next_entry(h) == 0; ++entries) {
        char name[64];
        std::memset(name, '#', sizeof name);
        const int32_t n = velftp_entry_name(h, name, 44);
        if (n < 0) continue;
        if (n >= 44 || name[n] != '\0' || name[44] != '#') std::abort();
        for (int32_t i = 0; i < n; ++i) {
            if (name[i] == '\r' || name[i] == '\n' || name[i] == '\0') std::abort();
        }
    }
    (void)velftp_close_listing(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool binary = input.ConsumeBool();
    FuzzServer server(input);
    server.start();

    const std::string target = folder() + "/RESULT.TXT";
    ::unlink(target.c_str());
    const velftp_handle h = velftp_connect("127.0.0.1", server.port(), 0, 0, 1, 0, 0);
    if (h != -1) {
        char reply[VELFTP_REPLY_BUFFER_SIZE];
        (void)velftp_last_reply_text(h, reply, sizeof reply);
        if (velftp_is_connected(h) == 1 && velftp_log_on(h, "VELT001", "SECRET1", 0) == 0) {
            (void)velftp_transfer_type(h, binary ? VELFTP_TYPE_BINARY : VELFTP_TYPE_ASCII);
            const bool got = velftp_get_file(h, target.c_str(), "'VEL.RESULT.CASE'", 0, 0) == 0;
            check_folder(got);
            list_entries(h);
        }
        (void)velftp_disconnect(h);
    }
    return 0;
}
