#include "support/scripted_ftp_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velxfr::test {

namespace {

constexpr int kWaitMs = 100;    // poll step, so that stop is seen soon
constexpr int kAcceptMs = 5000;  // a data connection must come within this

int listen_loopback(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
    return -1;
  }
  port = ntohs(addr.sin_port);
  return fd;
}

bool send_all(int fd, const std::string& bytes) {
  std::size_t off = 0;
  while (off < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    off += static_cast<std::size_t>(n);
  }
  return true;
}

// Waits for fd to be readable in short steps; false when stop is set or
// total_ms passed (total_ms < 0: no limit but stop).
bool wait_readable(int fd, const std::atomic<bool>& stop, int total_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(total_ms);
  while (!stop) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kWaitMs) > 0) return true;
    if (total_ms >= 0 && std::chrono::steady_clock::now() >= end) return false;
  }
  return false;
}

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
    s.replace(pos, from.size(), to);
  }
}

}  // namespace

ScriptStep ScriptStep::passive(std::string expect, std::string reply) {
  ScriptStep step(std::move(expect), std::move(reply));
  step.open_data = true;
  return step;
}

ScriptStep ScriptStep::download(std::string expect, std::string reply, std::string data,
                                std::string after) {
  ScriptStep step(std::move(expect), std::move(reply));
  step.use_data = true;
  step.data_out = std::move(data);
  step.after = std::move(after);
  return step;
}

ScriptStep ScriptStep::upload(std::string expect, std::string reply, std::string after) {
  ScriptStep step(std::move(expect), std::move(reply));
  step.use_data = true;
  step.read_data = true;
  step.after = std::move(after);
  return step;
}

ScriptedFtpServer::ScriptedFtpServer(std::string greeting, std::vector<ScriptStep> steps) {
  listen_fd_ = listen_loopback(port_);
  if (listen_fd_ < 0) {
    port_ = 0;
    return;
  }
  thread_ = std::thread(&ScriptedFtpServer::serve, this, std::move(greeting), std::move(steps));
}

ScriptedFtpServer::~ScriptedFtpServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listen_fd_ >= 0) close(listen_fd_);
}

std::vector<std::string> ScriptedFtpServer::received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

std::string ScriptedFtpServer::data_received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return data_received_;
}

std::vector<std::string> ScriptedFtpServer::mismatches() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mismatches_;
}

void ScriptedFtpServer::serve(std::string greeting, std::vector<ScriptStep> steps) {
  if (!wait_readable(listen_fd_, stop_, -1)) return;
  const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  send_all(fd, greeting);
  std::string in;
  std::size_t next = 0;
  int data_listen = -1;
  bool silent = false;
  while (!stop_) {
    const std::size_t nl = in.find('\n');
    if (nl == std::string::npos) {
      if (!wait_readable(fd, stop_, -1)) break;
      char buf[4096];
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      in.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    std::string line = in.substr(0, nl);
    in.erase(0, nl + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      received_.push_back(line);
    }
    if (silent) continue;
    if (next >= steps.size()) {
      send_all(fd, line.rfind("QUIT", 0) == 0 ? "221 Bye\r\n" : "500 Not in the script\r\n");
      continue;
    }
    ScriptStep step = steps[next++];
    if (line.rfind(step.expect, 0) != 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      mismatches_.push_back(line + " (expected " + step.expect + ")");
    }
    if (step.open_data) {
      int data_port = 0;
      if (data_listen >= 0) close(data_listen);
      data_listen = listen_loopback(data_port);
      replace_all(step.reply, "%PASV%", std::to_string(data_port / 256) + "," + std::to_string(data_port % 256));
      replace_all(step.reply, "%PORT%", std::to_string(data_port));
    }
    if (step.reply.empty()) {
      silent = true;
      continue;
    }
    send_all(fd, step.reply);
    if (step.use_data && data_listen >= 0 && wait_readable(data_listen, stop_, kAcceptMs)) {
      const int data = accept4(data_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (data >= 0) {
        if (step.read_data) {
          char buf[4096];
          while (wait_readable(data, stop_, kAcceptMs)) {
            const ssize_t n = recv(data, buf, sizeof buf, 0);
            if (n <= 0) break;
            std::lock_guard<std::mutex> lock(mutex_);
            data_received_.append(buf, static_cast<std::size_t>(n));
          }
        } else {
          send_all(data, step.data_out);
        }
        close(data);
      }
    }
    if (!step.after.empty()) send_all(fd, step.after);
    if (step.close_after) break;
  }
  if (data_listen >= 0) close(data_listen);
  close(fd);
}

}  // namespace velxfr::test
