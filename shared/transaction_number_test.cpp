// The transaction number under its own lock: taken once, given back when
// unused, never moved back by an older copy of the record, and the same
// number for the verification module of the process that holds it.
#include "shared/transaction_number.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "support/temp_dir.h"

namespace velxfr::config {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

class TransactionNumber : public ::testing::Test {
protected:
    void SetUp() override { write_number("000000042"); }
    void write_number(const std::string& digits) {
        Record r = default_record();
        set_text(field_span(r, kTransactionNumber), digits);
        ASSERT_TRUE(write_file(file, std::string(r.data(), r.size())));
    }
    std::string on_disk() const { return read_file(file).value_or("").substr(kTransactionNumber.offset, 9); }
    static std::string number_of(View r) { return std::string(text_to_nul(field_view(r, kTransactionNumber))); }

    TempDir dir{"txn"};
    std::string file = dir.file("VELXFR.CFG");
};

TEST_F(TransactionNumber, TakenGivenBackAndHeldForThisProcess) {
    Record mine = default_record();  // a copy read earlier: its number is not what counts
    ASSERT_TRUE(reserve_transaction_number(file, mine));
    EXPECT_EQ(number_of(mine), "000000042");
    EXPECT_EQ(on_disk(), "000000043");
    EXPECT_EQ(reserved_transaction_number(file), "000000042");
    // A save of the run's record (a user ID after logon) leaves the file ahead.
    ASSERT_TRUE(save_keeping_transaction_number(file, mine).ok());
    EXPECT_EQ(on_disk(), "000000043");
    // Unused: back to 42.
    return_transaction_number(file, mine);
    EXPECT_EQ(on_disk(), "000000042");
    EXPECT_EQ(reserved_transaction_number(file), std::nullopt);
}

TEST_F(TransactionNumber, NotGivenBackOnceAnotherRunTookTheNext) {
    Record first = default_record();
    Record second = default_record();
    ASSERT_TRUE(reserve_transaction_number(file, first));
    ASSERT_TRUE(reserve_transaction_number(file, second));
    EXPECT_EQ(number_of(second), "000000043");
    return_transaction_number(file, first);
    EXPECT_EQ(on_disk(), "000000044");
    // The second run's end: its record says 44 after the advance.
    (void)advance_transaction_number(second);
    ASSERT_TRUE(save_keeping_transaction_number(file, second).ok());
    EXPECT_EQ(on_disk(), "000000044");
    EXPECT_EQ(reserved_transaction_number(file), std::nullopt);
}

TEST_F(TransactionNumber, AnOlderRecordNeverMovesTheFileBackButAnImportMay) {
    write_number("000000100");
    Record old = default_record();
    set_text(field_span(old, kTransactionNumber), "000000090");
    ASSERT_TRUE(save_keeping_transaction_number(file, old).ok());
    EXPECT_EQ(on_disk(), "000000100");
    // After 999999999 the count starts at 1: 1 is ahead of it.
    write_number("000000001");
    set_text(field_span(old, kTransactionNumber), "999999999");
    ASSERT_TRUE(save_keeping_transaction_number(file, old).ok());
    EXPECT_EQ(on_disk(), "000000001");
    ASSERT_TRUE(rewrite_config(file, old).ok());  // the plain rewrite is what an import uses
    EXPECT_EQ(on_disk(), "999999999");
}

TEST_F(TransactionNumber, ProcessesAtOnceNeverShareANumber) {
    constexpr int kProcesses = 8;
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    for (int i = 0; i < kProcesses; ++i) {
        if (::fork() != 0) continue;
        Record r = default_record();
        const bool ok = reserve_transaction_number(file, r);
        const std::string line = (ok ? number_of(r) : std::string("failed---")) + "\n";
        (void)::write(out[1], line.data(), line.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string all;
    char buf[256];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) all.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    while (::wait(nullptr) > 0) {
    }
    std::set<std::string> numbers;
    for (std::size_t at = 0; at + 10 <= all.size(); at += 10) numbers.insert(all.substr(at, 9));
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kProcesses)) << all;
    EXPECT_EQ(numbers.count("failed---"), 0u);
    EXPECT_EQ(on_disk(), "000000050");
}

}  // namespace
}  // namespace velxfr::config
