// A verification module for the send tests, bound by program name like
// FILEAUD. It does what the data file tells it, one instruction a line:
//   RESULT c          the result code ('_' stands for the blank of "verified")
//   ENTRY text        a 17-character count-table entry
//   REWRITE name      writes name beside the file (holding "rewritten\r\n")
//                     and names it in the call record
//   SAY text          appends text and CR LF to the summary text
//   TELL              appends what the call record holds on the way in
// Lines that are none of these are data. Built once with the entry
// SENDAUD and once, for the missing-entry case, without it.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "shared/fixed_width.h"
#include "shared/summary_text.h"
#include "shared/verify_record.h"

namespace {

std::string up_to_nul(const char* p, std::size_t width) {
    return std::string(p, strnlen(p, width));
}

void run(char* call_record, char* summary_text) {
    using namespace velxfr;
    const verifyrec::Span rec(call_record, verifyrec::kSize);
    const std::string folder = up_to_nul(call_record + verifyrec::kFolder.offset, verifyrec::kFolder.width);
    const std::string name = up_to_nul(call_record + verifyrec::kFileName.offset, verifyrec::kFileName.width);
    const std::string told = std::string("mode=") + rec[verifyrec::kMode.offset] +
                             " type=" + rec[verifyrec::kFileType.offset] + " folder=" + folder + " name=" + name +
                             " size=" + std::to_string(read_u64le(field_view(rec, verifyrec::kFileSize))) +
                             " handle=" + std::to_string(read_i32le(field_view(rec, verifyrec::kFtpHandle))) +
                             " flags=" + std::string(field_view(rec, verifyrec::kEngineFlags).data(), 2) + " result='" +
                             rec[verifyrec::kResult.offset] + "'";
    const auto say = [summary_text](const std::string& text) {
        // A full summary keeps what fits.
        (void)summary::append(std::span<char>(summary_text, summary::kSize), text + "\r\n", summary::Ending::may_fill);
    };
    verifyrec::set_entries_in_use(rec, 0);
    rec[verifyrec::kResult.offset] = ' ';
    std::ifstream in(folder + "/" + name, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string word = line.substr(0, line.find(' '));
        const std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : std::string();
        if (word == "RESULT" && !rest.empty()) {
            rec[verifyrec::kResult.offset] = rest[0] == '_' ? ' ' : rest[0];
        } else if (word == "ENTRY" && rest.size() == countentry::kSize) {
            // A full table drops it.
            (void)verifyrec::add_count_entry(rec, countentry::View(rest.data(), countentry::kSize));
        } else if (word == "REWRITE") {
            std::ofstream(folder + "/" + rest, std::ios::binary) << "rewritten\r\n";
            set_text(field_span(rec, verifyrec::kFileName), rest, '\0');
        } else if (word == "SAY") {
            say(rest);
        } else if (word == "TELL") {
            say(told);
        }
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void SEND_FAKE_ENTRY(char* call_record, char* /*status*/,
                                                                       char* summary_text) {
    run(call_record, summary_text);
}
