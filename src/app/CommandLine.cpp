// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include "core/Localization.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <cerrno>

namespace {

// Compares the whole argument, so combined short options such as "-hv" are not recognised and end
// as an unknown option.
bool isHelp(const QString& argument)
{
    return argument == u"-h" || argument == u"--help";
}

bool isVersion(const QString& argument)
{
    return argument == u"-v" || argument == u"--version";
}

} // namespace

CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine line;
    // Without "--" this is -1, and mid(0, -1) returns the whole list. For {"a", "--", "-h"} it is
    // 1, so only "a" is searched for options and "-h" becomes a location.
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    const QStringList options = arguments.mid(0, end);
    // Searched before the arguments are read one by one, so {"--bad", "--help"} shows the help
    // instead of an error.
    if (std::any_of(options.begin(), options.end(), isHelp)) {
        line.action = Action::help;
        return line;
    }
    if (std::any_of(options.begin(), options.end(), isVersion)) {
        line.action = Action::version;
        return line;
    }
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        // Only the first "--" is dropped; a later one is taken as a location.
        if (!optionsEnded && argument == u"--") {
            optionsEnded = true;
            continue;
        }
        // A single "-" counts as a location, not as an option.
        if (!optionsEnded && argument.startsWith(u'-') && argument != u"-") {
            line.action = Action::error;
            line.error = L(u"tandro: neznámá volba „%@“\nNápovědu vypíše tandro --help.", argument);
            return line;
        }
        // A desktop may hand over more folders than there are panels: the first two open.
        if (line.locations.size() < 2)
            line.locations.append(argument);
    }
    return line;
}

QString CommandLine::helpText()
{
    return L(
        u"Použití: tandro [SLOŽKA [SLOŽKA]]\n\nOtevře složky v levém a pravém panelu. Je-li zadán soubor, "
        u"otevře se jeho složka a soubor se vybere.\n\n  -h, --help     vypíše tuto nápovědu\n  -v, "
        u"--version  vypíše verzi\n");
}

QString CommandLine::versionText(const QString& version)
{
    return QStringLiteral("Tandro %1\n").arg(version);
}

StartLocation StartLocation::resolve(const QString& argument, const QString& workingDirectory)
{
    StartLocation location;
    QString path = argument;
    // A URL names its scheme ("file:///home/jana", "smb://nas/share"); anything else is a path.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://|file:)"));
    // Apart from "file:", a scheme needs "://" to count, so a file called "notes:old" is still a
    // path, while "file:/home/jana" is a URL.
    if (scheme.match(argument).hasMatch()) {
        const QUrl url(argument);
        if (!url.isLocalFile()) {
            location.error =
                Error::withMessage(L(u"„%@“ není složka ani soubor na tomto počítači.", argument));
            return location;
        }
        path = url.toLocalFile();
    }
    // An absolute path ignores the working folder. From /home/jana, "../petr/" becomes /home/petr;
    // losing the trailing slash also matters below, where fileName() would be empty with it.
    path = QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(path));
    const QFileInfo info(path);
    // exists() follows symbolic links, so a link whose target is gone is reported as not found
    // too.
    if (!info.exists()) {
        location.error = Error{ENOENT, L(u"„%@“: %@", path, Error::reason(ENOENT))};
        return location;
    }
    if (info.isDir()) {
        location.folder = path;
        return location;
    }
    // For /home/jana/a.txt the folder is /home/jana and the selected name is "a.txt".
    location.folder = info.absolutePath();
    location.selectedName = info.fileName();
    return location;
}
