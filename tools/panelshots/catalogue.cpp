/*
 * Builds the list of panels to draw, pairing each panel definition with a picture name and a
 * function that puts sample values into the panel. catalogue() only collects these entries; a fill
 * function runs later, when the caller has made a gs::Panel from the entry's definition and hands
 * it over. The fills share no state, so entries can be filled in any order and more than once. One
 * definition may serve several entries that differ in name and fill, as CALLSCRN does.
 */
#include "catalogue.h"

#include "engine/engine_panels.h"
#include "installer/installer_panels.h"
#include "launcher/callscrn.h"
#include "launcher/import_panel.h"
#include "serverlist/srvlist_panels.h"
#include "shared/logs.h"
#include "shared/panels/about_panel.h"
#include "shared/panels/ftperror.h"
#include "shared/panels/settings_panels.h"
#include "verify/fileaud_panels.h"

namespace velxfr::panelshots {

namespace {

namespace vp = velxfr::panels;

// For panels shown just as their definition sets them up. An empty std::function would not do
// instead: the panel audit calls fill for every entry, and calling an empty one throws
// std::bad_function_call.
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
    // List rows count from 1. The increment before each use gives the first text row 1 and leaves
    // row equal to the number of rows written, which set_count then takes.
    int row = 0;
    for (std::string_view text : vl::kTransferTypeRows) p.lists().set_row(vl::kTransferTypeList, ++row, text);
    p.lists().set_count(vl::kTransferTypeList, row);
    p.lists().select_only(vl::kTransferTypeList, vl::kRowSend);
    p.disable(vl::kEventManual);
}

// After a run with every kind of result line: the failed types in the alert
// colours on their check box and line.
void fill_callscrn_after(gs::Panel& p) {
    // Starts from the state before the run, since the results join the captions and ticks already
    // there. Type 6 was not ticked, so it gets no result line.
    fill_callscrn_before(p);
    p.fields().set(vl::result_line_field(1), vl::kResultSent);
    p.fields().set(vl::result_line_field(2), vl::kResultSent);
    p.fields().set(vl::result_line_field(3), vl::kResultVerifyError);
    p.fields().set(vl::result_line_field(4), vl::kResultFileNotFound);
    p.fields().set(vl::result_line_field(5), vl::kResultTransferError);
    // Has to name the same types as the failure lines above: 3 verification, 4 missing file, 5
    // transfer. Types 1 and 2 were sent and keep their colours.
    for (int t : {3, 4, 5}) {
        p.set_colours(vl::check_box_field(t), vl::kAlertColours);
        p.set_colours(vl::result_line_field(t), vl::kAlertColours);
    }
}

// Appends to the caller's list. CALLSCRN goes in twice under different names, because the name is
// what tells the pictures and the audit's tests apart.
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

}  // namespace

// Each call builds a new vector in a fixed order. Names must stay distinct even after the audit
// turns every character other than a letter or digit into an underscore, because GoogleTest
// refuses two tests of one name: FTP-IP becomes FTP_IP, so no other entry may be called FTP_IP. An
// entry holds only a pointer to its definition, which has to outlive the list.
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
                     p.fields().set(vp::kErrorMessageField, velxfr::logs::kConnectionFailureText, '\0');
                 }});
    // The longest cause a failed connection shows: a refused certificate.
    e.push_back({&vp::kFtpError, "FTPERROR-CERTIFICATE", [](gs::Panel& p) {
                     p.fields().set(
                         vp::kErrorMessageField,
                         std::string(velxfr::logs::kConnectionFailureText) +
                             "\r\n\r\n"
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
                     // Indexed by type number, so the empty first element only fills place 0:
                     // names[1] is CASE.DAT for type 1. The loop uses 1 to 5, and names[6] goes to
                     // type 6 after it.
                     const char* names[] = {"",           "CASE.DAT",    "SERVICE.DAT", "PROVIDER.DAT",
                                            "INCOME.DAT", "VOUCHER.DAT", "RESULTS.TXT"};
                     // Types 1 to 5 get an upload and a download side, in the fields specs_field
                     // finds from type and column. Type 6 has field constants of its own and gets
                     // a download side only.
                     for (int t = 1; t <= 5; ++t) {
                         p.fields().set(vp::specs_field(t, vp::kSpecsUploadFolder), "/home/vel/data", '\0');
                         p.fields().set(vp::specs_field(t, vp::kSpecsUploadName), names[t]);
                         p.fields().set(vp::specs_field(t, vp::kSpecsUploadServer), "'VEL.QMRTS1DD.@.#'");
                         // Four digits with leading zeros, so a record length of 80 is "0080".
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
                     // Field f describes type f and reads d[f - 1]. The sixth text is empty, to
                     // show a type without a description.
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
                     // The three arrays run in parallel: element r - 1 of each makes row r. A new
                     // row needs an element in all three and a higher limit in the loop and in
                     // set_count.
                     const char* rows[] = {"01AGENCY.DATA.ABCD1234.U3601200", "02AGENCY.SERV.ABCD1234.U0050815"};
                     const char* desc[] = {"VEL Case", "VEL Service/Billing"};
                     const char* when[] = {"202412251200", "202501050815"};
                     const gs::ListArea lists = p.lists();
                     for (int r = 1; r <= 2; ++r) {
                         // A row is one string of kRowWidth characters with its columns at fixed
                         // offsets. Replacing as many blanks as characters put in keeps the length
                         // and the other columns in place: "VEL Case" takes out 8 blanks and puts
                         // in 8 characters. For the same reason the date texts must be exactly 12
                         // characters long.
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
    // Makes the fill function of a progress panel from its two text lines. The inner lambda copies
    // the pointers, as the parameters are gone once progress returns. The texts themselves must
    // outlive the catalogue: the literals passed below last for the whole program, the c_str() of
    // a local string would not.
    auto progress = [](const char* line1, const char* line2) {
        return [line1, line2](gs::Panel& p) {
            // Agrees with the first caller's text: 5,185 of 12,345 bytes is 42 percent, written as
            // three digits. It is fixed and does not follow other numbers in line2.
            p.fields().set(vp::kTransDlgGauge, "042");
            p.fields().set(vp::kTransDlgLine1, line1);
            p.fields().set(vp::kTransDlgLine2, line2);
        };
    };
    e.push_back({&vp::kTransDlg, "TRANSDLG",
                 progress("Transferring VEL Case file to VEL...",
                          "        5,185 bytes of        12,345 bytes transferred...")});
    // The fill writes through the TRANSDLG field constants, so this panel has to keep its gauge
    // and two lines under the same field numbers as kTransDlg.
    e.push_back({&velxfr::fileaud::kVerifyProgress, "TRANSDLG-verification",
                 progress("Verifying Record count of VEL Case file...", "Verifying: Processing record -   1,234")});
    e.push_back({&velxfr::fileaud::kFtpIdSet, "FTPIDSET", nothing});
    add_callscrn(e);
    return e;
}

}  // namespace velxfr::panelshots
