// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/SshConfig.h"

#include "core/Error.h"
#include "remote/RemoteProcess.h"
#include "remote/RemoteSession.h"

#include <QFile>
#include <QSet>

#include <glob.h>
#include <pwd.h>
#include <unistd.h>

namespace SshConfig {

namespace {

// ssh's own limit on nested Include files.
constexpr int maxIncludeDepth = 16;

/// The words of a configuration line as ssh splits them: white space between words,
/// quotes around a word with spaces, a backslash before a quote, space or backslash, and
/// "#" at the start of a word ending the line.
QStringList words(const QString& line)
{
    QStringList out;
    QString word;
    bool inWord = false;
    // Null while outside quotes; otherwise the character that has to close them, so the other kind
    // of quote inside is plain text.
    QChar quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else if (c == u'\\' && i + 1 < line.size() && line[i + 1] == quote)
                word += line[++i];
            else
                word += c;
            continue;
        }
        if (c == u' ' || c == u'\t') {
            if (inWord)
                out.append(word);
            word.clear();
            inWord = false;
            continue;
        }
        // A "#" further inside a word is part of it: "a#b" stays whole.
        if (c == u'#' && !inWord)
            break;
        // Set before the quote is looked at, so that "" counts as a word, though an empty one. A
        // quote left open runs to the end of the line and its word is still kept.
        inWord = true;
        if (c == u'"' || c == u'\'')
            quote = c;
        else if (c == u'\\' && i + 1 < line.size() &&
                 (line[i + 1] == u' ' || line[i + 1] == u'\\' || line[i + 1] == u'"' || line[i + 1] == u'\''))
            word += line[++i];
        else
            word += c;
    }
    if (inWord)
        out.append(word);
    return out;
}

/// The keyword (lower case) and its arguments; "Keyword=value" and "Keyword = value" too.
std::pair<QString, QStringList> keywordAndArguments(const QString& line)
{
    QStringList w = words(line);
    if (w.isEmpty())
        return {};
    QString keyword = w.takeFirst();
    // "Port=22" arrives as one word and is cut at the first "=", the rest becoming the first
    // argument. "Port= 22" leaves no rest, and the next word is the argument already.
    if (const qsizetype eq = keyword.indexOf(u'='); eq >= 0) {
        const QString rest = keyword.mid(eq + 1);
        keyword.truncate(eq);
        if (!rest.isEmpty())
            w.prepend(rest);
    } else if (!w.isEmpty() && w.first().startsWith(u'=')) {
        // Covers "Port =22" and "Port = 22": the sign is taken off the first argument, which is
        // dropped if nothing else was in it.
        w.first().remove(0, 1);
        if (w.first().isEmpty())
            w.removeFirst();
    }
    return {keyword.toLower(), w};
}

// Collects the host names of a configuration file and of the files it includes. read() and
// include() call each other, and both lists are shared by all nested files: `found` keeps the
// order of first appearance, `seen` drops repeats.
struct Reader
{
    QString sshFolder;
    QString home;
    QStringList found;
    QSet<QString> seen;

    QString tildeExpanded(const QString& path) const
    {
        if (path == u"~")
            return home;
        return path.startsWith(u"~/") ? home + path.mid(1) : path;
    }

    void read(const QString& path, int depth)
    {
        // The main file has depth 0 and each Include adds one, so a file that includes itself ends
        // here instead of recursing forever.
        if (depth > maxIncludeDepth)
            return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            // Trimming also removes the carriage return of a file with Windows line ends, which
            // would otherwise stick to the last argument.
            const auto [keyword, arguments] = keywordAndArguments(QString::fromUtf8(raw).trimmed());
            if (keyword == u"host") {
                for (const QString& pattern : arguments) {
                    // Patterns and negations name no single host to offer: "Host web *.lan !db"
                    // adds only "web".
                    if (pattern.contains(u'*') || pattern.contains(u'?') || pattern.contains(u'!'))
                        continue;
                    if (!seen.contains(pattern)) {
                        seen.insert(pattern);
                        found.append(pattern);
                    }
                }
            } else if (keyword == u"include") {
                // Followed at once, whatever Host block it stands in, so the included names come
                // before those further down in this file.
                for (const QString& argument : arguments)
                    include(argument, depth);
            }
        }
    }

    void include(const QString& argument, int depth)
    {
        const QString pattern = argument.startsWith(u'/') || argument.startsWith(u'~')
                                    ? tildeExpanded(argument)
                                    : sshFolder + u'/' + argument;
        // Zeroed so that globfree() below is valid even when glob() fails. A pattern without
        // matches is such a failure and adds nothing.
        glob_t matches{};
        // glob sorts its matches, as ssh reads them.
        if (::glob(QFile::encodeName(pattern).constData(), 0, nullptr, &matches) == 0)
            for (size_t i = 0; i < matches.gl_pathc; ++i)
                read(QFile::decodeName(matches.gl_pathv[i]), depth + 1);
        ::globfree(&matches);
    }
};

// Asks ssh itself through "ssh -G", which prints the settings it would use without connecting. The
// "--" keeps a destination that starts with a dash from being read as an option. Returns nothing
// when ssh can't be run, exits with an error or prints no host name.
std::optional<Effective> query(const QString& destination, const QStringList& options)
{
    RemoteProcess::Outcome outcome;
    try {
        outcome = RemoteProcess::execute(RemoteSession::sshPath(),
                                         QStringList{u"-G"_qs} + options + QStringList{u"--"_qs, destination},
                                         QByteArray(), std::nullopt);
    } catch (const Error&) {
        return std::nullopt;
    }
    if (outcome.status != 0)
        return std::nullopt;
    Effective effective;
    bool named = false;
    for (const QString& line : RemoteProcess::decode(outcome.output).split(u'\n')) {
        // Each line is a keyword, a space and the value; only the first space splits, as a value
        // may hold more of them.
        const qsizetype space = line.indexOf(u' ');
        if (space < 0)
            continue;
        const QStringView key = QStringView(line).left(space);
        const QString value = line.mid(space + 1).trimmed();
        if (key == u"hostname") {
            effective.hostName = value;
            named = true;
        } else if (key == u"port") {
            effective.port = value.toLongLong();
        } else if (key == u"user") {
            effective.user = value;
        } else if (key == u"hostkeyalias") {
            effective.hostKeyAlias = value;
        } else if (key == u"identityfile") {
            // ssh prints one such line per key file, so they are gathered in its order; resolve()
            // compares the whole list.
            effective.identityFiles.append(value);
        } else if (key == u"userknownhostsfile") {
            effective.knownHostsFiles = value.split(u' ', Qt::SkipEmptyParts);
        }
    }
    if (!named)
        return std::nullopt;
    return effective;
}

// Runs ssh on the first call only; later calls get the stored answer, including an empty one if
// that run failed.
std::optional<QStringList> builtInIdentities()
{
    // With an empty configuration ssh lists the files it tries on its own.
    static const std::optional<QStringList> identities = []() -> std::optional<QStringList> {
        // Naming a file with -F also makes ssh skip the system-wide configuration. The host needs
        // no server behind it, as -G doesn't connect.
        const std::optional<Effective> plain = query(u"tandro.invalid"_qs, {u"-F"_qs, u"/dev/null"_qs});
        if (!plain)
            return std::nullopt;
        return plain->identityFiles;
    }();
    return identities;
}

} // namespace

// Taken from the password database instead of $HOME, as ssh does, so both look in the same folder.
// Empty when the user has no entry there.
QString sshHome()
{
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return QFile::decodeName(pw->pw_dir);
    return QString();
}

QStringList hosts(const QString& file, const QString& sshFolder, const QString& home)
{
    Reader reader{sshFolder, home, {}, {}};
    reader.read(file, 0);
    return reader.found;
}

QStringList userHosts()
{
    const QString home = sshHome();
    // Without this check an unknown home would turn into the path "/.ssh/config".
    if (home.isEmpty())
        return {};
    return hosts(home + u"/.ssh/config"_qs, home + u"/.ssh"_qs, home);
}

QString expandedIdentity(const QString& path)
{
    if (path.startsWith(u"~/"))
        return sshHome() + path.mid(1);
    return path;
}

QString homeAbbreviated(const QString& path)
{
    const QString home = sshHome();
    // The slash after the home keeps "/home/anna/key" from being shortened for the home
    // "/home/an". A home of "/" is left out, as each absolute path would lie in it.
    if (!home.isEmpty() && home != u"/" && path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

std::optional<Effective> resolve(const QString& destination, const QStringList& options)
{
    std::optional<Effective> effective = query(destination, options);
    if (effective) {
        const std::optional<QStringList> builtIn = builtInIdentities();
        // True only if both lists hold the same files in the same order; when the built-in list
        // could not be read it is false, so the keys count as configured.
        effective->defaultIdentities = builtIn && *builtIn == effective->identityFiles;
    }
    return effective;
}

} // namespace SshConfig
