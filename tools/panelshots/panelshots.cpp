// panelshots: draws every panel of the catalogue below with the Qt back end
// (offscreen unless QT_QPA_PLATFORM names another platform), each filled with
// sample values, and writes <out>/<PANEL>.png with the window title drawn
// above the panel; menus get a picture per drop-down, and the message box
// styles one each. A reviewer looks at the pictures; the run fails when a
// panel draws nothing.
//
//   panelshots [--out DIR] [--scale FACTOR] [PANEL ...]
//   panelshots --missing SOURCE_DIR   lists the panel tables in the sources
//                                     that the catalogue does not draw yet
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/engine_panels.h"
#include "installer/installer_panels.h"
#include "launcher/callscrn.h"
#include "launcher/import_panel.h"
#include "panel_window.h"
#include "qt_backend.h"
#include "serverlist/srvlist_panels.h"
#include "shared/panels/about_panel.h"
#include "shared/panels/ftperror.h"
#include "shared/panels/settings_panels.h"
#include "velpanels/areas.h"
#include "verify/fileaud_panels.h"

namespace {

namespace vp = velxfr::panels;

struct Entry {
    const gs::PanelDef* def;
    std::string file;  // without .png
    std::function<void(gs::Panel&)> fill;
};

void nothing(gs::Panel&) {}

namespace vl = velxfr::launcher;

// CALLSCRN as the user leaves it before Process: a send picked, five types
// ticked, type 6 protected for a send.
void fill_callscrn_before(gs::Panel& p) {
    const char* captions[] = {"Case", "SERV/MH Billable", "FFS PROV", "FFS BILL", "FFS INCOME", "FFS VOUCHER"};
    for (int t = 1; t <= 6; ++t) {
        p.fields().set(vl::caption_field(t), captions[t - 1]);
        p.fields().set(vl::check_box_field(t), t <= 5 ? "1" : "0");
    }
    p.protect(vl::check_box_field(6));
    p.fields().set(vl::kProviderIdField, "DEM12345");
    p.fields().set(vl::kPrimaryEmailField, "office@demo-agency.example");
    p.fields().set(vl::kSecondaryEmailField, "director@demo-agency.example");
    int row = 0;
    for (std::string_view text : vl::kTransferTypeRows) p.lists().set_row(vl::kTransferTypeList, ++row, text);
    p.lists().set_count(vl::kTransferTypeList, row);
    p.lists().select_only(vl::kTransferTypeList, vl::kRowSend);
    p.disable(vl::kEventManual);
}

// After a run with every kind of result line: the failed types in the alert
// colours on their check box and line.
void fill_callscrn_after(gs::Panel& p) {
    fill_callscrn_before(p);
    p.fields().set(vl::result_line_field(1), vl::kResultSent);
    p.fields().set(vl::result_line_field(2), vl::kResultSent);
    p.fields().set(vl::result_line_field(3), vl::kResultVerifyError);
    p.fields().set(vl::result_line_field(4), vl::kResultFileNotFound);
    p.fields().set(vl::result_line_field(5), vl::kResultTransferError);
    for (int t : {3, 4, 5}) {
        p.set_colours(vl::check_box_field(t), vl::kAlertColours);
        p.set_colours(vl::result_line_field(t), vl::kAlertColours);
    }
}

void add_callscrn(std::vector<Entry>& e) {
    e.push_back({&vl::kCallScrn, "CALLSCRN", fill_callscrn_before});
    e.push_back({&vl::kCallScrn, "CALLSCRN-after-run", fill_callscrn_after});
    e.push_back({&vl::kXfrImprt, "XFRIMPRT", [](gs::Panel& p) {
                     p.fields().set(
                         vl::kImportTextField,
                         "Settings file: /media/usb/VELXFR/VELXFR.CFG\r\n"
                         "FTP Provider ID: DEM12345   Server: mainframe.vel.example   Next transaction #: 417\r\n\r\n"
                         "Folders of the Windows installation C:\\VELXFR, now in this data folder:\r\n"
                         "  Case upload folder: C:\\VELXFR\\UPLOAD  ->  /home/office/.local/share/velxfr/UPLOAD\r\n",
                         '\0');
                 }});
}

std::vector<Entry> catalogue() {
    std::vector<Entry> e;
    e.push_back({&vp::kFtpScrn, "FTPSCRN", [](gs::Panel& p) {
                     std::string summary = "Transaction #: 000000123    Date: 12/19/2026  Time: 10:30\r\n\r\n";
                     summary += "Verifying Record count of VEL Case file...\r\n";
                     summary += "Sending VEL Case file to VEL...\r\n";
                     summary += "        12,345 bytes sent in 2 seconds\r\n\r\n";
                     p.fields().set(vp::kMainSummaryField, summary, '\0');
                     p.fields().set(vp::kMainPictureField, vp::kPicture);
                     p.fields().set(vp::kMainTitleField, vp::kTitleSend);
                     p.fields().set(vp::kMainStatusField, vp::kStatusConnected);
                     p.set_colours(vp::kMainStatusField, vp::kConnectedColours);
                     p.disable(vp::kMainViewBackups);
                 }});
    e.push_back({&vp::kConnMsg, "CONNMSG", nothing});
    e.push_back({&vp::kFtpLogon, "FTPLOGON", [](gs::Panel& p) {
                     p.fields().set(vp::kLogonUserField, "PR012345");
                     p.fields().set(vp::kLogonPasswordField, "secret1");
                     p.fields().set(vp::kLogonChangeField, "0");
                 }});
    e.push_back({&vp::kChgPswd, "CHGPSWD", nothing});
    e.push_back({&vp::kFtpError, "FTPERROR", [](gs::Panel& p) {
                     p.fields().set(vp::kErrorMessageField,
                                    "SSL Negotiation/Connection Failure!\r\n\r\nYour PC is not "
                                    "connected to the Internet or is not\r\nproperly configured to "
                                    "enable a Secure connection to VEL.",
                                    '\0');
                 }});
    // The longest cause a failed connection shows: a refused certificate.
    e.push_back({&vp::kFtpError, "FTPERROR-CERTIFICATE", [](gs::Panel& p) {
                     p.fields().set(vp::kErrorMessageField,
                                    "SSL Negotiation/Connection Failure!\r\n\r\nYour PC is not "
                                    "connected to the Internet or is not\r\nproperly configured to "
                                    "enable a Secure connection to VEL.\r\n\r\n"
                                    "The server certificate of ftp.vel.example is not signed by a certificate "
                                    "authority this PC trusts, so the connection was refused.\r\n"
                                    "Subject: C = US, ST = Example State, O = VEL Data Exchange, OU = Mainframe "
                                    "Services, CN = ftp.vel.example\r\n"
                                    "Issuer: C = US, O = VEL Data Exchange, CN = VEL Internal Certificate Authority "
                                    "G2\r\n"
                                    "Valid from Jan  1 00:00:00 2026 GMT to Dec 31 23:59:59 2027 GMT\r\n"
                                    "SHA-256 fingerprint: 30:CF:8C:BB:30:64:1D:C5:37:BC:61:E2:4C:8D:F2:EB:45:C9:23:"
                                    "68:14:35:7D:DB:E9:1D:E9:E6:F3:C3:78:70\r\n"
                                    "Ask VEL which certificate authority signs its server; the user guide tells how "
                                    "to trust it.",
                                    '\0');
                 }});
    e.push_back({&vp::kFtpSpecs, "FTPSPECS", [](gs::Panel& p) {
                     const char* names[] = {"",           "CASE.DAT",    "SERVICE.DAT", "PROVIDER.DAT",
                                            "INCOME.DAT", "VOUCHER.DAT", "RESULTS.TXT"};
                     for (int t = 1; t <= 5; ++t) {
                         p.fields().set(vp::specs_field(t, vp::kSpecsUploadFolder), "/home/vel/data", '\0');
                         p.fields().set(vp::specs_field(t, vp::kSpecsUploadName), names[t]);
                         p.fields().set(vp::specs_field(t, vp::kSpecsUploadServer), "'VEL.QMRTS1DD.@.#'");
                         p.fields().set(vp::specs_field(t, vp::kSpecsRecl), "0080");
                         p.fields().set(vp::specs_field(t, vp::kSpecsDownloadFolder), "/home/vel/results", '\0');
                         p.fields().set(vp::specs_field(t, vp::kSpecsDownloadName), "RESULTS.TXT");
                         p.fields().set(vp::specs_field(t, vp::kSpecsDownloadServer), "'VEL.RESULTS.@'");
                     }
                     p.fields().fill(vp::kSpecsType6Placeholder, '\0');
                     p.fields().set(vp::kSpecsType6DownloadFolder, "/home/vel/results", '\0');
                     p.fields().set(vp::kSpecsType6DownloadName, names[6]);
                     p.fields().set(vp::kSpecsType6DownloadServer, "'VEL.RESULT6.@'");
                     p.fields().set(vp::kSpecsVerifyFiles, "1");
                     p.fields().set(vp::kSpecsVerifyModule, "FILEAUD");
                     // As the partial settings lock leaves it.
                     for (int f : {3, 4, 7, 10, 11, 14, 17, 18, 21, 24, 25, 28, 31, 32, 35, 39, 40, 41}) p.protect(f);
                     p.disable(vp::kSpecsMenuConnection);
                 }});
    e.push_back({&vp::kFtpTypes, "FTPTYPES", [](gs::Panel& p) {
                     const char* d[] = {"VEL Case",   "VEL Service/Billing", "VEL Provider",
                                        "VEL Income", "VEL Voucher",         ""};
                     for (int f = 1; f <= 6; ++f) p.fields().set(f, d[f - 1], '\0');
                 }});
    e.push_back({&vp::kFtpBackp, "FTPBACKP", [](gs::Panel& p) {
                     p.fields().set(vp::kBackupFlagField, "1");
                     p.fields().set(vp::kBackupFolderField, "/home/vel/backups", '\0');
                 }});
    e.push_back({&vp::kFtpLogp, "FTPLOGP", [](gs::Panel& p) {
                     p.fields().fill(vp::kLogFolderField, '\0');
                     p.fields().set(vp::kDisableClearField, "0");
                 }});
    e.push_back({&vp::kFtpEmail, "FTPEMAIL", [](gs::Panel& p) { p.fields().set(1, "billing@provider.example"); }});
    e.push_back({&vp::kFtpIp, "FTP-IP", [](gs::Panel& p) {
                     p.fields().set(vp::kIpHostField, "ftp.vel.example");
                     p.fields().set(vp::kIpPortField, "0021");
                     p.fields().set(vp::kIpSslField, "1");
                 }});
    e.push_back({&vp::kFtpAbout, "FTPABOUT", [](gs::Panel& p) { p.fields().set(vp::kAboutVersionField, "2.60"); }});
    e.push_back({&velxfr::srvlist::kHstVfymp, "HSTVFYMP", [](gs::Panel& p) {
                     const char* rows[] = {"01AGENCY.DATA.ABCD1234.U3601200", "02AGENCY.SERV.ABCD1234.U0050815"};
                     const char* desc[] = {"VEL Case", "VEL Service/Billing"};
                     const char* when[] = {"202412251200", "202501050815"};
                     const gs::ListArea lists = p.lists();
                     for (int r = 1; r <= 2; ++r) {
                         std::string row(velxfr::srvlist::kRowWidth, ' ');
                         row.replace(0, std::string_view(rows[r - 1]).size(), rows[r - 1]);
                         row.replace(velxfr::srvlist::kRowDescription.offset, std::string_view(desc[r - 1]).size(),
                                     desc[r - 1]);
                         row.replace(velxfr::srvlist::kRowDate.offset, 12, when[r - 1]);
                         lists.set_row(1, r, row);
                     }
                     lists.set_count(1, 2);
                     lists.request_refill(1);
                     p.fields().set(velxfr::srvlist::kSelectionField, "000000000");
                 }});
    e.push_back({&velxfr::srvlist::kHstDelmp, "HSTDELMP", nothing});
    e.push_back({&velxfr::installer::kFtpInMap, "FTPINMAP",
                 [](gs::Panel& p) { p.fields().set(velxfr::installer::kFolderField, "/home/agency/VELXFR"); }});
    auto progress = [](const char* line1, const char* line2) {
        return [line1, line2](gs::Panel& p) {
            p.fields().set(vp::kTransDlgGauge, "042");
            p.fields().set(vp::kTransDlgLine1, line1);
            p.fields().set(vp::kTransDlgLine2, line2);
        };
    };
    e.push_back({&vp::kTransDlg, "TRANSDLG",
                 progress("Transferring VEL Case file to VEL...",
                          "        5,185 bytes of        12,345 bytes transferred...")});
    e.push_back({&velxfr::fileaud::kVerifyProgress, "TRANSDLG-verification",
                 progress("Verifying Record count of VEL Case file...", "Verifying: Processing record -   1,234")});
    e.push_back({&velxfr::fileaud::kFtpIdSet, "FTPIDSET", nothing});
    add_callscrn(e);
    return e;
}

QImage with_title(const QPixmap& body, const QString& title) {
    const qreal dpr = body.devicePixelRatio();
    const QFont font = QApplication::font();
    const QFontMetrics fm(font);
    const int bar = fm.height() + 12;
    const int width = std::max(static_cast<int>(body.width() / dpr), fm.horizontalAdvance(title) + 24);
    const int height = bar + static_cast<int>(body.height() / dpr);
    QImage image(QSize(width, height) * dpr, QImage::Format_ARGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(QApplication::palette().color(QPalette::Window));
    QPainter p(&image);
    p.fillRect(QRect(0, 0, width, bar), QColor(0x3A, 0x5F, 0x8F));
    p.setPen(Qt::white);
    p.setFont(font);
    p.drawText(QRect(10, 0, width - 20, bar), Qt::AlignVCenter | Qt::AlignLeft, title);
    p.drawPixmap(0, bar, body);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(0, 0, width - 1, height - 1);
    return image;
}

// Panel tables in the module folders ("inline constexpr gs::PanelDef kX{"NAME",
// "Title"...") that no catalogue entry draws. Exit status 1 when there are any.
int list_missing(const QString& source) {
    std::set<std::pair<std::string, std::string>> drawn;
    for (const Entry& e : catalogue()) drawn.insert({std::string(e.def->name), std::string(e.def->title)});
    const QRegularExpression table(QString::fromLatin1(R"re(gs::PanelDef\s+\w+\s*\{\s*"([^"]*)"\s*,\s*"([^"]*)")re"));
    int missing = 0;
    for (const char* folder : {"shared", "engine", "launcher", "verify", "serverlist", "statuscallback", "bridge",
                               "tlscheck", "installer"}) {
        QDirIterator it(QDir(source).filePath(QString::fromLatin1(folder)),
                        {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto m = table.globalMatch(text); m.hasNext();) {
                const QRegularExpressionMatch found = m.next();
                const std::pair<std::string, std::string> key{found.captured(1).toStdString(),
                                                              found.captured(2).toStdString()};
                if (drawn.count(key)) continue;
                std::printf("%s: %s \"%s\" is not in the catalogue\n", qPrintable(QDir(source).relativeFilePath(path)),
                            key.first.c_str(), key.second.c_str());
                ++missing;
            }
        }
    }
    return missing == 0 ? 0 : 1;
}

bool save(const QImage& image, const QString& path) {
    if (image.isNull() || image.width() < 20 || image.height() < 20 || !image.save(path)) {
        std::fprintf(stderr, "panelshots: %s: nothing drawn or not written\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

QString slug(QString s) {
    s.remove(QLatin1Char('&'));
    for (QChar& c : s)
        if (!c.isLetterOrNumber()) c = QLatin1Char('-');
    return s;
}

bool draw_panel(gs::qt::QtBackend& backend, const Entry& entry, const QDir& out) {
    gs::Panel panel(*entry.def);
    entry.fill(panel);
    panel.refresh();
    gs::qt::PanelWindow* w = backend.window(entry.def->name);
    bool ok = w != nullptr;
    if (ok) {
        w->adjustSize();
        QCoreApplication::processEvents();
        ok = save(with_title(w->grab(), w->windowTitle()),
                  out.filePath(QString::fromStdString(entry.file) + QStringLiteral(".png")));
        if (QMenuBar* bar = w->menu_bar()) {
            for (QAction* a : bar->actions()) {
                QMenu* menu = a->menu();
                if (!menu) continue;
                menu->adjustSize();
                ok = save(menu->grab().toImage(),
                          out.filePath(QString::fromStdString(entry.file) + QStringLiteral("-menu-") + slug(a->text()) +
                                       QStringLiteral(".png"))) &&
                     ok;
            }
        }
    } else {
        std::fprintf(stderr, "panelshots: %s has no window\n", entry.file.c_str());
    }
    panel.close();
    return ok;
}

// A message box of each button set, over FTPSCRN, grabbed and answered.
bool draw_messages(const QDir& out) {
    struct Sample {
        const char* file;
        const char* style;
        int notice;
        const char* text;
    };
    const Sample samples[] = {
        {"message-10", "10", 0, "Error writing Backup Results file!"},
        {"message-23", "23", 0, "The file was sent before.\r\n\r\nDo you want to send it again?"},
        {"message-24", "24", 0, "Are you sure you want to delete the \r\nTransaction Logfile?"},
        {"message-30", "30", 0, "File already exists - Restore Aborted!"},
        {"message-notice1", "", 1, "No Application was found to open the document!"},
    };
    gs::Panel main(vp::kFtpScrn);
    bool ok = true;
    for (const Sample& s : samples) {
        if (s.notice) {
            main.set_notice(s.text, s.notice);
        } else {
            main.set_message(s.text, s.style);
        }
        auto* timer = new QTimer();
        QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != QStringLiteral("message")) return;
            timer->stop();
            timer->deleteLater();
            auto* box = static_cast<QMessageBox*>(modal);
            ok = save(with_title(box->grab(), box->windowTitle()),
                      out.filePath(QString::fromLatin1(s.file) + QStringLiteral(".png"))) &&
                 ok;
            box->escapeButton() ? box->escapeButton()->click() : box->buttons().first()->click();
        });
        timer->start(5);
        main.refresh();
    }
    main.close();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QString out_dir = QStringLiteral("panelshots");
    std::set<std::string> only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) {
            out_dir = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--scale" && i + 1 < argc) {
            qputenv("QT_SCALE_FACTOR", argv[++i]);
        } else if (a == "--missing" && i + 1 < argc) {
            return list_missing(QString::fromLocal8Bit(argv[++i]));
        } else if (a == "--help" || a == "-h") {
            std::printf(
                "usage: panelshots [--out DIR] [--scale FACTOR] [PANEL ...]\n"
                "       panelshots --missing SOURCE_DIR\n");
            return 0;
        } else {
            only.insert(a);
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::string error;
    std::unique_ptr<gs::qt::QtBackend> backend = gs::qt::QtBackend::create(error);
    if (!backend) {
        std::fprintf(stderr, "panelshots: %s\n", error.c_str());
        return 1;
    }
    (void)gs::replace_backend(backend.get());
    QDir out(out_dir);
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "panelshots: cannot create %s\n", qPrintable(out_dir));
        return 1;
    }
    bool ok = true;
    for (const Entry& entry : catalogue()) {
        if (!only.empty() && !only.count(std::string(entry.def->name)) && !only.count(entry.file)) continue;
        ok = draw_panel(*backend, entry, out) && ok;
    }
    if (only.empty() || only.count("messages")) ok = draw_messages(out) && ok;
    (void)gs::replace_backend(nullptr);
    backend.reset();
    return ok ? 0 : 1;
}
