// The secure channel check on a real registry store and system directory in
// a folder of the test's own.
#include "tlscheck/secure_channel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/env_guard.h"
#include "support/temp_dir.h"
#include "velos/directories.h"
#include "velos/module.h"
#include "velos/registry.h"
#include "velpanels/script.h"

namespace velxfr::tlschk {
namespace {

using test::read_file;
using test::TempDir;

// The store file as it stands, and the file it is: a rewrite always replaces
// the file, so an unchanged inode means nothing was written.
struct StoreState {
    // A store that does not exist gives nullopt here and 0 as inode, so two snapshots of a missing
    // store compare equal.
    std::optional<std::string> bytes;
    ino_t inode = 0;
    // Compares both fields: a rewrite with the very same bytes still shows up through the inode.
    bool operator==(const StoreState&) const = default;
};

// Gives each test a system directory that holds the provider's file and a path for a registry
// store. The store file itself does not exist until a test creates a key, which is how the "no
// store at all" case comes about. Messages meant for the user are collected in messages_ instead
// of being shown.
class Tlschk : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(system_dir_);
        ASSERT_TRUE(test::write_file(system_dir_ / std::string(kProviderLibrary), "MZ"));
    }

    // Can be called repeatedly on the same store, as the table test does: creating a key that
    // exists must also give ok, and the new text replaces the old. A failed ASSERT leaves only
    // this helper; the calling test runs on with the failure recorded.
    void put_value(std::string_view text, std::uint32_t type = velos::kRegSz) {
        ASSERT_EQ(velos::create_registry_key(kProvidersKey, store_), velos::RegistryResult::ok);
        velos::RegistryKey key;
        ASSERT_EQ(key.open(kProvidersKey, store_), velos::RegistryResult::ok);
        ASSERT_EQ(key.set(kProvidersValue, type, text), velos::RegistryResult::ok);
    }

    // The value read back with room to spare; nullopt when it cannot be read.
    std::optional<std::string> value(std::uint32_t* type = nullptr) const {
        velos::RegistryKey key;
        if (key.open(kProvidersKey, store_) != velos::RegistryResult::ok) return std::nullopt;
        // Far larger than the 200 bytes the check itself works with, so that lists too long for
        // the check can still be read back whole and compared.
        std::string buffer(4096, '\0');
        std::size_t length = 0;
        if (key.query(kProvidersValue, buffer.data(), buffer.size(), &length, type) != velos::RegistryResult::ok)
            return std::nullopt;
        // The length reported by query() includes the closing NUL, so one is taken off:
        // "digest.dll" is reported as 11 and cut to 10 characters, an empty list as 1 and cut to
        // 0.
        buffer.resize(length - 1);
        return buffer;
    }

    StoreState store_state() const {
        struct stat st {};
        const ino_t inode = ::stat(store_.c_str(), &st) == 0 ? st.st_ino : 0;
        return {read_file(store_), inode};
    }

    Outcome check(std::string system_dir) {
        // The view is copied into a string, since the text behind it need not outlive the call.
        const Environment env{std::move(system_dir), store_, [this](std::string_view m) { messages_.emplace_back(m); }};
        return check_secure_channel(env);
    }
    Outcome check() { return check(system_dir_.string()); }

    // Must be declared before system_dir_ and store_: members are initialised in order of
    // declaration, and both of those are built from its path.
    TempDir dir_{"tlschk"};
    std::filesystem::path system_dir_ = dir_ / "system";
    std::string store_ = (dir_ / "REGISTRY").string();
    std::vector<std::string> messages_;
};

TEST_F(Tlschk, ProviderIsAppendedOnlyWhenTheListLacksItAndTheResultFits) {
    const std::string fits(186, 'a');        // + ",schannel.dll" + NUL = 200 bytes
    const std::string no_room(187, 'a');     // 201 bytes
    // With its NUL this list takes 199 + 1 = 200 bytes and can be read, but the new one would need
    // 199 + 13 + 1 = 213. It must give too_long just as the list that cannot be read does.
    const std::string read_limit(199, 'a');  // fits the buffer, its new list does not
    const std::string over(200, 'a');        // does not fit the buffer at all
    const struct {
        std::string old_list;
        std::string new_list;
        Outcome outcome;
    } cases[] = {
        {"msapsspc.dll, digest.dll, msnsspc.dll", "msapsspc.dll, digest.dll, msnsspc.dll,schannel.dll", Outcome::added},
        {"msapsspc.dll, schannel.dll, digest.dll", "msapsspc.dll, schannel.dll, digest.dll", Outcome::already_listed},
        {"digest.dll,schannel.dll", "digest.dll,schannel.dll", Outcome::already_listed},
        {"MSAPSSPC.DLL, SCHANNEL.DLL", "MSAPSSPC.DLL, SCHANNEL.DLL,schannel.dll", Outcome::added},
        {"", ",schannel.dll", Outcome::added},
        {fits, fits + ",schannel.dll", Outcome::added},
        {no_room, no_room, Outcome::too_long},
        {read_limit, read_limit, Outcome::too_long},
        {over, over, Outcome::too_long},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("old list \"" + c.old_list + "\"");
        put_value(c.old_list);
        // Taken after put_value(), so that the test's own write is not mistaken for one by the
        // check. The cases share one store, and each overwrites the value left by the case before.
        const StoreState before = store_state();
        EXPECT_EQ(check(), c.outcome);
        EXPECT_EQ(value(), c.new_list);
        if (c.outcome != Outcome::added) {
            EXPECT_EQ(store_state(), before);  // nothing written
        }
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_F(Tlschk, ValueKeepsItsType) {
    // Uses the type that is not put_value()'s default, so a check that wrote back a plain kRegSz
    // would be caught.
    put_value("digest.dll", velos::kRegExpandSz);
    EXPECT_EQ(check(), Outcome::added);
    std::uint32_t type = 0;
    EXPECT_EQ(value(&type), "digest.dll,schannel.dll");
    EXPECT_EQ(type, velos::kRegExpandSz);
}

TEST_F(Tlschk, MissingKeyOrValueIsSilentAndWritesNothing) {
    // No store at all.
    EXPECT_EQ(check(), Outcome::no_key);
    // Looking for the key must not create the store as a side effect.
    EXPECT_FALSE(std::filesystem::exists(store_));

    // Another key only.
    ASSERT_EQ(velos::create_registry_key("HKEY_LOCAL_MACHINE\\System\\Other", store_), velos::RegistryResult::ok);
    // The test goes one step further each time: no store, a store without the key, then the key
    // without the value. The snapshot is taken again after each creation, because creating a key
    // changes the store.
    StoreState before = store_state();
    EXPECT_EQ(check(), Outcome::no_key);
    EXPECT_EQ(store_state(), before);

    // The key without the value: the value is not created.
    ASSERT_EQ(velos::create_registry_key(kProvidersKey, store_), velos::RegistryResult::ok);
    before = store_state();
    EXPECT_EQ(check(), Outcome::no_value);
    EXPECT_EQ(store_state(), before);
    // The key can be opened by now, so nullopt here comes from the query and shows that no value
    // was added.
    EXPECT_EQ(value(), std::nullopt);

    EXPECT_TRUE(messages_.empty());
}

TEST_F(Tlschk, MissingProviderFileIsToldAndTheRegistryLeftAlone) {
    put_value("digest.dll");
    const StoreState before = store_state();
    std::filesystem::remove(system_dir_ / std::string(kProviderLibrary));
    // Three ways for the file to be missing: the directory is there without it, the directory does
    // not exist, or the directory's name is empty because it could not be determined.
    for (const std::string& system_dir : {system_dir_.string(), (dir_ / "absent").string(), std::string()}) {
        SCOPED_TRACE("system directory \"" + system_dir + "\"");
        // Cleared in each round, so that the size of 1 below means exactly one message for this
        // directory.
        messages_.clear();
        EXPECT_EQ(check(system_dir), Outcome::provider_missing);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], kMissingProviderMessage);
    }
    // A single comparison after the loop covers all three rounds, since a write in one of them
    // would have changed the inode or the bytes.
    EXPECT_EQ(store_state(), before);
}

// ---- the module's entry, on the system's own directories and store ---------

class TlschkEntry : public Tlschk {
protected:
    void SetUp() override {
        // The base class makes the system directory and the provider's file, which the entry then
        // finds through the environment variables set below.
        Tlschk::SetUp();
        ASSERT_TRUE(module_.load_path(std::string(VELXFR_DIST_DIR) + "/TLSCHK.SO").ok());
        entry_ = module_.entry<void()>("TLSCHK");
        ASSERT_NE(entry_, nullptr);
    }

    // These are initialised after the base class's members, so the paths they use are ready, and
    // before SetUp() loads the module. The registry variable takes the folder, not the file:
    // store_ must be the file REGISTRY in that folder for value() to see what the entry wrote.
    velxfr::test::EnvGuard system_env_{velos::kSystemDirEnv, system_dir_.string()};
    velxfr::test::EnvGuard registry_env_{velos::kRegistryDirEnv, dir_.path().string()};
    // Must stay loaded for as long as entry_ is called, because entry_ points into it.
    velos::Module module_;
    void (*entry_)() = nullptr;
};

TEST_F(TlschkEntry, MissingProviderFileShowsFtpError) {
    put_value("digest.dll");
    std::filesystem::remove(system_dir_ / std::string(kProviderLibrary));
    // The script answers the panel by pressing Ok. No steps left afterwards means that the press
    // was really used.
    gs::script::Session panels({gs::script::panel("FTPERROR").press("&Ok")});
    entry_();
    EXPECT_FALSE(panels.failed()) << panels.error();
    EXPECT_EQ(panels.steps_left(), 0u);
    const auto shows = panels.shows("FTPERROR");
    // An ASSERT, not an EXPECT, because front() on an empty list would be undefined.
    ASSERT_FALSE(shows.empty());
    EXPECT_EQ(shows.front()->function, gs::kShowAndWait);
    // The text is spelled out instead of taken from kMissingProviderMessage, so a change to the
    // constant makes this test fail.
    EXPECT_EQ(shows.front()->field(1),
              "Required file \"Schannel.dll\" not found!\r\n\r\n"
              "Internet Explorer version 5.5 or above needs\r\n"
              "to be installed...");
    EXPECT_EQ(value(), "digest.dll");
}

TEST_F(TlschkEntry, RegistersTheProviderWithoutAWord) {
    put_value("msapsspc.dll, digest.dll");
    // A session with no steps: nothing is expected to be shown, and the empty record below
    // confirms that the entry added the provider silently.
    gs::script::Session panels({});
    entry_();
    EXPECT_EQ(value(), "msapsspc.dll, digest.dll,schannel.dll");
    EXPECT_TRUE(panels.record().empty());
}

}  // namespace
}  // namespace velxfr::tlschk
