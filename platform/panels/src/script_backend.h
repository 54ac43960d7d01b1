// The scripted back end behind script::Session and VELXFR_PANELS=script:.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "velpanels/script.h"

namespace gs::script {

class ScriptBackend final : public Backend {
public:
    // With a startup error (a steps file that would not parse) the run has
    // ended before it began.
    ScriptBackend(std::vector<Step> steps, const std::string& transcript_path, std::string startup_error = {},
                  bool warn_on_stderr_at_end = false);
    ~ScriptBackend() override;

    std::uint16_t show_and_wait(PanelCall& call) override;
    std::uint16_t show_and_return(PanelCall& call) override;
    void close(std::string_view panel, std::uint32_t window, bool requested) override;
    std::uint16_t message(const MessageRequest& request) override;
    DialogResult dialog(const DialogRequest& request) override;
    void fault(std::string_view text) override;

    [[nodiscard]] const std::vector<Entry>& record() const { return record_; }
    [[nodiscard]] bool failed() const { return ended_; }
    [[nodiscard]] const std::string& error() const { return error_; }
    [[nodiscard]] std::size_t steps_left() const { return steps_.size() - next_; }
    [[nodiscard]] const std::string& transcript() const { return transcript_; }

private:
    Entry snapshot(const PanelCall& call, int function) const;
    void write_show(const Entry& e);
    void line(const std::string& text);
    std::uint16_t fail(const std::string& reason);
    [[nodiscard]] std::string step_name(std::size_t index) const;
    // Applies a panel step to the panel on screen; empty when it fits,
    // otherwise why not.
    std::string apply(const Step& step, PanelCall& call, Entry& entry);
    std::string apply_edits(const Step& step, PanelCall& call, Entry& entry, const std::string& on);
    std::string apply_selections(const Step& step, PanelCall& call, const std::string& on);
    std::string resolve_event(const Step& step, const PanelCall& call, std::uint16_t& event,
                              const Control*& control) const;

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    std::vector<Entry> record_;
    std::string transcript_;
    std::FILE* file_ = nullptr;
    bool ended_ = false;
    bool warn_at_end_ = false;
    std::string error_;
};

}  // namespace gs::script
