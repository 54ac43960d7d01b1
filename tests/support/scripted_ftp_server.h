// A tiny FTP server that plays a script, for protocol tests that need a
// reply no real server sends: each step names the command it expects and
// the exact bytes it answers. It serves one connection on 127.0.0.1, on a
// thread of its own, and records every command line it received. Given a
// certificate, it can speak TLS where the script says so.
//
//   ScriptedFtpServer server("220 Ready\r\n", {
//       {"USER", "331 Password\r\n"},
//       {"PASS", "230-" + std::string(3000, 'x') + "\r\n230 In\r\n"},
//       ScriptStep::passive("EPSV", "229 Extended Passive Mode (|||%PORT%|)\r\n"),
//       ScriptStep::download("RETR X", "150 Sending\r\n", "bytes", "250 Done\r\n"),
//   });
//   ... client talks to server.port() ...
//   EXPECT_EQ(server.received(), (std::vector<std::string>{"USER A", "PASS B"}));
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velxfr::test {

struct ScriptStep {
    // Answers a command starting with expect by reply, sent as it stands; an
    // empty reply makes the server go silent from then on. A step with an
    // empty expect runs at once, without waiting for a command.
    ScriptStep(std::string expect_, std::string reply_) : expect(std::move(expect_)), reply(std::move(reply_)) {}
    // Listens for a passive data connection before replying; in the reply,
    // %PASV% becomes "p1,p2" and %PORT% the decimal port.
    static ScriptStep passive(std::string expect, std::string reply);
    // After the reply: accepts the data connection, sends data and closes it,
    // then sends after.
    static ScriptStep download(std::string expect, std::string reply, std::string data, std::string after);
    // After the reply: accepts the data connection, reads it until the client
    // closes it, then sends after.
    static ScriptStep upload(std::string expect, std::string reply, std::string after);
    // After the reply: accepts the data connection, reads it, and sends a
    // byte on it every 20 ms until the client closes it (for at most 15 s),
    // then sends after: a server that never lets an upload's drain end.
    static ScriptStep chatty_upload(std::string expect, std::string reply, std::string after);
    // After the reply: accepts the data connection and then neither reads nor
    // closes it, nor replies again: a server that hangs mid-transfer.
    static ScriptStep hang_data(std::string expect, std::string reply);
    // After the reply: accepts the data connection and reads it at about
    // bytes_per_second (with a small receive buffer), then sends after.
    static ScriptStep slow_upload(std::string expect, std::string reply, int bytes_per_second, std::string after);
    // After the reply (and the data): sends line every interval_ms, count
    // times, before after: a server that floods 1xx replies.
    ScriptStep& then_flood(std::string line, int interval_ms, int count) {
        flood_line = std::move(line);
        flood_interval_ms = interval_ms;
        flood_count = count;
        return *this;
    }
    // Closes the control connection once the step is done.
    ScriptStep& then_close() {
        close_after = true;
        return *this;
    }
    // After the reply, a TLS handshake on the control connection (for AUTH TLS).
    ScriptStep& then_tls() {
        start_tls = true;
        return *this;
    }
    // The data connection of this step speaks TLS; with cut, it ends with a
    // bare FIN instead of close_notify.
    ScriptStep& over_tls(bool cut = false) {
        data_tls = true;
        cut_tls = cut;
        return *this;
    }

    std::string expect;
    std::string reply;
    bool open_data = false;
    bool use_data = false;
    bool read_data = false;
    std::string data_out;
    std::string after;
    bool close_after = false;
    bool start_tls = false;
    bool data_tls = false;
    bool cut_tls = false;
    bool hang = false;
    int read_rate = 0;  // bytes per second, 0: as fast as it comes
    bool chatty = false;
    std::string flood_line;
    int flood_interval_ms = 0;
    int flood_count = 0;
};

class ScriptedFtpServer {
public:
    // cert_file and key_file serve TLS where a step asks for it.
    ScriptedFtpServer(std::string greeting, std::vector<ScriptStep> steps, std::string cert_file = {},
                      std::string key_file = {});
    ~ScriptedFtpServer();
    ScriptedFtpServer(const ScriptedFtpServer&) = delete;
    ScriptedFtpServer& operator=(const ScriptedFtpServer&) = delete;

    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    // Command lines received so far, without their CR LF.
    std::vector<std::string> received() const;
    // Bytes the client sent over data connections.
    std::string data_received() const;
    // Lines that did not match the step they met.
    std::vector<std::string> mismatches() const;

private:
    void serve(std::string greeting, std::vector<ScriptStep> steps);
    void record_data(const char* bytes, std::size_t size);
    std::string cert_file_;
    std::string key_file_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
    std::vector<std::string> mismatches_;
    std::string data_received_;
    std::thread thread_;
};

}  // namespace velxfr::test
