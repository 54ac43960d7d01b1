// One put or get of a file through libvelftp, set up the way the engine sets
// up a session, for the transfer benchmark (bench/ftp/run). Prints the bytes
// moved and the wall time; the caller measures CPU time.
//
//   velftp_bench put|get HOST PORT USER PASSWORD LOCAL REMOTE [--tls] [--buffer N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "velftp.h"
#include "velftp_options.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: velftp_bench put|get HOST PORT USER PASSWORD LOCAL REMOTE [--tls] [--buffer N]\n");
    return 2;
}

std::string reply(velftp_handle h) {
    char buf[VELFTP_REPLY_BUFFER_SIZE] = {};
    velftp_last_reply_text(h, buf, sizeof buf);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 8) return usage();
    const std::string op = argv[1];
    if (op != "put" && op != "get") return usage();
    const char* host = argv[2];
    const int port = std::atoi(argv[3]);
    const char* user = argv[4];
    const char* password = argv[5];
    const char* local = argv[6];
    const char* remote = argv[7];
    bool tls = false;
    int buffer = 16384;  // what the engine asks for
    for (int i = 8; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tls") == 0) {
            tls = true;
        } else if (std::strcmp(argv[i], "--buffer") == 0 && i + 1 < argc) {
            buffer = std::atoi(argv[++i]);
        } else {
            return usage();
        }
    }

    velftp_initialise("", 0);
    const velftp_handle h = velftp_connect(host, port, 0, 0, 30, tls ? VELFTP_OPTION_SECURE : 0, 0);
    if (velftp_is_connected(h) != 1) {
        std::fprintf(stderr, "connect: %s\n", reply(h).c_str());
        return 1;
    }
    if (velftp_log_on(h, user, password, 0) != 0) {
        std::fprintf(stderr, "log on: %s\n", reply(h).c_str());
        return 1;
    }
    velftp_set_option(h, VELFTP_SET_DATA_CONNECTION, VELFTP_DATA_PASSIVE);
    velftp_set_option(h, VELFTP_SET_CLEAR_STATUS, 0);
    velftp_transfer_type(h, VELFTP_TYPE_BINARY);
    velftp_set_option(h, VELFTP_SET_KEEP_ALIVE, 1);
    velftp_set_option(h, VELFTP_SET_BUFFER_SIZE, buffer);

    const auto start = std::chrono::steady_clock::now();
    const int32_t r = op == "put" ? velftp_put_file(h, local, remote, VELFTP_TYPE_BINARY, 0)
                                  : velftp_get_file(h, local, remote, 0, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r != 0) {
        std::fprintf(stderr, "%s: %s\n", op.c_str(), reply(h).c_str());
        return 1;
    }
    velftp_transfer_stats stats{};
    velftp_transfer_status(h, &stats);
    std::printf("%u bytes in %.3f s\n", stats.transferred_bytes, seconds);
    velftp_disconnect(h);
    velftp_release();
    return 0;
}
