// The Qt back end driven through GS with real widgets on the offscreen
// platform. A wait is answered by an action queued before it starts: a
// polling timer that acts once the panel (or box) is the modal window.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QTreeWidget>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "panel_window.h"
#include "qt_backend.h"
#include "support/env_guard.h"
#include "support/quiet_offscreen.h"
#include "support/temp_dir.h"
#include "velos/process.h"
#include "velpanels/areas.h"
#include "velpanels/nomain.h"

namespace {

using gs::qt::PanelWindow;
using gs::qt::QtBackend;

// The field number comes first and the width second, so field 1 holds 8 characters and field 4
// holds 10. Ok carries checks_fields() and Cancel does not: a password under 6 characters holds
// back event 1 but never event 2, and tests that leave the password empty therefore end the wait
// with Cancel.
inline constexpr gs::Control kLogonControls[] = {
    gs::label("FTP User ID:", 1, 1),
    gs::text_field(1, 8, 1, 2),
    gs::label("Password:", 2, 1),
    gs::password_field(2, 8, 2, 2).min_length(6, "Password must be at least 6 characters", "Error"),
    gs::check_box("Change Password", 3, 3, 2),
    gs::text_field(4, 10, 4, 2),
    gs::button("&Ok", 1, 5, 1).checks_fields(),
    gs::button("&Cancel", 2, 5, 2),
};
inline constexpr gs::PanelDef kLogon{"FTPLOGON", "Login", kLogonControls};
// An empty result from check() means it found nothing to report, so a mistake it does find in the
// definition stops the build before a test runs.
static_assert(gs::check(kLogon).empty());

// A column is a heading, an offset and a width. In "01CASE      20261219" the first column takes
// characters 2 to 11 and the date takes 12 to 19; the leading "01" belongs to no column and is not
// displayed.
inline constexpr gs::Column kColumns[] = {{"FileType", 2, 10}, {"Date", 12, 8}};
// The list is field 3 of the panel but list number 1 in lists(), so tests use both numbers for the
// same control. A control with on_change ends the wait by itself, while the check box of the logon
// panel, which has none, waits for a button. View Log and Clear Log carry a level of 1 and so sit
// inside the History drop-down.
inline constexpr gs::Control kMainControls[] = {
    gs::text_view(1, 5000, 1, 1).tall(6).span(2),
    gs::label_field(2, 20, 2, 1),
    gs::list(3, 9, 5, 30, 3, 1).with_columns(kColumns).on_change(61529),
    gs::check_box("Backups", 4, 4, 1).on_change(1001),
    gs::button("&Ok", 1, 5, 1),
    gs::button("&Exit", 2, 5, 2),
    gs::menu_item("&Connect", 5),
    gs::menu("&History"),
    gs::menu_item("View Log", 7, 1),
    gs::menu_item("Clear Log", 8, 1),
    gs::shortcut("Ctrl+Shift+L", 77),
};
inline constexpr gs::PanelDef kMain{"FTPSCRN", "Main", kMainControls};
static_assert(gs::check(kMain).empty());

// There is no button, menu or input field here, which is what makes the back end treat these
// panels as progress notices that may leave the screen.
inline constexpr gs::Control kProgressControls[] = {
    gs::gauge(1, 1, 1),
    gs::label_field(2, 80, 2, 1),
    gs::label_field(3, 75, 3, 1),
};
inline constexpr gs::PanelDef kProgress{"TRANSDLG", "Transfer Status", kProgressControls};
// It has the same panel name and controls as kProgress and a different title, so two open panels
// can answer to the name TRANSDLG.
inline constexpr gs::PanelDef kVerifying{"TRANSDLG", "File Verification", kProgressControls};

// Each test drives gs::Panel objects against a fresh back end installed in the runtime. The usual
// pattern is to queue an action with when_waiting and then call show() or refresh(), which blocks
// in an event loop where the action runs and supplies the user's answer.
class QtPanels : public ::testing::Test {
protected:
    // The runtime is handed a raw pointer while the fixture keeps ownership. The assertion comes
    // first so that a back end that could not start is reported with its reason and never
    // installed.
    void SetUp() override {
        std::string error;
        backend_ = QtBackend::create(error);
        ASSERT_TRUE(backend_) << error;
        (void)gs::replace_backend(backend_.get());
    }
    // The runtime lets go of the back end before it is destroyed; in the other order it would hold
    // a dangling pointer. Panels local to a test body are gone by the time this runs.
    void TearDown() override {
        (void)gs::replace_backend(nullptr);
        // By now the runtime no longer refers to this object, so it can be destroyed.
        backend_.reset();
    }

    // Runs `act` once the panel named `panel` waits (or, for "message",
    // "refusal" and "file-dialog", once that box is the modal window).
    void when_waiting(const QString& name, std::function<void(QWidget&)> act) {
        // The timer lives on the heap because this function returns before the wait even starts.
        // It deletes itself on success and on timeout.
        auto* timer = new QTimer();
        // Time counts from the moment the action is queued, not from when the panel appears, so
        // anything slow between the two uses up part of the ten seconds.
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        // The timer is its own context object, so the connection and the copies of `act` and
        // `name` it holds go away with the timer. `backend_` is read afresh at each tick rather
        // than captured.
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, name, act, started] {
            QWidget* modal = QApplication::activeModalWidget();
            PanelWindow* w = backend_ ? backend_->window(name.toStdString()) : nullptr;
            // The name alone is enough for a message box or file dialog, because no panel window
            // is found under such a name. A panel must also be the very window that is modal and
            // already be waiting, otherwise input could arrive before the wait is ready to take
            // it.
            const bool ready = modal && modal->objectName() == name && (!w || (w == modal && w->waiting()));
            if (ready) {
                // Deletion is deferred because this lambda belongs to the timer and is still
                // running. Stopping before `act` matters too: `act` may open a box with an event
                // loop of its own, and a stopped timer cannot act a second time.
                timer->deleteLater();
                timer->stop();
                act(*modal);
            } else if (started->elapsed() > 10000) {
                timer->deleteLater();
                timer->stop();
                ADD_FAILURE() << name.toStdString() << " never waited";
                // Whatever is modal at this point is not what the test expected. Closing it gives
                // the blocked call a chance to return, so that the test reports a failure instead
                // of hanging.
                if (modal) modal->close();
            }
        });
        // A tick every 2 ms, delivered once an event loop runs, which is normally the one inside
        // the wait being tested.
        timer->start(2);
    }

    // Both casts are unchecked. The widget must be a PanelWindow, not a message box, and the field
    // must be one shown as a line edit: 1, 2 or 4 on the logon panel, for example.
    static QLineEdit* edit(QWidget& w, int field) {
        return static_cast<QLineEdit*>(static_cast<PanelWindow&>(w).field_widget(field));
    }
    // Buttons are found by the event they return, not by a field number, so on the logon panel 1
    // is Ok and 2 is Cancel. The click lands in the middle of the button.
    static void click(QWidget& w, std::uint16_t event) {
        QTest::mouseClick(static_cast<PanelWindow&>(w).button(event), Qt::LeftButton);
    }

    std::unique_ptr<QtBackend> backend_;
};

// This copies the raw area with its full width, so padding takes part in the comparison: "ABC" in
// a field of 8 comes back with five blanks, and NUL bytes do not end the string.
std::string bytes(gs::Panel& p, int field) {
    const std::span<char> b = p.fields().bytes(field);
    return {b.data(), b.size()};
}

// One wait covers four outcomes: 11 typed characters stop at 8, a value of 7 is padded with one
// blank, a ticked box becomes "1", and a field nobody touched returns its ten NULs unchanged
// rather than as blanks.
TEST_F(QtPanels, TypedInputComesBackInTheFieldAreaCutToTheFieldWidth) {
    gs::Panel logon(kLogon);
    logon.fields().fill(4, '\0');  // an untouched field keeps its NUL padding
    when_waiting("FTPLOGON", [](QWidget& w) {
        QTest::keyClicks(edit(w, 1), "USERNAME123");  // 11 characters into 8
        QTest::keyClicks(edit(w, 2), "secret1");
        QTest::mouseClick(static_cast<QCheckBox*>(static_cast<PanelWindow&>(w).field_widget(3)), Qt::LeftButton);
        click(w, 1);
    });
    EXPECT_EQ(logon.show(), 1);
    // The surplus "123" is dropped at the end of field 1 and does not spill into the password
    // field.
    EXPECT_EQ(bytes(logon, 1), "USERNAME");
    EXPECT_EQ(bytes(logon, 2), "secret1 ");
    EXPECT_EQ(bytes(logon, 3), "1");
    EXPECT_EQ(bytes(logon, 4), std::string(10, '\0'));
}

TEST_F(QtPanels, ProtectedFieldRefusesInputAndKeepsItsBytes) {
    gs::Panel logon(kLogon);
    logon.fields().set(1, "ABC");
    logon.protect(1);
    // The colour is set together with protection to show that a read-only field still takes the
    // colour its caller chose.
    logon.set_colours(1, {gs::colour::red, gs::colour::standard});
    when_waiting("FTPLOGON", [](QWidget& w) {
        QLineEdit* user = edit(w, 1);
        EXPECT_TRUE(user->isReadOnly());
        // The panel colour red is drawn as the darker 0xA00000, not as Qt's pure red.
        EXPECT_EQ(user->palette().color(QPalette::Text), QColor(0xA00000));
        QTest::keyClicks(user, "XYZ");
        EXPECT_EQ(user->text(), "ABC");
        click(w, 2);
    });
    EXPECT_EQ(logon.show(), 2);
    // The text set by the caller was padded to 8 when it was stored, and the wait hands back the
    // same bytes.
    EXPECT_EQ(bytes(logon, 1), "ABC     ");
}

// Three attempts are made within a single wait and just the last comes from an enabled control. A
// result of 1 or 5 would mean that a disabled button or menu item had ended it.
TEST_F(QtPanels, DisabledButtonsAndMenuItemsGiveNoEvent) {
    gs::Panel main(kMain);
    ASSERT_TRUE(main.disable(1));
    ASSERT_TRUE(main.disable(5));
    when_waiting("FTPSCRN", [](QWidget& w) {
        auto& panel = static_cast<PanelWindow&>(w);
        QPushButton* ok = panel.button(1);
        EXPECT_FALSE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        panel.menu_action(5)->trigger();
        panel.menu_action(8)->trigger();  // enabled: this one counts
    });
    EXPECT_EQ(main.show(), 8);
}

TEST_F(QtPanels, MessageRepliesPerStyleAndButton) {
    // The reply depends on the style as well as the button: Yes gives 8056 under "23" and 8058
    // under "24", while Cancel gives 8051 under both "22" and "23".
    struct Case {
        const char* style;
        QMessageBox::StandardButton press;
        std::uint16_t event;
    };
    // The second digit of the style picks the buttons: 0 is Ok, 2 is Ok and Cancel, 3 is Yes, No
    // and Cancel, 4 is Yes and No. A first digit of 3 asks for the warning icon.
    const Case cases[] = {
        {"23", QMessageBox::Yes, 8056},    {"23", QMessageBox::Cancel, 8051}, {"23", QMessageBox::No, 8057},
        {"24", QMessageBox::Yes, 8058},    {"24", QMessageBox::No, 8059},     {"22", QMessageBox::Ok, 8055},
        {"22", QMessageBox::Cancel, 8051}, {"30", QMessageBox::Ok, 8055},
    };
    gs::Panel main(kMain);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " " + std::to_string(c.event));
        // The text carries a carriage return and something that looks like markup. The box must
        // drop the "\r" and display the tags as typed, since Qt would otherwise guess the format
        // and could render them as bold.
        main.set_message("Are you sure you want to delete the \r\n<b>Transaction</b> Logfile?", c.style);
        // Capturing by reference works because refresh() does not return until the box has been
        // answered, so `c` is still alive when the action runs.
        when_waiting("message", [&](QWidget& w) {
            auto& box = static_cast<QMessageBox&>(w);
            EXPECT_EQ(box.text(), "Are you sure you want to delete the \n<b>Transaction</b> Logfile?");
            EXPECT_EQ(box.textFormat(), Qt::PlainText);
            if (c.style[0] == '3') {
                EXPECT_EQ(box.icon(), QMessageBox::Warning);
            }
            QAbstractButton* button = box.button(c.press);
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
        });
        EXPECT_EQ(main.refresh(), c.event);  // a message is answered under function 1 too
        // Answering uses up the request. If it stayed set, the next refresh of this panel would
        // ask the same question again.
        EXPECT_FALSE(main.control().has_message());
    }
}

TEST_F(QtPanels, ClosingTheWindowReturnsTheCloseEvent) {
    gs::Panel logon(kLogon);
    // The window takes close() as an event for the caller, not as an order to disappear, which is
    // why it must still be visible after the wait.
    when_waiting("FTPLOGON", [](QWidget& w) { w.close(); });
    EXPECT_EQ(logon.show(), gs::kEventClose);
    ASSERT_NE(backend_->window("FTPLOGON"), nullptr);
    EXPECT_TRUE(backend_->window("FTPLOGON")->isVisible());  // it stays until its caller closes it
    // Escape is the dialog's Cancel.
    when_waiting("FTPLOGON", [](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); });
    // Cancel gives 2 even though the password is empty, because that button does not check the
    // fields.
    EXPECT_EQ(logon.show(), 2);
}

// The value is put in by the caller, so the test covers a password the user never typed, and it
// looks beyond the field itself to tooltips, accessible names, labels and the window title.
TEST_F(QtPanels, PasswordNeverShowsInClear) {
    gs::Panel logon(kLogon);
    logon.fields().set(2, "secret1");
    when_waiting("FTPLOGON", [](QWidget& w) {
        QLineEdit* password = edit(w, 2);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        // text() must keep the real value, since it is what goes back to the field area;
        // displayText() is what gets painted, and that has to be masked.
        EXPECT_EQ(password->text(), "secret1");
        EXPECT_FALSE(password->displayText().contains("secret"));
        // findChildren walks the whole tree below the window but does not include the window
        // itself, so the title is checked separately after the loop.
        for (const QWidget* child : w.findChildren<QWidget*>()) {
            EXPECT_FALSE(child->toolTip().contains("secret"));
            EXPECT_FALSE(child->accessibleName().contains("secret"));
            if (auto* label = qobject_cast<const QLabel*>(child)) {
                EXPECT_FALSE(label->text().contains("secret"));
            }
        }
        EXPECT_FALSE(w.windowTitle().contains("secret"));
        click(w, 2);
    });
    EXPECT_EQ(logon.show(), 2);
}

// The whole exchange takes place inside one show(): the refused Ok never reaches the caller, which
// sees just the event of the second attempt.
TEST_F(QtPanels, ShortPasswordIsRefusedAndThePanelStays) {
    gs::Panel logon(kLogon);
    when_waiting("FTPLOGON", [this](QWidget& w) {
        // Three characters are fewer than the minimum of 6 declared for the field, so Ok is
        // refused.
        QTest::keyClicks(edit(w, 2), "abc");
        // The answer to the box has to be queued before Ok is clicked, because the click is what
        // brings the box up and this action may not get control back until the box is gone.
        when_waiting("refusal", [this](QWidget& box) {
            EXPECT_EQ(box.windowTitle(), "Error");
            EXPECT_EQ(static_cast<QMessageBox&>(box).text(), "Password must be at least 6 characters");
            static_cast<QMessageBox&>(box).button(QMessageBox::Ok)->click();
            // The panel is still waiting in the same show(), so the third step is queued from
            // within the second and starts once the panel is the modal window again.
            when_waiting("FTPLOGON", [](QWidget& again) {
                EXPECT_EQ(edit(again, 2)->selectedText(), "abc");  // the refused value, to be typed over
                // Typing relies on the selection. Without it the six characters would be appended
                // to "abc" and the field would hold "abcabcde" after the cut at 8.
                QTest::keyClicks(edit(again, 2), "abcdef");
                click(again, 1);
            });
        });
        click(w, 1);
    });
    EXPECT_EQ(logon.show(), 1);
    EXPECT_EQ(bytes(logon, 2), "abcdef  ");
}

TEST_F(QtPanels, AFieldGivenTheFocusAgainIsSelectedSoTypingReplacesIt) {
    // The caller shows the panel again after refusing the password: the
    // wrong text fills the field (8 of 8), and what the user types replaces it.
    gs::Panel logon(kLogon);
    logon.fields().set(1, "PR012345");
    logon.fields().set(2, "WRONGPW1");
    // The focus request is made before show(), so the field must already be focused and selected
    // when the wait begins.
    logon.set_focus(2);
    when_waiting("FTPLOGON", [](QWidget& w) {
        EXPECT_TRUE(edit(w, 2)->hasFocus());
        EXPECT_EQ(edit(w, 2)->selectedText(), "WRONGPW1");
        QTest::keyClicks(edit(w, 2), "RIGHTPW2");
        click(w, 1);
    });
    EXPECT_EQ(logon.show(), 1);
    EXPECT_EQ(bytes(logon, 2), "RIGHTPW2");
    // Selecting and replacing one field leaves its neighbour's value as the caller set it.
    EXPECT_EQ(bytes(logon, 1), "PR012345");
}

// Neither definition names a window kind, yet the two windows must behave differently: the logon
// panel is fixed, and the panel with the list, text view and menu can be resized.
TEST_F(QtPanels, DialogPanelsHaveAFixedSizeAndMainPanelsGrow) {
    gs::Panel logon(kLogon);
    gs::Panel main(kMain);
    (void)main.refresh();
    (void)logon.refresh();
    // Pending layout and show events are handled first, so that the size limits read below are the
    // settled ones.
    QApplication::processEvents();
    PanelWindow* dialog = backend_->window("FTPLOGON");
    PanelWindow* window = backend_->window("FTPSCRN");
    ASSERT_TRUE(dialog && window);
    // Equal minimum and maximum sizes are how a fixed size appears in Qt.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_NE(window->minimumSize(), window->maximumSize());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    logon.close();
    main.close();
}

// Each block runs a new wait on the same panel, so the test also shows that one window serves many
// waits and that the areas carry over between them.
TEST_F(QtPanels, ListsCheckBoxesMenusAndShortcutsReturnTheirEvents) {
    gs::Panel main(kMain);
    gs::ListArea rows = main.lists();
    rows.set_count(1, 3);
    rows.set_row(1, 1, std::string("01CASE      20261219"));
    // The length is given because a string built from the literal alone would end at its first
    // NUL. The literal is split before the date because "\0" followed directly by "20" would be
    // read as one octal escape. The count is 2 + 7 + 3 + 8 = 20.
    rows.set_row(1, 2,
                 std::string("02SERVICE\0\0\0"
                             "20261218",
                             20));
    rows.set_row(1, 3, std::string("03PROVIDER  20261217"));
    // Row 3 is selected before the wait, so the later click on row 2 is a real change of
    // selection, and a change is what gives the event.
    rows.set_selected(1, 3, true);

    when_waiting("FTPSCRN", [](QWidget& w) {
        auto* tree = static_cast<QTreeWidget*>(static_cast<PanelWindow&>(w).field_widget(3));
        // Tree items count from 0 and list rows from 1, so item 1 below is row 2 and item 2 is row
        // 3.
        ASSERT_EQ(tree->topLevelItemCount(), 3);
        EXPECT_EQ(tree->topLevelItem(1)->text(0), "SERVICE");  // a column ends at its NUL
        EXPECT_EQ(tree->topLevelItem(1)->text(1), "20261218");
        EXPECT_TRUE(tree->topLevelItem(2)->isSelected());
        // The user picks another row: the selection change is the event.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(1)).center());
    });
    EXPECT_EQ(main.show(), 61529);
    EXPECT_EQ(main.lists().selected_row(1), 2);
    // The list holds a single selection: picking row 2 clears the mark the caller had put on row
    // 3.
    EXPECT_FALSE(main.lists().selected(1, 3));
    // The list's own field receives the selected row as a number padded with zeros to the field's
    // width of 9.
    EXPECT_EQ(bytes(main, 3), "000000002");

    when_waiting("FTPSCRN", [](QWidget& w) {
        QTest::mouseClick(static_cast<QCheckBox*>(static_cast<PanelWindow&>(w).field_widget(4)), Qt::LeftButton);
    });
    EXPECT_EQ(main.show(), 1001);
    // The new state is already in the field area when the change event reaches the caller, who
    // need not show the panel again to read it.
    EXPECT_EQ(bytes(main, 4), "1");

    when_waiting("FTPSCRN", [](QWidget& w) {
        auto& panel = static_cast<PanelWindow&>(w);
        QMenuBar* bar = panel.menu_bar();
        ASSERT_NE(bar, nullptr);
        // Entries with a level of 1 belong to the drop-down before them and do not count here, and
        // neither does the shortcut, which has no place in the menu.
        EXPECT_EQ(bar->actions().size(), 2);  // "&Connect" and the "&History" drop-down
        // Triggering the action directly gives event 7 without opening the drop-down first.
        panel.menu_action(7)->trigger();
    });
    EXPECT_EQ(main.show(), 7);

    when_waiting("FTPSCRN",
                 [](QWidget& w) { QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier); });
    EXPECT_EQ(main.show(), 77);
}

// The one label is much narrower than the menu bar, so a window sized by its body alone would be
// too small for the menus.
inline constexpr gs::Control kWideMenuControls[] = {
    gs::label("Small panel, long menu bar", 1, 1),
    gs::menu_item("&Connect", 5),
    gs::menu_item("&File Settings", 3),
    gs::menu("&Transaction History"),
    gs::menu_item("View Log", 7, 1),
    gs::menu_item("&View Result Backups", 9),
    gs::menu_item("&FTP Server View/Delete", 12),
    gs::menu("&Help"),
    gs::menu_item("&About", 11, 1),
};
inline constexpr gs::PanelDef kWideMenu{"WIDEMENU", "Menus", kWideMenuControls};

TEST_F(QtPanels, EveryMenuOfTheMenuBarIsInView) {
    gs::Panel panel(kWideMenu);
    panel.refresh();
    QMenuBar* bar = backend_->window("WIDEMENU")->menu_bar();
    // Four direct items and two drop-downs make 6; View Log and About lie inside the drop-downs.
    ASSERT_EQ(bar->actions().size(), 6);
    for (QAction* a : bar->actions()) {
        // QMenuBar puts entries that do not fit behind an extension button, so being present in
        // actions() does not prove that a menu can be seen; its rectangle has to lie within the
        // bar.
        EXPECT_TRUE(bar->rect().contains(bar->actionGeometry(a))) << a->text().toStdString();
    }
}

TEST_F(QtPanels, SummaryTextIsReadOnlyMonospacedAndShowsTheNewestLine) {
    gs::Panel main(kMain);
    std::string text;
    for (int i = 1; i <= 120; ++i) text += "Line " + std::to_string(i) + "\r\n";
    // The third argument pads the rest of the area with NUL instead of blanks. The text of about
    // 1100 characters leaves plenty of the 5000 unused, and that remainder must not appear in the
    // view.
    main.fields().set(1, text, '\0');
    main.refresh();
    auto* view = static_cast<QPlainTextEdit*>(backend_->window("FTPSCRN")->field_widget(1));
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_TRUE(QFontInfo(view->font()).fixedPitch());
    EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    // This gives the comparison above its meaning: with nothing to scroll, value and maximum would
    // both be 0 and would match without proving anything.
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
    text += "Line 121\r\n";
    main.fields().set(1, text, '\0');
    // With the default interval of 40 ms the next refresh could be kept back, and the checks below
    // would then read the old text.
    backend_->set_frame_interval(std::chrono::nanoseconds(0));
    main.refresh();
    EXPECT_TRUE(view->toPlainText().endsWith("Line 120\nLine 121\n"));
    EXPECT_FALSE(view->toPlainText().contains("\r"));
    EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
}

TEST_F(QtPanels, RefreshesDrawAtMostOncePerFrameAndTheLastOneIsNotLost) {
    // An hour is far longer than the test, so a refresh that is drawn after the opening one is
    // drawn because of a rule other than elapsed time.
    backend_->set_frame_interval(std::chrono::hours(1));
    gs::Panel progress(kProgress);
    progress.fields().set(1, "000");
    progress.refresh();  // opening draws at once
    PanelWindow* w = backend_->window("TRANSDLG");
    ASSERT_NE(w, nullptr);
    auto* gauge = static_cast<QProgressBar*>(w->field_widget(1));
    EXPECT_TRUE(w->isVisible());
    for (int i = 1; i <= 99; ++i) {
        // Three digits and the terminating NUL fill the buffer exactly, so 7 becomes "007", as
        // wide as the "000" set at the start.
        char digits[4];
        std::snprintf(digits, sizeof digits, "%03d", i);
        progress.fields().set(1, digits);
        progress.refresh();
    }
    // The 99 refreshes returned without touching the widget, which still has the value from the
    // opening.
    EXPECT_EQ(gauge->value(), 0);  // too soon to draw again

    // The next panel that waits draws the kept refresh; the progress panel
    // does not stay on screen under it.
    gs::Panel logon(kLogon);
    // A single kept copy is replaced by each newer refresh, so the drawing done ahead of this wait
    // goes straight from 0 to 99.
    when_waiting("FTPLOGON", [&](QWidget& l) {
        EXPECT_EQ(gauge->value(), 99);
        EXPECT_FALSE(w->isVisible());
        click(l, 2);
    });
    EXPECT_EQ(logon.show(), 2);

    // The end of a pass (gauge at 100, often followed by a pause without
    // calls) is drawn at once, however soon it comes.
    progress.refresh();
    // The refresh just before this line has put the hidden panel back on screen. The interval is
    // still an hour, so a value of 100 has to be what gets the next refresh drawn.
    progress.fields().set(1, "100");
    progress.refresh();
    EXPECT_EQ(gauge->value(), 100);

    // Another module's copy of the panel under another title.
    gs::Panel verifying(kVerifying);
    // Two open panels now share the name TRANSDLG. The lookup by name must give the one shown
    // last, and the title tells which one that is.
    verifying.refresh();
    ASSERT_NE(backend_->window("TRANSDLG"), nullptr);
    EXPECT_TRUE(backend_->window("TRANSDLG")->isVisible());
    EXPECT_EQ(backend_->window("TRANSDLG")->windowTitle(), "File Verification");
}

TEST_F(QtPanels, ALongerValueWidensTheWindowRatherThanBeingCut) {
    // Both refreshes must be drawn for the comparison to mean anything, so the wait between frames
    // is switched off.
    backend_->set_frame_interval(std::chrono::nanoseconds(0));
    gs::Panel progress(kProgress);
    progress.fields().set(2, "Verifying Record count of Case file...");
    progress.refresh();
    // The label is fetched once and read again after the second refresh, so the window must grow
    // around the existing widget instead of building a new one.
    auto* line = static_cast<QLabel*>(backend_->window("TRANSDLG")->field_widget(2));
    progress.fields().set(2,
                          "Verifying Record count of FFS INCOME                     file... and "
                          "then some");
    progress.refresh();
    // sizeHint() is the room the text needs, so a smaller width would mean that its end is cut off
    // on screen.
    EXPECT_GE(line->width(), line->sizeHint().width());
    EXPECT_TRUE(line->text().endsWith("then some"));
}

// A list whose headings are wider than its row: the last column was cut.
inline constexpr gs::Column kWideColumns[] = {
    {"FileType", 0, 30}, {"Date Transferred", 30, 8}, {"Time Transferred", 38, 4}};
// A row's last column is 4 characters wide while its heading has 16, so widths worked out from the
// row data alone would be too small.
inline constexpr gs::Control kWideListControls[] = {
    gs::label("Files still on the server", 1, 1).span(2),
    gs::list(1, 9, 100, 50, 2, 1).with_columns(kWideColumns).span(2).tall(12),
    gs::button("&Exit", 2, 3, 2),
};
inline constexpr gs::PanelDef kWideList{"WIDELIST", "Server View", kWideListControls};
static_assert(gs::check(kWideList).empty());

TEST_F(QtPanels, AListHoldsAllOfItsColumnsAndTheirHeadings) {
    gs::Panel panel(kWideList);
    panel.lists().set_count(1, 12);  // more rows than shown: a scroll bar
    for (int r = 1; r <= 12; ++r) panel.lists().set_row(1, r, "FFS INCOME                    2024031514");
    panel.refresh();
    PanelWindow* w = backend_->window("WIDELIST");
    ASSERT_NE(w, nullptr);
    auto* tree = static_cast<QTreeWidget*>(w->field_widget(1));
    // Column widths and scroll bars settle as the pending events are handled; sizes read earlier
    // could be provisional.
    QApplication::processEvents();
    const QFontMetrics fm = tree->header()->fontMetrics();
    const int last = tree->columnCount() - 1;
    // The viewport is what remains beside the vertical scroll bar. Unless the window allows for
    // that bar as well, the columns do not fit and a horizontal one appears.
    EXPECT_GE(tree->viewport()->width(), tree->header()->length()) << "the columns scroll";
    // The last section must hold its whole heading, not just its 4 characters of data.
    EXPECT_GE(tree->header()->sectionSize(last), fm.horizontalAdvance(QStringLiteral("Time Transferred")));
    EXPECT_FALSE(tree->horizontalScrollBar()->isVisible());
    panel.close();
}

// A long note over three columns, one of them a wide field: its last lines were cut.
inline constexpr gs::Control kNoteControls[] = {
    gs::label("If the folder chosen for installation contains a previous version of the software your Settings "
              "and Logfile will not be overwritten! \r\n\r\nYou may enter the path for Installation in the field "
              "below or click the \"Down Arrow\" to choose an existing folder.",
              1, 1)
        .span(3),
    gs::label("Install Location:", 2, 1),
    gs::text_field(1, 100, 2, 2),
    gs::button("v", 1, 2, 3),
    gs::button("&Exit", 2, 3, 3),
};
// The note spans three columns whose widths depend on the 100-character field below it, so its
// wrapped height is not known until the width of the columns is.
inline constexpr gs::PanelDef kNote{"NOTEPNL", "Installation", kNoteControls};
static_assert(gs::check(kNote).empty());

TEST_F(QtPanels, AWrappedTextOverSeveralColumnsShowsAllOfItsLines) {
    gs::Panel panel(kNote);
    panel.refresh();
    PanelWindow* w = backend_->window("NOTEPNL");
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    QLabel* note = nullptr;
    // A plain label has no field number, so it cannot be fetched with field_widget() and is found
    // by how its text starts.
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text().startsWith("If the folder")) note = l;
    ASSERT_NE(note, nullptr);
    // This measures the text again at the width the label really received. The 100000 is merely a
    // height that cannot get in the way, so the result is the full height of the wrapped lines.
    const QRect lines = note->fontMetrics().boundingRect(QRect(0, 0, note->contentsRect().width(), 100000),
                                                         Qt::TextWordWrap, note->text());
    // A label does not scroll, so any height missing here would be lines the user can never see.
    EXPECT_GE(note->contentsRect().height(), lines.height());
    panel.close();
}

// The view asks for 8 lines and for wrapping; that height is where it starts, and a longer text
// may exceed it.
inline constexpr gs::Control kMessageControls[] = {
    gs::text_view(1, 2000, 1, 1).tall(8).wrapped(),
    gs::button("&Ok", 1, 2, 1),
};
inline constexpr gs::PanelDef kMessage{"MESSAGE", "Error!", kMessageControls};
static_assert(gs::check(kMessage).empty());

// A wrapped message is read whole: no line runs off to the right, and a text
// longer than the view's lines makes it taller instead of scrolling.
TEST_F(QtPanels, AWrappedMessageShowsItsLongLinesWholeWithoutScrolling) {
    gs::Panel panel(kMessage);
    std::string text = "First line\r\n\r\n";
    for (int i = 0; i < 5; ++i)
        text += "A sentence long enough to run over the right edge of the view more than once. ";
    // The 95 characters contain no space, so wrapping between words is not enough: the line has to
    // be broken inside the word to stay within the view.
    text += "\r\nSHA-256 fingerprint: " + std::string(95, 'F') + "\r\nLast line";
    panel.fields().set(1, text, '\0');
    panel.refresh();
    PanelWindow* w = backend_->window("MESSAGE");
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    auto* view = static_cast<QPlainTextEdit*>(w->field_widget(1));
    EXPECT_EQ(view->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The bar is switched off, so its policy alone would hide an overflow. A maximum of 0 shows
    // that there is nothing beyond the right edge.
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0) << "the whole text is in view";
    // More than 8 line heights proves that the view grew; the text was not merely short enough to
    // fit.
    EXPECT_GT(view->minimumHeight(), view->fontMetrics().lineSpacing() * 8);
    panel.close();
}

// This view does not ask for wrapped(), unlike the message panel, and its long lines must still
// not run off to the right.
inline constexpr gs::Control kReportControls[] = {
    gs::text_view(1, 5000, 1, 1).tall(10),
    gs::button("&Ok", 1, 2, 1),
};
inline constexpr gs::PanelDef kReport{"REPORT", "Report", kReportControls};
static_assert(gs::check(kReport).empty());

// A report keeps its columns, and a reason longer than the view wraps rather
// than running off to the right.
TEST_F(QtPanels, AReportsLongLineWrapsAndItsColumnsStay) {
    // Two kinds of line meet in one text: one aligned with runs of blanks, which must keep to a
    // single line, and one far longer than the view, which must wrap.
    gs::Panel panel(kReport);
    const std::string columns = "Transferring Case                             file to VEL...";
    std::string reason = "        Trailer count check failed:";
    for (int i = 0; i < 4; ++i) reason += " the trailer counts more records than the file holds;";
    panel.fields().set(1, columns + "\r\n" + reason + "\r\n", '\0');
    panel.refresh();
    PanelWindow* w = backend_->window("REPORT");
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    auto* view = static_cast<QPlainTextEdit*>(w->field_widget(1));
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    // Each line of the text is a block of the document, so the first block is the row of columns
    // and the next one is the reason.
    const QTextBlock first = view->document()->firstBlock();
    ASSERT_TRUE(first.isValid() && first.next().isValid());
    // lineCount() gives the lines on screen after wrapping, not the line breaks in the text, and
    // it relies on the layout having been done by the event processing above.
    EXPECT_EQ(first.layout()->lineCount(), 1) << "the columns stay on one line";
    EXPECT_GT(first.next().layout()->lineCount(), 1) << "the reason wraps";
    panel.close();
}

// The same call, main.refresh(), is made twice with opposite results; what differs is how long the
// progress panel may stay unrefreshed before its work counts as finished.
TEST_F(QtPanels, ProgressPanelLeavesTheScreenOnceItsWorkHasGoneQuiet) {
    gs::Panel progress(kProgress);
    gs::Panel main(kMain);
    progress.refresh();
    main.refresh();  // refreshed just now: a transfer still running
    PanelWindow* w = backend_->window("TRANSDLG");
    EXPECT_TRUE(w->isVisible());
    // With an interval of 0 any time at all since the last progress refresh counts as quiet, so
    // the test need not wait out the default 1500 ms.
    backend_->set_quiet_interval(std::chrono::nanoseconds(0));
    main.refresh();  // the progress panel has gone quiet
    EXPECT_FALSE(w->isVisible());
    // The panel was hidden, not closed, so the same window `w` becomes visible again.
    progress.refresh();  // and comes back with its next refresh
    EXPECT_TRUE(w->isVisible());
}

// The events are posted, not sent, so they sit in the queue like real input until another panel's
// refresh processes them, and that is the moment they must be dropped.
TEST_F(QtPanels, InputDuringARefreshIsNotDelivered) {
    gs::Panel logon(kLogon);
    logon.refresh();  // on screen, nobody waits on it
    QLineEdit* user = edit(*backend_->window("FTPLOGON"), 1);
    QPushButton* cancel = backend_->window("FTPLOGON")->button(2);
    // The key code is the same for each letter because a line edit inserts the text the event
    // carries, here "t", "y", "p", "e" and "d". postEvent takes ownership of the events.
    for (const char ch : std::string("typed")) {
        QCoreApplication::postEvent(
            user, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(QChar::fromLatin1(ch))));
    }
    const QPoint centre = cancel->rect().center();
    // A button needs both press and release to count as clicked. The release lists no button as
    // still held, as a real one does.
    QCoreApplication::postEvent(cancel, new QMouseEvent(QEvent::MouseButtonPress, centre, cancel->mapToGlobal(centre),
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(cancel, new QMouseEvent(QEvent::MouseButtonRelease, centre, cancel->mapToGlobal(centre),
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    gs::Panel progress(kProgress);
    progress.refresh();  // processes the pending events
    EXPECT_EQ(user->text(), "");

    // The click meant for Cancel is gone too: the next wait sees only its own input.
    when_waiting("FTPLOGON", [](QWidget& w) { click(w, 1); });
    // Ok checks the fields, so without a password of at least 6 characters the click queued above
    // would bring up the refusal box instead of ending the wait.
    logon.fields().set(2, "secret1");
    // A leftover click on Cancel would make this 2.
    EXPECT_EQ(logon.show(), 1);
}

// The list gets fewer and different rows between two refreshes, and request_refill() tells the
// back end to load them anew.
TEST_F(QtPanels, ListRefillReloadsTheRows) {
    gs::Panel main(kMain);
    main.lists().set_count(1, 2);
    main.lists().set_row(1, 1, "01CASE");
    main.lists().set_row(1, 2, "02SERVICE");
    main.refresh();
    auto* tree = static_cast<QTreeWidget*>(backend_->window("FTPSCRN")->field_widget(3));
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    main.lists().set_count(1, 1);
    main.lists().set_row(1, 1, "03PROVIDER");
    main.lists().request_refill(1);
    main.refresh();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    // The first column starts at offset 2, so "03PROVIDER" appears without its leading "03".
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "PROVIDER");
    // Loading the rows clears the request, so a later refresh does not reload the list unless the
    // caller asks again.
    EXPECT_FALSE(main.lists().refill_requested(1));
}

// The field holds a file name of up to 25 characters, not the image itself.
inline constexpr gs::Control kPictureControls[] = {gs::picture(1, 25, 1, 1)};
inline constexpr gs::PanelDef kPicture{"PICTURE", "Picture", kPictureControls};

TEST_F(QtPanels, PictureFieldNamesAFileAndFallsBackToADrawnOne) {
    // The process number keeps test runs that share one temporary folder from using each other's
    // files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velpanels_pic_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    QImage image(QSize(30, 20), QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString((folder / "TRANSFER.PNG").string())));
    // The field gives a bare file name that is looked up in the current folder, so the test moves
    // there and goes back before the folder is removed.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);

    gs::Panel panel(kPicture);
    panel.fields().set(1, "transfer.png");  // found in another case
    panel.refresh();
    auto* label = static_cast<QLabel*>(backend_->window("PICTURE")->field_widget(1));
    EXPECT_EQ(label->pixmap().size(), QSize(30, 20));
    // The size could match by chance; a red pixel shows that the image came from the file and is
    // not the drawn substitute.
    EXPECT_EQ(label->pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));

    backend_->set_frame_interval(std::chrono::nanoseconds(0));
    panel.fields().set(1, "MISSING.GIF");
    panel.refresh();
    EXPECT_FALSE(label->pixmap().isNull());
    // The substitute must exist and must differ from the previous picture, or a refresh that left
    // the old one in place would pass.
    EXPECT_NE(label->pixmap().size(), QSize(30, 20));

    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
}

// An owner panel gives callers a handle to pass on as the owner of boxes and dialogs, while
// nothing appears on the screen for it.
TEST_F(QtPanels, HiddenOwnerPanelHasNoWindow) {
    gs::OwnerPanel owner;
    EXPECT_NE(owner.window(), 0u);
    EXPECT_EQ(backend_->window("NOMAIN"), nullptr);
    for (QWidget* top : QApplication::topLevelWidgets()) EXPECT_FALSE(top->isVisible());
}

TEST_F(QtPanels, FileDialogsCarryTitleFilterAndFolderAndReturnTheChoice) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velpanels_qt_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The file has to exist, because the dialog is in a mode that accepts existing files and would
    // refuse the name.
    const std::string backup = (folder / "CASE_12192026@1030.RSLT").string();
    std::ofstream(backup) << "x";

    gs::Panel main(kMain);
    main.refresh();
    const gs::FileFilter filters[] = {{"VEL FTP Backup Result Files", "*.RSLT"}};
    // Folder and pattern arrive in one string joined by a backslash. The dialog must open in the
    // folder and not treat the whole string as a path.
    const std::string initial = folder.string() + "\\*.RSLT";
    const gs::FileDialogRequest request{
        main.window(), "Please select a Backup File to Restore...", filters, 0, initial, folder.string()};
    when_waiting("file-dialog", [&](QWidget& w) {
        auto& dlg = static_cast<QFileDialog&>(w);
        EXPECT_EQ(dlg.windowTitle(), "Please select a Backup File to Restore...");
        // The description and the pattern are joined into the form Qt parses, with the pattern in
        // brackets.
        EXPECT_EQ(dlg.nameFilters(), QStringList{"VEL FTP Backup Result Files (*.RSLT)"});
        EXPECT_EQ(dlg.directory().absolutePath(), QString::fromStdString(folder.string()));
        EXPECT_EQ(dlg.fileMode(), QFileDialog::ExistingFile);
        // The owner handle in the request is turned back into the panel's window, so the dialog
        // belongs to the main window.
        EXPECT_EQ(dlg.parentWidget(), backend_->window("FTPSCRN"));
        dlg.selectFile(QString::fromStdString(backup));
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        // The direct connection runs it at once, after the file has been selected.
        QMetaObject::invokeMethod(&dlg, "accept", Qt::DirectConnection);
    });
    gs::DialogResult chosen = gs::open_file(request);
    EXPECT_EQ(chosen.status, gs::DialogStatus::chosen);
    EXPECT_EQ(chosen.path, backup);

    // This is the other outcome: a dialog that is turned down gives the cancelled status and an
    // empty path, not the starting folder.
    when_waiting("file-dialog", [&](QWidget& w) {
        auto& dlg = static_cast<QFileDialog&>(w);
        EXPECT_EQ(dlg.windowTitle(), "Please select the folder where the Logfile(s) will be saved...");
        EXPECT_EQ(dlg.fileMode(), QFileDialog::Directory);
        dlg.reject();
    });
    const gs::DialogResult cancelled = gs::browse_folder(
        main.window(), "Please select the folder where the Logfile(s) will be saved...", folder.string());
    EXPECT_EQ(cancelled.status, gs::DialogStatus::cancelled);
    EXPECT_TRUE(cancelled.path.empty());
    std::filesystem::remove_all(folder);
}

TEST_F(QtPanels, WindowsCarryTheProgramIconAndMainWindowsItsName) {
    // It differs from kMain in its title and in naming its window kind, and that kind is what
    // brings the program name into the title.
    static constexpr gs::PanelDef kMainWindow{"FTPSCRN", "VEL FTP Connectivity", kMainControls, gs::WindowKind::main};
    gs::Panel main(kMainWindow);
    gs::Panel logon(kLogon);
    main.refresh();
    logon.refresh();
    EXPECT_FALSE(backend_->window("FTPSCRN")->windowIcon().isNull());
    EXPECT_FALSE(backend_->window("FTPLOGON")->windowIcon().isNull());
    // The suffix goes on the main window alone; the logon panel below keeps its plain title.
    EXPECT_EQ(backend_->window("FTPSCRN")->windowTitle(), "VEL FTP Connectivity - VELXFR");
    EXPECT_EQ(backend_->window("FTPLOGON")->windowTitle(), "Login");
    // A message box over the main window keeps the panel's own title.
    main.set_message("Are you sure?", "24");
    when_waiting("message", [](QWidget& w) {
        // A box takes its title from the panel definition, not from the window on screen, so the
        // program name does not follow it.
        EXPECT_EQ(w.windowTitle(), "VEL FTP Connectivity");
        static_cast<QMessageBox&>(w).button(QMessageBox::No)->click();
    });
    EXPECT_EQ(main.refresh(), gs::kReplyNoOfYesNo);
}

TEST_F(QtPanels, EnterAnswersNoToAQuestionWhoseYesDestroys) {
    gs::Panel main(kMain);
    // The same question and the same key give opposite answers: with `first` Enter means Yes, with
    // `no` it means No.
    for (const gs::DefaultReply reply : {gs::DefaultReply::first, gs::DefaultReply::no}) {
        main.set_message("Are you sure you want to delete the \r\nTransaction Logfile?", "24", reply);
        when_waiting("message", [](QWidget& w) { QTest::keyClick(&w, Qt::Key_Return); });
        EXPECT_EQ(main.refresh(), reply == gs::DefaultReply::no ? gs::kReplyNoOfYesNo : gs::kReplyYesOfYesNo);
    }
    // The request is cleared with its default.
    EXPECT_EQ(main.control().default_reply, gs::DefaultReply::first);
}

TEST_F(QtPanels, WindowsRepaintAndTakeNoInputWhileTheCallerWaitsOutside) {
    gs::Panel main(kMain);
    main.refresh();
    PanelWindow* w = backend_->window("FTPSCRN");
    // The filter counts what reaches the window and returns false, so it changes nothing. Qt runs
    // filters on the application ahead of those on an object, so a key dropped there is not
    // counted here.
    struct Counter : QObject {
        int paints = 0;
        int keys = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            if (e->type() == QEvent::KeyPress) ++keys;
            return false;
        }
    } counter;
    w->installEventFilter(&counter);
    bool disabled_meanwhile = false;
    // What a window system asks while a viewer runs: a repaint, a key press.
    QTimer::singleShot(30, w, [&] {
        // This runs about 30 ms into a child process that sleeps for 300 ms, so it sees the window
        // in the middle of the outside wait. The result is stored and checked after the wait.
        disabled_meanwhile = !w->isEnabled();
        w->update();
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    {
        // The wait lasts as long as this object lives. The inner block ends it before the last
        // check, which expects the window to be enabled again.
        gs::OutsideWait busy;
        int code = -1;
        // The callback is called while the child runs, and each tick lets the back end handle
        // events. Nothing else runs an event loop here, so without it neither the timer nor the
        // repaint would be served.
        ASSERT_TRUE(velos::run_and_wait({"sleep", "0.3"}, &code, [&] { busy.tick(); }).ok());
        EXPECT_EQ(code, 0);
    }
    w->removeEventFilter(&counter);
    EXPECT_TRUE(disabled_meanwhile);
    // Repainting and dropping input are separate: the window must go on drawing in the same period
    // in which it takes no keys.
    EXPECT_GT(counter.paints, 0);
    EXPECT_EQ(counter.keys, 0);
    EXPECT_TRUE(w->isEnabled());
}

// A launcher-like row: a check box named by its caption field, a result line.
inline constexpr gs::Column kOneColumn[] = {{"Col-01", 0, 20}};
// Several controls have no usable name of their own: the check box has no text, the button shows
// just "v", and the text view has no label. Their accessible names have to come from what stands
// beside or above them.
inline constexpr gs::Control kControls[] = {
    gs::check_box("", 1, 1, 1),
    gs::label_field(2, 30, 1, 2),
    gs::label_field(3, 50, 1, 3),
    gs::label("Transfer Type:", 2, 1),
    gs::list(4, 20, 3, 20, 3, 1).with_columns(kOneColumn).on_change(61529),
    gs::label("Backup folder:", 4, 1),
    gs::text_field(5, 40, 4, 2),
    gs::button("v", 3, 4, 3),
    gs::text_view(6, 200, 5, 1),
    gs::button("&Exit", 10, 6, 1),
};
inline constexpr gs::PanelDef kPanel{"NAMES", "Names", kControls};
static_assert(gs::check(kPanel).empty());

TEST_F(QtPanels, StatusTextIsAnnouncedAndControlsAreNamedFromTheirLabels) {
    gs::Panel p(kPanel);
    p.fields().set(2, "FFS PROV");
    p.fields().set(3, "Transfer Error...Check Transaction Log!");
    p.lists().set_row(1, 1, "Send");
    p.lists().set_count(1, 1);
    p.protect(5);
    p.refresh();
    PanelWindow* w = backend_->window("NAMES");
    // This reads what a screen reader would be given, which may differ from any text visible in
    // the widget.
    auto name = [](QWidget* x) { return QAccessible::queryAccessibleInterface(x)->text(QAccessible::Name); };
    // The check box is named by the label field next to it in row 1, so the name follows the
    // field's value and not the fixed definition.
    EXPECT_EQ(name(w->field_widget(1)), "FFS PROV");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w->field_widget(1))->text(QAccessible::Description),
              "Transfer Error...Check Transaction Log!");
    // The label lies in the row above the list, and its colon is left out of the name.
    EXPECT_EQ(name(w->field_widget(4)), "Transfer Type");
    EXPECT_TRUE(static_cast<QTreeWidget*>(w->field_widget(4))->isHeaderHidden());  // "Col-01" names nothing
    EXPECT_EQ(name(w->field_widget(5)), "Backup folder");
    // The name joins the button's purpose to the label of the field it serves, since "v" says
    // nothing when read aloud.
    EXPECT_EQ(name(w->button(3)), "Browse: Backup folder");
    // With no label nearby, the text view falls back on the title of the panel.
    EXPECT_EQ(name(w->field_widget(6)), "Names");
    // A read-only field and the text view are reached with Tab; the view has a cursor.
    EXPECT_TRUE(w->field_widget(5)->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(w->field_widget(6)->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(static_cast<QPlainTextEdit*>(w->field_widget(6))->textInteractionFlags() &
                Qt::TextSelectableByKeyboard);
    // A result line is status text (its changes are announced as name
    // changes, which the offscreen platform does not pass on), and the check
    // box's description follows it.
    QAccessibleInterface* line = QAccessible::queryAccessibleInterface(w->field_widget(3));
    EXPECT_EQ(line->role(), QAccessible::StatusBar);
    p.fields().set(3, "Transfer Successful!");
    p.refresh();
    EXPECT_EQ(line->text(QAccessible::Name), "Transfer Successful!");
    // The description is kept in step with the result line and is not fixed when the window is
    // built.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w->field_widget(1))->text(QAccessible::Description),
              "Transfer Successful!");
}

// Focus has to survive from one show() to the next on the same window, both when a list change
// ended the wait and when a button did.
TEST_F(QtPanels, FocusStaysWhereTheUserLeftItBetweenWaits) {
    gs::Panel main(kMain);
    main.lists().set_count(1, 2);
    main.lists().set_row(1, 1, "01CASE");
    main.lists().set_row(1, 2, "02SERVICE");
    when_waiting("FTPSCRN", [](QWidget& w) {
        auto* tree = static_cast<QTreeWidget*>(static_cast<PanelWindow&>(w).field_widget(3));
        tree->setFocus();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(1)).center());
    });
    EXPECT_EQ(main.show(), 61529);
    // A button that opens a dialog (a browse button) has the focus again after it.
    when_waiting("FTPSCRN", [](QWidget& w) {
        // The first thing the new wait does for the user is checked before any input, so the focus
        // seen here was restored and not set by the test.
        EXPECT_EQ(QApplication::focusWidget(), static_cast<PanelWindow&>(w).field_widget(3));
        click(w, 1);
    });
    EXPECT_EQ(main.show(), 1);
    when_waiting("FTPSCRN", [](QWidget& w) {
        EXPECT_EQ(QApplication::focusWidget(), static_cast<PanelWindow&>(w).button(1));
        click(w, 2);
    });
    EXPECT_EQ(main.show(), 2);
}

// The library the runtime loads: its entry checks the interface number and
// starts on the application that runs.
TEST(QtLibrary, FactoryEntryChecksTheInterfaceAndStarts) {
    // RTLD_NOW makes an unresolved symbol fail here with a message instead of at a later call.
    // RTLD_LOCAL keeps the library's symbols out of the lookups of libraries loaded afterwards.
    void* lib = dlopen(VELXFR_DIST_DIR "/libvelpanels_qt.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto factory = reinterpret_cast<gs::BackendFactory>(dlsym(lib, gs::kBackendFactory));
    ASSERT_NE(factory, nullptr);
    char error[128] = {};
    // One above the expected interface number stands for a mismatched runtime. The factory must
    // refuse with a null pointer and put the reason in the caller's buffer.
    EXPECT_EQ(factory(gs::kBackendAbi + 1, error, sizeof error), nullptr);
    EXPECT_NE(std::string(error).find("interface"), std::string::npos) << error;
    // The factory returns a bare pointer that the caller owns. It works on the application started
    // in main(), since a process can have just one.
    std::unique_ptr<gs::Backend> backend(factory(gs::kBackendAbi, error, sizeof error));
    EXPECT_NE(backend, nullptr) << error;
    // The object is destroyed while the library that holds its code is still loaded.
    backend.reset();
    // Qt's own code stays loaded: the library is not closed.
}

TEST(QtDisplay, AnUnreachableDisplayIsReportedNotFatal) {
    // The values are saved because main() and the other tests depend on the offscreen platform
    // being set.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    // This one must go as well: with the offscreen platform still selected no display is needed,
    // and the missing ones would not be noticed.
    qunsetenv("QT_QPA_PLATFORM");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("DISPLAY");
    EXPECT_NE(gs::qt::display_problem(), "");
    qputenv("DISPLAY", ":1999");  // no such X server
    // The message must contain the display that was tried, so that the user can see which setting
    // is wrong.
    EXPECT_NE(gs::qt::display_problem().find(":1999"), std::string::npos);
    qputenv("QT_QPA_PLATFORM", "xcb");  // named, and still out of reach
    EXPECT_NE(gs::qt::display_problem().find(":1999"), std::string::npos);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // An offscreen platform needs no display, so the unreachable DISPLAY that is still set must
    // not be reported.
    EXPECT_EQ(gs::qt::display_problem(), "");
    qputenv("QT_QPA_PLATFORM", platform);
    qputenv("DISPLAY", display);
    qputenv("WAYLAND_DISPLAY", wayland);
}

}  // namespace

int main(int argc, char** argv) {
    // Real widgets, no screen: the tests run where there is no display, with
    // a runtime folder of their own.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the guard and the application, the folder is destroyed after both and so
    // exists for as long as anything may use it.
    const velxfr::test::TempDir runtime("velpanels-qt-runtime");
    // The variable is set before the application starts, because Qt reads its environment at that
    // point.
    const velxfr::test::EnvGuard xdg("XDG_RUNTIME_DIR", runtime.path().string());
    velxfr::test::quiet_offscreen_messages();
    // The application exists before the first test, so QtBackend::create finds it running and does
    // not start its own. It is destroyed after the last test has returned.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
