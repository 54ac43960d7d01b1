// The engine's entry VELXFR: one call is one session.
#include <span>

#include "engine/connection.h"
#include "engine/dispatch.h"
#include "engine/session.h"
#include "engine/startup.h"
#include "engine/velxfr.h"
#include "shared/module_entry.h"

namespace {

// The end of the call runs whatever happened before it.
struct EndOfCall {
    velxfr::engine::Session& session;
    ~EndOfCall() { velxfr::engine::end_connection(session); }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void VELXFR(char* call_record) {
    if (call_record == nullptr) return;
    // After a failure the codes already in the record stand.
    velxfr::guarded_entry("VELXFR", [call_record] {
        velxfr::engine::Session session(std::span<char, velxfr::callrec::kSize>(call_record, velxfr::callrec::kSize));
        EndOfCall end{session};
        velxfr::engine::run_startup(session);
        velxfr::engine::dispatch(session);
    });
}
