// A caller of the engine as the launcher and the bridge are: binds VELXFR by
// its program name, calls it once with a 37-byte engine call record and
// releases it.
//
//   call_velxfr FOLDER RECORD_FILE
//
// Runs in FOLDER (where VELXFR.CFG and the logs are). RECORD_FILE holds the
// call record; it is rewritten with the record as the engine left it.
// Exit status: 0 after the call, 2 for bad arguments or an unreadable
// record, 3 when VELXFR cannot be loaded.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "engine/engine_module.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: call_velxfr FOLDER RECORD_FILE\n", stderr);
        return 2;
    }
    if (::chdir(argv[1]) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    std::array<char, VELXFR_CALL_RECORD_SIZE> record{};
    {
        std::ifstream in(argv[2], std::ios::binary);
        in.read(record.data(), static_cast<std::streamsize>(record.size()));
        const bool whole = in.gcount() == static_cast<std::streamsize>(record.size());
        if (!whole || in.peek() != std::char_traits<char>::eof()) {
            std::fprintf(stderr, "%s: the record must be %zu bytes\n", argv[2], record.size());
            return 2;
        }
    }

    if (const velos::Status called = velxfr::call_velxfr(record); !called.ok()) {
        std::fprintf(stderr, "VELXFR: %s\n", called.text().c_str());
        return 3;
    }

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(record.data(), static_cast<std::streamsize>(record.size()));
    return out ? 0 : 2;
}
