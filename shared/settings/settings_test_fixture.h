// What the settings tests share: the six panels, a record with named file
// types, and the file the Saves write, in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/config_record.h"
#include "shared/panels/ftperror.h"
#include "shared/settings/settings_loops.h"
#include "shared/settings/working_settings.h"
#include "support/temp_dir.h"
#include "velpanels/script.h"

namespace velxfr::test {

class SettingsPanels : public ::testing::Test {
protected:
    // The names go into the record before it is loaded, so the panels start with them. Nothing is
    // written to disk here, which lets a test take a missing VELXFR.CFG as proof that no Save ran.
    SettingsPanels() {
        record = config::default_record();
        const char* names[] = {"Case", "Service", "Provider", "Income", "Voucher", "Results"};
        for (int t = 1; t <= 6; ++t) set_text(field_span(record, config::description_field(t)), names[t - 1], '\0');
        settings::load_from_record(panels, record);
    }

    // Runs `loop` with the steps; every step must be used.
    template <typename Loop>
    void run(std::vector<gs::script::Step> steps, Loop loop) {
        // The session must exist before the loop shows its first panel, and its record is copied
        // into seen before it ends. Each run replaces seen, so pointers from shows or entries hold
        // only until the next run.
        gs::script::Session session(std::move(steps));
        loop();
        EXPECT_FALSE(session.failed()) << session.error();
        EXPECT_EQ(session.steps_left(), 0u);
        seen = session.record();
    }

    // A missing file reads as an empty string, so a comparison fails instead of the test breaking
    // off.
    [[nodiscard]] std::string saved() const { return read_file(dir / "VELXFR.CFG").value_or(""); }
    [[nodiscard]] std::string as_string(const config::Record& r) const { return {r.data(), r.size()}; }
    [[nodiscard]] std::vector<const gs::script::Entry*> shows(std::string_view name) const {
        std::vector<const gs::script::Entry*> out;
        // The entries are returned in the order they were shown, as pointers into seen.
        for (const auto& e : seen)
            if (e.kind == gs::script::EntryKind::show && e.panel == name && e.function == 0) out.push_back(&e);
        return out;
    }
    [[nodiscard]] std::vector<const gs::script::Entry*> entries(gs::script::EntryKind kind) const {
        std::vector<const gs::script::Entry*> out;
        for (const auto& e : seen)
            if (e.kind == kind) out.push_back(&e);
        return out;
    }

    TempDir dir{"settings"};
    config::Record record{};
    gs::Panel specs{velxfr::panels::kFtpSpecs}, types{velxfr::panels::kFtpTypes}, backup{velxfr::panels::kFtpBackp},
        logfile{velxfr::panels::kFtpLogp}, email{velxfr::panels::kFtpEmail}, ip{velxfr::panels::kFtpIp},
        error{velxfr::panels::kFtpError};
    settings::Panels panels{specs, types, backup, logfile, email, ip};
    // dir and the panels must be declared before this member: members are initialised in order of
    // declaration, and this one calls dir.file and refers to record and error.
    settings::Host host{record, dir.file("VELXFR.CFG"), error};
    std::vector<gs::script::Entry> seen;  // what the last run showed
};

}  // namespace velxfr::test
