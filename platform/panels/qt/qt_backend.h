// The Qt6 Widgets back end of the panel runtime: every panel a real window.
//
// Function 0 shows the panel as an application-modal window and runs a local
// event loop until the user's event. Function 1 draws at most one frame per
// frame interval: a refresh that comes sooner keeps a copy of the areas and
// returns at once, and the copy is drawn at the next frame or before anything
// else is shown. While a refresh processes pending events, user input of
// every window is dropped, so nothing can start a second action inside the
// one that refreshes. A panel without commands or input shown by function 1
// (a progress notice) leaves the screen as soon as another panel waits or a
// message box or dialog opens, or when another panel is refreshed or closed
// after it has gone quiet; its next refresh shows it again.
//
// The back end lives in its own library (libvelpanels_qt.so) that the runtime
// loads only when it chooses Qt; tests link the same code statically.
#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "velpanels/backend.h"

class QApplication;
class QWidget;

namespace gs::qt {

class PanelWindow;

class QtBackend final : public QObject, public Backend {
public:
    // Uses the QApplication that is running, or starts one; nullptr with the
    // reason in `error` when no display can be opened.
    [[nodiscard]] static std::unique_ptr<QtBackend> create(std::string& error);
    ~QtBackend() override;

    std::uint16_t show_and_wait(PanelCall& call) override;
    std::uint16_t show_and_return(PanelCall& call) override;
    void close(std::string_view panel, std::uint32_t window, bool requested) override;
    std::uint16_t message(const MessageRequest& request) override;
    DialogResult dialog(const DialogRequest& request) override;
    void outside_wait(bool ongoing) override;

    // The shortest time between two drawn refreshes of one panel.
    void set_frame_interval(std::chrono::nanoseconds interval) { frame_ = interval; }
    static constexpr std::chrono::milliseconds kFrameInterval{40};
    // A progress panel not refreshed for this long has finished its work.
    void set_quiet_interval(std::chrono::nanoseconds interval) { quiet_ = interval; }
    static constexpr std::chrono::milliseconds kQuietProgress{1500};

    // The open window of a panel, for tests and the PNG tool.
    [[nodiscard]] PanelWindow* window(std::string_view panel) const;
    [[nodiscard]] PanelWindow* window_of(std::uint32_t handle) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QtBackend();

    PanelWindow* ensure(PanelCall& call);
    void present(PanelWindow* w);
    void pump();
    void draw_deferred();
    void hide_progress_panels(const PanelWindow* except);
    // Progress panels whose work has gone quiet while another panel is used.
    void hide_quiet_progress_panels(const PanelWindow* except);
    [[nodiscard]] QWidget* owner_widget(std::uint32_t handle) const;

    // Qt keeps a reference to argc: both outlive the application.
    int argc_ = 1;
    char arg0_[8] = "velxfr";
    char* argv_[2] = {arg0_, nullptr};
    std::unique_ptr<QApplication> own_app_;

    std::map<std::uint32_t, std::unique_ptr<PanelWindow>> windows_;
    std::vector<std::uint32_t> shown_order_;  // handles, the newest last
    PanelWindow* last_ = nullptr;             // the window of the previous refresh
    std::uint32_t last_handle_ = 0;
    int deferred_ = 0;      // windows holding a refresh not drawn yet
    bool gate_ = false;     // user input is dropped while set
    bool outside_ = false;  // the caller waits for a program outside the panels
    std::chrono::nanoseconds frame_ = kFrameInterval;
    std::chrono::nanoseconds quiet_ = kQuietProgress;
};

// Decides whether Qt can open a display without ending the process (Qt
// aborts when the display it picks is out of reach); empty when it can.
[[nodiscard]] std::string display_problem();

}  // namespace gs::qt
