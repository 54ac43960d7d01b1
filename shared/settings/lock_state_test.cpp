// The lock matrix: what each lock protects and disables on FTPSPECS,
// FTPTYPES and FTPLOGP, read back from what the panels show.
#include <algorithm>
#include <set>

#include "shared/settings/lock_state.h"
#include "shared/settings/settings_test_fixture.h"

namespace velxfr::test {
namespace {

namespace sc = gs::script;
namespace pn = velxfr::panels;
using settings::LockLevel;
using settings::LockState;

// The numbers repeat in steps of seven up to 35: 3, 4 and 7, then 10, 11 and 14, and so on to 31,
// 32 and 35. The launcher form is expected to protect this same set.
const std::set<int> kPartial{3, 4, 7, 10, 11, 14, 17, 18, 21, 24, 25, 28, 31, 32, 35, 39, 40, 41};
const std::set<std::uint16_t> kBrowse{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Field 36 is the one number left out, so a full lock that protected every field would fail the
// comparison just as one that missed a field would.
std::set<int> all_but_36() {
    std::set<int> s;
    for (int f = 1; f <= 41; ++f)
        if (f != 36) s.insert(f);
    return s;
}

struct LockCase {
    const char* name;
    LockState lock;
    std::set<int> specs_protected;
    std::set<std::uint16_t> specs_disabled;
    bool types_locked;
    bool log_folder_locked;
};

// The set is taken by value, so kBrowse itself is not changed. with(kBrowse, {12, 16}) gives 1 to
// 12 and 16.
std::set<std::uint16_t> with(std::set<std::uint16_t> s, std::initializer_list<std::uint16_t> more) {
    s.insert(more);
    return s;
}

class LockMatrix : public SettingsPanels {
protected:
    // Shows the three panels once and checks what they showed.
    void check(const LockCase& c) {
        SCOPED_TRACE(c.name);
        // The order follows the loops: each sub-panel returns to FTPSPECS, which is therefore
        // shown three times. Every sub-panel is left by Cancel or Exit, so no Save runs here.
        run({sc::panel("FTPSPECS").press(pn::kSpecsMenuTypes), sc::panel("FTPTYPES").press("&Cancel"),
             sc::panel("FTPSPECS").press(pn::kSpecsMenuLogfile), sc::panel("FTPLOGP").press("&Exit"),
             sc::panel("FTPSPECS").press(pn::kSpecsExit)},
            [&] { settings::run_file_settings(panels, host); });
        const auto* shown_specs = shows("FTPSPECS").front();
        const auto* shown_types = shows("FTPTYPES").front();
        const auto* shown_log = shows("FTPLOGP").front();
        // Comparing as sets ignores the order of the fields but catches a missing field as well as
        // one too many.
        EXPECT_EQ(std::set<int>(shown_specs->protected_fields.begin(), shown_specs->protected_fields.end()),
                  c.specs_protected);
        EXPECT_EQ(std::set<std::uint16_t>(shown_specs->disabled_events.begin(), shown_specs->disabled_events.end()),
                  c.specs_disabled);
        EXPECT_EQ(shown_types->protected_fields.size(), c.types_locked ? 6u : 0u);
        EXPECT_EQ(shown_types->is_disabled(pn::kTypesSave), c.types_locked);
        EXPECT_EQ(shown_log->is_protected(pn::kLogFolderField), c.log_folder_locked);
        EXPECT_EQ(shown_log->is_disabled(pn::kLogBrowse), c.log_folder_locked);
        // Never locked: the check box and Save of FTPLOGP.
        EXPECT_FALSE(shown_log->is_protected(pn::kDisableClearField));
        EXPECT_FALSE(shown_log->is_disabled(pn::kLogSave));
    }
};

const LockCase kOff{"off", {LockLevel::off, false}, {}, {}, false, false};
const LockCase kPartialLock{"partial", {LockLevel::partial, false}, kPartial, {16}, true, false};
const LockCase kFullLock{"full", {LockLevel::full, false}, all_but_36(), with(kBrowse, {12, 16}), true, true};
const LockCase kLauncher{"launcher form", settings::kLauncherForm, kPartial, {16, 18}, true, false};

TEST_F(LockMatrix, EachLockProtectsExactlyItsFieldsAndControls) {
    // The same panels serve every round without a reset, so each lock must also lift what the one
    // before it set: field 1 is protected by the full lock and has to be free again under the
    // launcher form.
    for (const LockCase& c : {kOff, kPartialLock, kFullLock, kLauncher}) {
        settings::apply_lock(panels, c.lock);
        check(c);
    }
}

TEST_F(LockMatrix, SwitchingTheLockTwiceGivesBackTheSameProtections) {
    for (const LockCase& c : {kPartialLock, kFullLock}) {
        settings::apply_lock(panels, c.lock);
        // Going through off shows that a lock leaves nothing behind, as kOff expects both sets
        // empty.
        settings::apply_lock(panels, {LockLevel::off, false});
        check(kOff);
        settings::apply_lock(panels, c.lock);
        check(c);
    }
}

TEST(EngineLockState, TheSelectorChoosesPartialOnlyForOne) {
    config::Record r = config::default_record();
    const struct {
        bool on;
        char selector;
        LockLevel level;
    } cases[] = {{true, '1', LockLevel::partial},
                 {true, '0', LockLevel::full},
                 {true, ' ', LockLevel::full},
                 {false, '1', LockLevel::off},
                 {false, '0', LockLevel::off}};
    // With the lock on, '0' and a blank both give full and only '1' gives partial. With it off,
    // the selector makes no difference.
    for (const auto& c : cases) {
        field_span(r, config::kRestrictedSelector)[0] = c.selector;
        EXPECT_EQ(settings::engine_lock_state(c.on, r).level, c.level) << c.on << " '" << c.selector << "'";
    }
}

}  // namespace
}  // namespace velxfr::test
