// For tests: runs in another current directory for the life of the guard.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace velxfr::test {

class InDirectory {
public:
    explicit InDirectory(const std::string& dir) : old_(std::filesystem::current_path().string()) {
        ok_ = ::chdir(dir.c_str()) == 0;
    }
    ~InDirectory() { (void)::chdir(old_.c_str()); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

}  // namespace velxfr::test
