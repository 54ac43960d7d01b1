// The backup decoder on any file: a damaged, truncated or foreign backup is
// refused and leaves the target as it was; nothing crashes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_files.h"
#include "velencode.h"

namespace {

using velxfr::fuzz::write_all;

const std::string& folder() {
    static const std::string dir = velxfr::fuzz::make_folder("decode");
    return dir;
}

std::string read_all(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string backup = folder() + "/CASE_12192026@1030.RSLT";
    const std::string target = folder() + "/RESULTS.TXT";
    static const std::string kOld = "the old result file\r\n";
    write_all(backup, data, size);
    write_all(target, kOld.data(), kOld.size());
    if (velencode_decode_file(backup.c_str(), target.c_str()) == 0) {
        if (read_all(target) != kOld) std::abort();  // a refused backup must not touch the target
        return 0;
    }
    // A decoded backup encodes and decodes to the same bytes. (A refused one
    // has nothing to add: the old file's round trip would be the same every time.)
    const std::string decoded = read_all(target);
    const std::string again = folder() + "/AGAIN.RSLT";
    if (velencode_encode_file(target.c_str(), again.c_str()) == 0) std::abort();
    if (velencode_decode_file(again.c_str(), target.c_str()) == 0 || read_all(target) != decoded) std::abort();
    return 0;
}
