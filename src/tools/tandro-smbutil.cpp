// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-smbutil: lists the shares of an SMB server for Tandro's connect flow.
//
//   tandro-smbutil view -N //[user@]host[:port]
//
// The user part is percent-encoded as in a URL ("DOMAIN;name" names a domain account); the
// password comes only from the environment variable TANDRO_SMB_PASSWORD, never from the
// arguments, where every local user could read it. Prints a header, a line of dashes and one
// line per share (name, white space, type word); on failure exits non-zero with the reason,
// which names connection problems ("Connection refused", "Unknown host", ...) and refused
// credentials ("Authentication error") in fixed English words.
#include <libsmbclient.h>

#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Lists a server's shares in one run and exits. main checks the arguments, parseTarget splits the
// address into a Target, and view adds the password, connects through libsmbclient and prints the
// table. The library asks for credentials by calling authenticate, which finds the Target through
// a pointer stored in the context. Failures pass through reason, which picks fixed wording, and
// fail, which prints it and gives exit code 1; bad arguments give 2.
constexpr const char* passwordVariable = "TANDRO_SMB_PASSWORD";
// 15 seconds, as libsmbclient takes its timeout in milliseconds.
constexpr int timeoutMs = 15000;

// Holds the parts already percent-decoded and the host without brackets. hasUser is false for an
// empty name, which makes the login a guest one.
struct Target
{
    std::string workgroup;
    std::string user;
    std::string password;
    bool hasUser = false;
    std::string host;
    std::optional<int> port;
};

// -1 marks a character that is no hex digit; percentDecoded relies on it to recognise a real
// escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must exist and be valid, otherwise the "%" is copied as it stands. "%40"
        // gives 4 * 16 + 0 = 64, which is "@".
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool parsePort(const std::string& text, int& port)
{
    // Five digits at most keep atoi far from overflow; the range check then turns away 0 and
    // values such as 99999.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    port = std::atoi(text.c_str());
    return port > 0 && port < 65536;
}

// "//[user[:password]@]host[:port]"; an IPv6 address is written in brackets.
std::optional<Target> parseTarget(const std::string& text)
{
    if (text.rfind("//", 0) != 0)
        return std::nullopt;
    std::string rest = text.substr(2);
    // "//nas/" is accepted as "//nas", while "//nas/docs" is rejected below because this tool
    // takes no share.
    while (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    if (rest.find('/') != std::string::npos)
        return std::nullopt;
    Target target;
    const size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        std::string userinfo = rest.substr(0, at);
        rest = rest.substr(at + 1);
        // The split comes before decoding, so an encoded colon ("%3A") stays part of the user
        // name.
        const size_t colon = userinfo.find(':');
        if (colon != std::string::npos) {
            target.password = percentDecoded(userinfo.substr(colon + 1));
            userinfo = userinfo.substr(0, colon);
        }
        std::string user = percentDecoded(userinfo);
        // Looked for after decoding, so "DOM;eva" and "DOM%3Beva" both give the workgroup "DOM"
        // and the user "eva".
        const size_t semicolon = user.find(';');
        if (semicolon != std::string::npos) {
            target.workgroup = user.substr(0, semicolon);
            user = user.substr(semicolon + 1);
        }
        target.user = user;
        target.hasUser = !user.empty();
    }
    std::string portText;
    // "[fe80::1]:445" gives the host "fe80::1" and the port text "445". Anything but a colon after
    // the bracket is an error.
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        target.host = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return std::nullopt;
            portText = after.substr(1);
        }
    } else {
        const size_t colon = rest.rfind(':');
        // More than one colon without brackets is a bare IPv6 address.
        if (colon != std::string::npos && rest.find(':') == colon) {
            target.host = rest.substr(0, colon);
            portText = rest.substr(colon + 1);
        } else {
            target.host = rest;
        }
    }
    // A colon with nothing after it, as in "nas:", is accepted and means no port.
    if (!portText.empty()) {
        int port = 0;
        if (!parsePort(portText, port))
            return std::nullopt;
        target.port = port;
    }
    // These characters would change the meaning of the URL that view builds from the host. The "%"
    // also rules out IPv6 addresses with a zone, such as "fe80::1%eth0".
    if (target.host.empty() || target.host.find_first_of("/@?#%\\ \t") != std::string::npos)
        return std::nullopt;
    return target;
}

// Used in error messages, so it leaves the password out. The name appears decoded, unlike in the
// argument.
std::string displayTarget(const Target& target)
{
    std::string text = "//";
    if (target.hasUser)
        text += (target.workgroup.empty() ? "" : target.workgroup + ";") + target.user + "@";
    const bool ipv6 = target.host.find(':') != std::string::npos;
    text += ipv6 ? "[" + target.host + "]" : target.host;
    if (target.port)
        text += ":" + std::to_string(*target.port);
    return text;
}

void copyInto(char* buffer, int size, const std::string& value)
{
    if (size <= 0)
        return;
    // strncpy writes no terminator when the value fills the space, so the last byte is set
    // separately. A longer value is cut to size - 1 bytes.
    std::strncpy(buffer, value.c_str(), size_t(size) - 1);
    buffer[size - 1] = '\0';
}

// libsmbclient calls this when it needs credentials and supplies the buffers with their sizes. The
// user data must already point to a living Target.
void authenticate(SMBCCTX* context, const char*, const char*, char* workgroup, int workgroupSize, char* user,
                  int userSize, char* password, int passwordSize)
{
    const auto* target = static_cast<const Target*>(smbc_getOptionUserData(context));
    // Without a user this is an anonymous (guest) login: empty name and password.
    copyInto(user, userSize, target->hasUser ? target->user : std::string());
    copyInto(password, passwordSize, target->password);
    // Without a domain the buffer stays as it is, which keeps the library's own default workgroup.
    if (!target->workgroup.empty())
        copyInto(workgroup, workgroupSize, target->workgroup);
}

// Only success matters, so the address list is freed at once. A numeric address passes without a
// name lookup.
bool hostResolves(const std::string& host)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &result);
    if (result)
        freeaddrinfo(result);
    return rc == 0;
}

// Fixed English words, so the caller can tell a connection problem from refused credentials.
std::string reason(int error, const Target& target)
{
    switch (error) {
    case ECONNREFUSED:
    case EINVAL:
        // libsmbclient says "refused" or "invalid" also when the name does not resolve.
        if (!hostResolves(target.host))
            return "Unknown host";
        if (error == ECONNREFUSED)
            return "Connection refused";
        // A user without a password is turned away before the server is even asked.
        if (target.hasUser && target.password.empty())
            return "Authentication error";
        // An EINVAL with no better explanation keeps the system's text, for which the caller has
        // no failure kind.
        return std::strerror(error);
    case ETIMEDOUT:
        // SMBShareListing's failureOf searches for parts of these sentences ("timed out", "No
        // route", "unreachable"), so rewording one means changing both sides.
        return "Connection timed out";
    case EHOSTUNREACH:
        return "No route to host";
    case ENETUNREACH:
        return "Network is unreachable";
    case EHOSTDOWN:
        return "Host is down";
    case EACCES:
    case EPERM:
        return "Authentication error";
    default:
        return std::strerror(error);
    }
}

// The words must be among those the share list's parser knows. Null stands for entries that are
// not one of these share types, and view leaves them out.
const char* typeWord(unsigned type)
{
    switch (type) {
    case SMBC_FILE_SHARE:
        return "Disk";
    case SMBC_PRINTER_SHARE:
        return "Printer";
    case SMBC_COMMS_SHARE:
        return "Comm";
    case SMBC_IPC_SHARE:
        return "Pipe";
    default:
        return nullptr;
    }
}

// Discards the library's log messages, which could otherwise get mixed into the output the caller
// parses.
void quietLog(void*, int, const char*) {}

// Returns the exit code, so view can report and leave in one statement.
int fail(const Target& target, const std::string& why)
{
    std::fprintf(stderr, "tandro-smbutil: %s: %s\n", displayTarget(target).c_str(), why.c_str());
    return 1;
}

int view(Target target)
{
    if (const char* password = std::getenv(passwordVariable)) {
        // Copied before unsetenv, which may invalidate the pointer from getenv. A variable that is
        // set, even to nothing, replaces a password given in the target.
        target.password = password;
        unsetenv(passwordVariable);
    }
    SMBCCTX* context = smbc_new_context();
    if (!context)
        return fail(target, std::strerror(errno));
    smbc_setDebug(context, 0);
    smbc_setLogCallback(context, nullptr, quietLog);
    smbc_setTimeout(context, timeoutMs);
    // The context keeps only this pointer. It stays valid because target is this function's own
    // parameter and the context is freed before each later return.
    smbc_setOptionUserData(context, &target);
    smbc_setFunctionAuthDataWithContext(context, authenticate);
    // A wrong password must be an error, not a silent guest login.
    smbc_setOptionNoAutoAnonymousLogin(context, target.hasUser);
    // Kerberos is off, so the login uses the name and password given here and not a ticket of the
    // desktop user.
    smbc_setOptionUseKerberos(context, false);
    smbc_setOptionFallbackAfterKerberos(context, true);
    if (!smbc_init_context(context)) {
        // Saved first, because freeing the context may overwrite errno.
        const int error = errno;
        smbc_free_context(context, 1);
        return fail(target, std::strerror(error));
    }

    const bool ipv6 = target.host.find(':') != std::string::npos;
    std::string url = "smb://" + (ipv6 ? "[" + target.host + "]" : target.host);
    if (target.port)
        url += ":" + std::to_string(*target.port);
    url += "/";

    // The connection and login happen inside this call, so most of the errors that reason explains
    // surface here.
    SMBCFILE* dir = smbc_getFunctionOpendir(context)(context, url.c_str());
    if (!dir) {
        const int error = errno;
        // reason may look up the host name, which can change errno, so it works from the saved
        // value.
        const std::string why = reason(error, target);
        smbc_free_context(context, 1);
        return fail(target, why);
    }
    struct Share
    {
        std::string name, type, comment;
    };
    std::vector<Share> shares;
    while (smbc_dirent* entry = smbc_getFunctionReaddir(context)(context, dir)) {
        // The entry belongs to the library and lasts only until the next read, so its texts are
        // copied into strings. A missing comment becomes an empty one.
        if (const char* type = typeWord(entry->smbc_type))
            shares.push_back({entry->name, type, entry->comment ? entry->comment : ""});
    }
    // The directory handle belongs to the context and has to be closed before the context goes.
    smbc_getFunctionClosedir(context)(context, dir);
    smbc_free_context(context, 1);

    size_t width = 24;
    // Two blanks at least separate the longest name from its type: a name of 30 bytes widens the
    // column to 32. Sizes are in bytes, as in printf's padding and the parser's column.
    for (const Share& share : shares)
        width = std::max(width, share.name.size() + 2);
    std::printf("%-*s%-10s%s\n", int(width), "Share", "Type", "Comments");
    // 18 is the type column's 10 plus the 8 letters of "Comments". The parser finds the table by
    // this line.
    std::printf("%s\n", std::string(width + 18, '-').c_str());
    for (const Share& share : shares)
        std::printf("%-*s%-10s%s\n", int(width), share.name.c_str(), share.type.c_str(),
                    share.comment.c_str());
    // Printed for an empty list too, which counts as success with exit code 0.
    std::printf("\n%zu shares listed\n", shares.size());
    return 0;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: tandro-smbutil view -N //[user@]host[:port]\n"
                 "       (the password, if any, in the environment variable %s)\n",
                 passwordVariable);
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // The form is fixed: exactly "view", "-N" and the target, in this order.
    if (args.size() != 3 || args[0] != "view" || args[1] != "-N")
        return usage();
    const std::optional<Target> target = parseTarget(args[2]);
    if (!target) {
        std::fprintf(stderr, "tandro-smbutil: invalid target \"%s\"\n", args[2].c_str());
        return 2;
    }
    return view(*target);
}
