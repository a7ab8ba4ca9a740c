// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Preferences.h"

#include <QFile>
#include <QSettings>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// QSettings instances share one in-process cache per file, so a short-lived
// object per access is cheap and safe on every thread. The native format on Linux is
// the INI syntax in ~/.config/Tandro/Tandro.conf (IniFormat would pick Tandro.ini).
QSettings openStore() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, u"Tandro"_qs, u"Tandro"_qs); }

// The file holds addresses, user names and folder names: only its owner reads it. QSettings
// rewrites it through a new file that takes the old one's mode, so a file that exists with
// 0600 stays so; a missing one is created private before QSettings makes it with the umask's
// mode, and a wider one (an older version's) is narrowed.
void keepPrivate(const QSettings& settings)
{
    const QByteArray path = QFile::encodeName(settings.fileName());
    struct stat st;
    if (::lstat(path.constData(), &st) == 0) {
        if (S_ISREG(st.st_mode) && (st.st_mode & 07777) != 0600)
            ::chmod(path.constData(), 0600);
        return;
    }
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0) {
        const QByteArray folder = path.left(slash);
        const qsizetype up = folder.lastIndexOf('/');
        if (up > 0)
            ::mkdir(folder.left(up).constData(), 0700);
        ::mkdir(folder.constData(), 0700);
    }
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

QSettings store()
{
    // Once per process for reading: an older version's readable file is narrowed at start.
    static std::once_flag checked;
    std::call_once(checked, [] { keepPrivate(openStore()); });
    return openStore();
}

// Returns nullopt both for an absent key and for a stored type that cannot become T, so the
// accessors below can put their default behind a single value_or.
template <typename T> std::optional<T> read(const QString& key)
{
    const QVariant value = store().value(key);
    // canConvert compares types, not contents: text converts to bool whatever it says, so "0" and
    // "false" give false and other non-empty text gives true instead of the default.
    if (!value.isValid() || !value.canConvert<T>())
        return std::nullopt;
    return value.value<T>();
}

// Every write checks again: the file may have been deleted or widened meanwhile.
void write(const QString& key, const QVariant& value)
{
    QSettings settings = store();
    keepPrivate(settings);
    settings.setValue(key, value);
}
void remove(const QString& key)
{
    QSettings settings = store();
    keepPrivate(settings);
    settings.remove(key);
}

} // namespace

namespace Preferences {

QString appLanguage() { return read<QString>(u"appLanguage"_qs).value_or(u"system"_qs); }
void setAppLanguage(const QString& raw) { write(u"appLanguage"_qs, raw); }

std::optional<QStringList> appleLanguages() { return read<QStringList>(u"AppleLanguages"_qs); }
void setAppleLanguages(const std::optional<QStringList>& languages)
{
    // Dropping the key, not storing a value, is what makes appleLanguages() answer nullopt again.
    if (languages)
        write(u"AppleLanguages"_qs, *languages);
    else
        remove(u"AppleLanguages"_qs);
}

QString dateTimeStyle() { return read<QString>(u"dateTimeStyle"_qs).value_or(u"system"_qs); }
void setDateTimeStyle(const QString& raw) { write(u"dateTimeStyle"_qs, raw); }

QString startupFolder() { return read<QString>(u"startupFolder"_qs).value_or(u"last"_qs); }
void setStartupFolder(const QString& raw) { write(u"startupFolder"_qs, raw); }

bool showHidden() { return read<bool>(u"showHidden"_qs).value_or(false); }
void setShowHidden(bool show) { write(u"showHidden"_qs, show); }

std::optional<double> splitRatio()
{
    const QVariant value = store().value(u"splitRatio"_qs);
    bool ok = false;
    const double ratio = value.toDouble(&ok);
    return ok ? std::optional<double>(ratio) : std::nullopt;
}
void setSplitRatio(double ratio) { write(u"splitRatio"_qs, ratio); }

bool panelsSwapped() { return read<bool>(u"panelsSwapped"_qs).value_or(false); }
void setPanelsSwapped(bool swapped) { write(u"panelsSwapped"_qs, swapped); }

// The key "panelA" gives "panelA.path"; the dot is a plain character of the name, as QSettings
// starts groups at "/".
std::optional<QString> panelPath(const QString& key) { return read<QString>(key + QStringLiteral(".path")); }
void setPanelPath(const QString& key, const QString& path) { write(key + QStringLiteral(".path"), path); }

QString panelGrouping(const QString& key) { return read<QString>(key + QStringLiteral(".grouping")).value_or(u"none"_qs); }
void setPanelGrouping(const QString& key, const QString& raw) { write(key + QStringLiteral(".grouping"), raw); }

std::optional<QStringList> panelHiddenColumns(const QString& key)
{
    // The INI format writes an empty list as "@Invalid()", which reads back as an invalid
    // value: the key's presence, not the value's validity, tells "no hidden columns" from
    // "never stored".
    const QSettings settings = store();
    const QString name = key + QStringLiteral(".hiddenColumns");
    if (!settings.contains(name))
        return std::nullopt;
    // A list of one is stored as bare text in the INI file; toStringList turns it back into one
    // element, and an invalid value into an empty list.
    return settings.value(name).toStringList();
}
void setPanelHiddenColumns(const QString& key, const QStringList& ids) { write(key + QStringLiteral(".hiddenColumns"), ids); }

// An absent key gives an empty array, the same answer as an empty stored state.
QByteArray panelColumnState(const QString& key) { return store().value(QStringLiteral("Panel-") + key).toByteArray(); }
void setPanelColumnState(const QString& key, const QByteArray& state) { write(QStringLiteral("Panel-") + key, state); }
void removePanelColumnState(const QString& key) { remove(QStringLiteral("Panel-") + key); }

QStringList panelTabs(const QString& side) { return read<QStringList>(side + QStringLiteral(".tabs")).value_or(QStringList{side}); }
void setPanelTabs(const QString& side, const QStringList& keys) { write(side + QStringLiteral(".tabs"), keys); }
int panelCurrentTab(const QString& side) { return read<int>(side + QStringLiteral(".currentTab")).value_or(0); }
void setPanelCurrentTab(const QString& side, int index) { write(side + QStringLiteral(".currentTab"), index); }

namespace {

// The keys under a panel key; those of its side's tabs belong to the side, not to its first tab.
QStringList panelScopedKeys(const QSettings& settings, const QString& key)
{
    QStringList keys;
    const QString prefix = key + u'.';
    for (const QString& name : settings.allKeys()) {
        if (name == QStringLiteral("Panel-") + key)
            keys.append(name);
        else if (name.startsWith(prefix) && name != prefix + u"tabs"_qs && name != prefix + u"currentTab"_qs)
            keys.append(name);
    }
    return keys;
}

} // namespace

void copyPanelKeys(const QString& from, const QString& to)
{
    QSettings settings = store();
    keepPrivate(settings);
    for (const QString& name : panelScopedKeys(settings, from)) {
        const QString target = name.startsWith(u"Panel-") ? QStringLiteral("Panel-") + to : to + name.mid(from.size());
        settings.setValue(target, settings.value(name));
    }
}

void removePanelKeys(const QString& key)
{
    QSettings settings = store();
    keepPrivate(settings);
    for (const QString& name : panelScopedKeys(settings, key))
        settings.remove(name);
}

QByteArray mainWindowGeometry() { return store().value(u"MainWindow"_qs).toByteArray(); }
void setMainWindowGeometry(const QByteArray& geometry) { write(u"MainWindow"_qs, geometry); }

QStringList smbHistory() { return store().value(u"smbHistory"_qs).toStringList(); }
void setSmbHistory(const QStringList& history) { write(u"smbHistory"_qs, history); }
std::optional<QString> smbLastUser() { return read<QString>(u"smbLastUser"_qs); }
void setSmbLastUser(const QString& user) { write(u"smbLastUser"_qs, user); }
bool jobsRunAtOnce() { return read<bool>(u"jobsRunAtOnce"_qs).value_or(false); }
void setJobsRunAtOnce(bool atOnce) { write(u"jobsRunAtOnce"_qs, atOnce); }
bool smbWithoutLogin() { return read<bool>(u"smbWithoutLogin"_qs).value_or(true); }
void setSmbWithoutLogin(bool without) { write(u"smbWithoutLogin"_qs, without); }
std::optional<QVariantMap> remoteLastConnection() { return read<QVariantMap>(u"remoteLastConnection"_qs); }
void setRemoteLastConnection(const QVariantMap& connection) { write(u"remoteLastConnection"_qs, connection); }
QVariantMap remoteServers() { return read<QVariantMap>(u"remoteServers"_qs).value_or(QVariantMap()); }
void setRemoteServers(const QVariantMap& servers) { write(u"remoteServers"_qs, servers); }
QVariantList remoteRecentConnections() { return store().value(u"remoteRecentConnections"_qs).toList(); }
void setRemoteRecentConnections(const QVariantList& connections)
{
    write(u"remoteRecentConnections"_qs, connections);
}

QList<QVariantMap> hotlist()
{
    // An array, not one value: the entries stay readable lines in the file.
    QSettings settings = store();
    QList<QVariantMap> entries;
    const int count = settings.beginReadArray(u"hotlist"_qs);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        QVariantMap entry;
        for (const QString& key : settings.childKeys())
            entry.insert(key, settings.value(key));
        entries.append(entry);
    }
    settings.endArray();
    return entries;
}
void setHotlist(const QList<QVariantMap>& entries)
{
    QSettings settings = store();
    keepPrivate(settings);
    settings.remove(u"hotlist"_qs);
    settings.beginWriteArray(u"hotlist"_qs, int(entries.size()));
    for (int i = 0; i < entries.size(); ++i) {
        settings.setArrayIndex(i);
        for (auto it = entries.at(i).cbegin(); it != entries.at(i).cend(); ++it)
            settings.setValue(it.key(), it.value());
    }
    settings.endArray();
}

// A fresh object is enough, because its sync() flushes what earlier setters left in the shared
// cache and also picks up changes others made to the file.
void sync() { store().sync(); }

} // namespace Preferences

namespace StartupFolders {
StartupFolder current()
{
    // The comparison is exact: "home" gives home, while "Home" or an absent key, read as "last",
    // gives last.
    return Preferences::startupFolder() == u"home" ? StartupFolder::home : StartupFolder::last;
}
QString rawValue(StartupFolder folder) { return folder == StartupFolder::home ? u"home"_qs : u"last"_qs; }
} // namespace StartupFolders
