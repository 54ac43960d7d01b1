/*
 * Exercises the key store on real files in temporary folders, through create_registry_key() and
 * then open(), set() and query() on a RegistryKey. fresh_key() does the first two steps for the
 * tests that need an open key, and the local query() turns a result into a string. Several tests
 * also read or write the store file directly, to check what is on disk rather than what the
 * interface reports. Together they cover absence, exact round trips, short buffers, replacement of
 * the file and refusal of damaged input.
 */
#include "velos/registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace {

using velos::RegistryKey;
using velos::RegistryResult;
using velxfr::test::read_file;
using velxfr::test::TempDir;
using velxfr::test::write_file;

constexpr const char* kKey = "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\SecurityProviders";

// A store holding just the key, and the key opened on it.
void fresh_key(const std::string& store, RegistryKey& key) {
    ASSERT_EQ(velos::create_registry_key(kKey, store), RegistryResult::ok);
    ASSERT_EQ(key.open(kKey, store), RegistryResult::ok);
}

std::string query(const RegistryKey& key, const char* name, std::size_t size = 200) {
    // The Z filling makes a missing terminator visible: the text returned would run on into it.
    std::string buffer(size, 'Z');
    if (key.query(name, buffer.data(), buffer.size()) != RegistryResult::ok) return "(failed)";
    return buffer.c_str();
}

TEST(Registry, StoreFollowsTheEnvironment) {
    velxfr::test::EnvGuard env(velos::kRegistryDirEnv, "/srv/reg");
    EXPECT_EQ(velos::registry_store_path(), "/srv/reg/REGISTRY");
}

TEST(Registry, MissingStoreKeyOrValue) {
    TempDir dir;
    const std::string store = dir.file("cfg/velxfr/REGISTRY");
    RegistryKey key;
    // Opening does not create anything; the next open in this test succeeds only after the create.
    EXPECT_EQ(key.open(kKey, store), RegistryResult::not_found);  // no store yet
    EXPECT_FALSE(key.is_open());
    ASSERT_EQ(velos::create_registry_key(kKey, store), RegistryResult::ok);  // creates the folders too
    EXPECT_EQ(key.open("HKEY_LOCAL_MACHINE\\Software\\Other", store), RegistryResult::not_found);
    ASSERT_EQ(key.open(kKey, store), RegistryResult::ok);
    char buffer[10];
    EXPECT_EQ(key.query("SecurityProviders", buffer, sizeof buffer), RegistryResult::not_found);
    key.close();
    // A closed key answers invalid, where an open one answered not_found for the same name.
    EXPECT_EQ(key.query("SecurityProviders", buffer, sizeof buffer), RegistryResult::invalid);
    EXPECT_EQ(key.set("SecurityProviders", velos::kRegSz, "x"), RegistryResult::invalid);
    // The bracket would end the header line early.
    EXPECT_EQ(velos::create_registry_key("HKEY_LOCAL_MACHINE\\Bad]Key", store), RegistryResult::invalid);
}

TEST(Registry, RoundTripKeepsTypeTextAndCaseInsensitiveNames) {
    TempDir dir;
    const std::string store = dir.file("REGISTRY");
    RegistryKey key;
    fresh_key(store, key);
    // Holds what could break a one-line format: CR, LF, a control byte and "=". The real backslash
    // before the x must come back as those two characters and not be read as the start of a hex
    // escape.
    const std::string awkward = "msapsspc.dll, schannel.dll\\x\r\nline=2\x01";
    ASSERT_EQ(key.set("SecurityProviders", velos::kRegExpandSz, awkward), RegistryResult::ok);
    // As a name, its "=" must not split the line and its final backslash must not escape the
    // separator. The empty data checks that nothing after the colon is still a value.
    ASSERT_EQ(key.set("odd=name\\", velos::kRegSz, ""), RegistryResult::ok);

    RegistryKey again;  // a second key reads the file afresh
    // The key path is matched without regard to case, like the value names below.
    ASSERT_EQ(again.open("hkey_local_machine\\SYSTEM\\currentcontrolset\\control\\securityproviders", store),
              RegistryResult::ok);
    char buffer[200];
    std::size_t length = 0;
    std::uint32_t type = 0;
    ASSERT_EQ(again.query("SECURITYPROVIDERS", buffer, sizeof buffer, &length, &type), RegistryResult::ok);
    EXPECT_EQ(std::string(buffer), awkward);
    EXPECT_EQ(length, awkward.size() + 1);
    EXPECT_EQ(type, velos::kRegExpandSz);
    EXPECT_EQ(query(again, "odd=name\\"), "");

    ASSERT_EQ(key.set("securityproviders", velos::kRegSz, "one"), RegistryResult::ok);  // replaces, not adds
    // The second key was opened before this change and still sees it, because query() reads the
    // file on each call.
    EXPECT_EQ(query(again, "SecurityProviders"), "one");
}

TEST(Registry, ValueTooLongForTheBufferIsNeverCut) {
    TempDir dir;
    const std::string store = dir.file("REGISTRY");
    RegistryKey key;
    fresh_key(store, key);
    const std::string value(199, 'v');  // needs 200 bytes with its NUL
    ASSERT_EQ(key.set("SecurityProviders", velos::kRegSz, value), RegistryResult::ok);

    // One byte short of the 200 needed, so the text alone would fit but not its NUL.
    char small[199];
    std::memset(small, 'Z', sizeof small);
    std::size_t length = 0;
    EXPECT_EQ(key.query("SecurityProviders", small, sizeof small, &length), RegistryResult::more_data);
    EXPECT_EQ(length, 200u);
    EXPECT_EQ(std::string(small, sizeof small), std::string(sizeof small, 'Z'));  // untouched
    // Exactly 200 bytes is enough.
    EXPECT_EQ(query(key, "SecurityProviders", 200), value);
}

TEST(Registry, StoreIsReplacedWholeNeverEditedInPlace) {
    TempDir dir;
    const std::string store = dir.file("REGISTRY");
    RegistryKey key;
    fresh_key(store, key);
    ASSERT_EQ(key.set("SecurityProviders", velos::kRegSz, "old"), RegistryResult::ok);

    // A reader that opened the store before the write still reads the whole old store.
    const int reader = ::open(store.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    const std::string before = read_file(store).value_or("");
    ASSERT_EQ(key.set("SecurityProviders", velos::kRegSz, "new,schannel.dll"), RegistryResult::ok);
    // The 100 spare bytes leave room for a longer text to show. The new value has 16 characters
    // against 3, so a store edited in place would give 13 bytes more than before.
    std::string seen(before.size() + 100, '\0');
    const ssize_t n = ::pread(reader, seen.data(), seen.size(), 0);
    ::close(reader);
    ASSERT_GE(n, 0);
    seen.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(seen, before);
    EXPECT_NE(read_file(store).value_or("").find("new,schannel.dll"), std::string::npos);
    // The lock file is meant to stay; a name ending in .part here would be a leftover.
    EXPECT_EQ(dir.names(), (std::set<std::string>{"REGISTRY", "REGISTRY.lock"}));  // no temporary left
}

TEST(Registry, DamagedStoreIsAnErrorAndIsNotOverwritten) {
    TempDir dir;
    const std::string store = dir.file("REGISTRY");
    // Two good lines come before the bad one, so the key could be found; the read must fail all
    // the same.
    const std::string damaged = std::string("[") + kKey + "]\nSecurityProviders=1:ok\nthis line is not a value\n";
    write_file(store, damaged);
    RegistryKey key;
    EXPECT_EQ(key.open(kKey, store), RegistryResult::io_error);
    // Adding an unrelated key would rewrite the whole file and lose the bad line, so it has to
    // stop at the read.
    EXPECT_EQ(velos::create_registry_key("HKEY_LOCAL_MACHINE\\Other", store), RegistryResult::io_error);
    EXPECT_EQ(read_file(store), damaged);
}

}  // namespace
