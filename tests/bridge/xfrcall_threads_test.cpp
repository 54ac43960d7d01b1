// XFRCALL called from two threads of one provider program at once: the
// calls are served one at a time, so both get their answer and nothing of
// one call's state (panels, FTP library, engine) is touched by the other.
// Under the asan preset a call that overlapped another shows as a
// use-after-free or a heap corruption.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "shared/config_record.h"
#include "shared/fixed_width.h"
#include "support/env_guard.h"
#include "support/in_directory.h"
#include "tests/engine/engine_fixture.h"
#include "velos/module.h"

namespace velxfr::test {
namespace {

using RunTransfer = int(const char*, const char*, int*);

class XfrcallThreads : public EngineWithServer {};

TEST_F(XfrcallThreads, TwoThreadsCallingAtOnceAreServedOneAtATime) {
    ASSERT_NE(sim, nullptr);
    set_text(field_span(cfg, config::kTransactionNumber), "000000042");
    write_config(cfg);
    EnvGuard panels("VELXFR_PANELS", "script:" + dir.write("steps.txt", "").string());
    InDirectory in(dir.path().string());
    ASSERT_TRUE(in.ok());
    velos::Module xfrcall;
    ASSERT_TRUE(xfrcall.load_path((dist_dir() / "XFRCALL.SO").string()).ok());
    auto* run = xfrcall.entry<RunTransfer>("RunTransferA");
    ASSERT_NE(run, nullptr);

    constexpr int kCallsEach = 6;
    std::atomic<int> answered{0};
    const auto caller = [&] {
        for (int i = 0; i < kCallsEach; ++i) {
            int elements[12] = {};
            if (run("VELP001 ", "9", elements) == 42) ++answered;
        }
    };
    std::thread first(caller);
    std::thread second(caller);
    first.join();
    second.join();
    EXPECT_EQ(answered.load(), 2 * kCallsEach);
}

}  // namespace
}  // namespace velxfr::test
