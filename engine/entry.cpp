// The engine's entry VELXFR: one call is one session.
#include <cstdio>
#include <span>

#include "engine/connection.h"
#include "engine/dispatch.h"
#include "engine/session.h"
#include "engine/startup.h"
#include "engine/velxfr.h"

namespace {

// The end of the call runs whatever happened before it.
struct EndOfCall {
    velxfr::engine::Session& session;
    ~EndOfCall() { velxfr::engine::end_connection(session); }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void VELXFR(char* call_record) {
    if (call_record == nullptr) return;
    try {
        velxfr::engine::Session session(std::span<char, velxfr::callrec::kSize>(call_record, velxfr::callrec::kSize));
        EndOfCall end{session};
        velxfr::engine::run_startup(session);
        velxfr::engine::dispatch(session);
    } catch (...) {
        // Nothing may cross into the caller; the codes in the record stand.
        std::fputs("VELXFR: the session ended on an internal error\n", stderr);
    }
}
