/*
 * Turns the status or reply that ended a connect step into a Status whose text names the server
 * and, for the known causes, says what to check. There is one function for each stage: TCP
 * connect, greeting, AUTH TLS refused, TLS failed. They choose the wording by code, and by text
 * where the code alone does not tell two causes apart. Nothing is kept between calls.
 */
#include "connect_failure.h"

#include <cerrno>

#include "socket.h"
#include "velftp_options.h"

namespace velftp {

namespace {

std::string where_text(const ConnectTarget& where) {
    return where.host + " port " + std::to_string(where.port);
}

Status no_answer(const ConnectTarget& where) {
    return Status::fail(VELFTP_ERROR_TIMEOUT, "No answer from " + where_text(where) + " within " +
                                                  std::to_string(where.timeout_seconds) +
                                                  " seconds. A firewall, proxy or VPN may block the connection.");
}

// The first line of a reply, as the user reads it quoted.
std::string quoted_reply(const std::string& text) {
    // Without a CR LF, find() gives npos and the whole text is taken.
    return "\"" + one_line(text.substr(0, text.find("\r\n"))) + "\"";
}

// Never half a UTF-8 character before a "...": a last character whose lead
// byte asks for more bytes than follow it goes.
void drop_cut_character(std::string& text) {
    // After the loop, lead is one past the last byte that is not a continuation byte (10xxxxxx),
    // so text[lead - 1] is the first byte of the last character.
    std::size_t lead = text.size();
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead == 0) return;
    const auto byte = static_cast<unsigned char>(text[lead - 1]);
    const std::size_t wanted = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    // For "ab\xc3", lead is 3 and 0xC3 wants 2 bytes, but only 1 is there, so the text shrinks to
    // "ab". A complete last character stays.
    if (text.size() - (lead - 1) < wanted) text.resize(lead - 1);
}

}  // namespace

// The limit counts bytes. It is tested before a byte is added, so a text of exactly that length
// comes back without "...", and a cut one has at most limit + 3 bytes.
std::string one_line(std::string_view text, std::size_t limit) {
    std::string out;
    out.reserve(std::min(text.size(), limit + 3));
    for (const char c : text) {
        if (out.size() >= limit) {
            drop_cut_character(out);
            out += "...";
            break;
        }
        // Each control byte gives its own blank, so CR LF becomes two. The cast keeps bytes from
        // 0x80 up: as a signed char they would be negative, count as below 0x20 and be blanked,
        // which breaks UTF-8.
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    }
    return out;
}

Status tcp_connect_failure(const ConnectTarget& where, const Status& failure) {
    switch (failure.code()) {
        case VELFTP_ERROR_HOST_NOT_FOUND:
            return Status::fail(VELFTP_ERROR_HOST_NOT_FOUND,
                                "The server name " + where.host +
                                    " could not be found. Check the host name under Connection Settings, and this "
                                    "PC's network.");
        case VELFTP_ERROR_TIMEOUT:
            return no_answer(where);
        default:
            break;
    }
    // A refused connection can share its code with other network errors, such as an unreachable
    // network, so the text decides; it must be exactly what error_text(ECONNREFUSED) gives.
    if (failure.text() == error_text(ECONNREFUSED)) {
        return Status::fail(VELFTP_ERROR_CONNECT,
                            where.host + " answered, but nothing accepts connections on port " +
                                std::to_string(where.port) +
                                ". VEL's server may be down (try again later), or the port under Connection "
                                "Settings is wrong.");
    }
    return Status::fail(failure.code(), "Cannot connect to " + where_text(where) + ": " + failure.text() +
                                            ". Check this PC's network, and the host name under Connection Settings.");
}

Status greeting_failure(const ConnectTarget& where, const Status& failure) {
    switch (failure.code()) {
        case VELFTP_ERROR_TIMEOUT:
            return no_answer(where);
        case VELFTP_ERROR_CONNECTION_LOST:
            return Status::fail(failure.code(), where_text(where) +
                                                    " closed the connection before it greeted. VEL's server may be "
                                                    "busy or down (try again later), or the port under Connection "
                                                    "Settings is wrong.");
        case VELFTP_ERROR_PROTOCOL:
            return Status::fail(failure.code(), where_text(where) +
                                                    " does not answer as an FTP server does. The port under "
                                                    "Connection Settings may be wrong.");
        default:
            break;
    }
    // Three-digit codes are the server's own, passed on by read_greeting(): a 421 keeps its code
    // and has its first line quoted.
    if (failure.code() >= 100 && failure.code() < 1000) {
        return Status::fail(failure.code(), where_text(where) +
                                                " did not accept the session: " + quoted_reply(failure.text()) +
                                                ". VEL's server may be busy or down (try again later).");
    }
    return Status::fail(failure.code(), "Cannot connect to " + where_text(where) + ": " + failure.text());
}

Status tls_refused(const ConnectTarget& where, const Reply& reply) {
    // Commands a server does not know or has not implemented: no TLS at all.
    const bool not_offered = reply.code == 500 || reply.code == 502 || reply.code == 504;
    const std::string what =
        not_offered ? " does not offer secure connections (SSL)" : " refused a secure connection (SSL)";
    // The status code is VELFTP_ERROR_TLS whatever the server answered; its reply code shows only
    // in the quoted line.
    return Status::fail(VELFTP_ERROR_TLS, where.host + what + ": it answered AUTH TLS with " +
                                              quoted_reply(reply.text) + ". " + std::string(kSslBoxAdvice));
}

Status tls_failure(const ConnectTarget& where, const Status& failure) {
    if (failure.code() == VELFTP_ERROR_TIMEOUT) return no_answer(where);
    // Tested before the general wording below, which would wrap the refusal and add advice about
    // the SSL box. The match rests on the text beginning with kCertificateRefused.
    if (failure.text().starts_with(kCertificateRefused)) return failure;
    if (failure.code() == VELFTP_ERROR_CONNECTION_LOST) {
        return Status::fail(failure.code(), where_text(where) +
                                                " closed the connection when asked for a secure connection (SSL). " +
                                                std::string(kSslBoxAdvice));
    }
    return Status::fail(failure.code(), "The secure connection (SSL) to " + where_text(where) +
                                            " failed: " + one_line(failure.text()) + ". " + std::string(kSslBoxAdvice));
}

}  // namespace velftp
