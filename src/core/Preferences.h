// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

/// The one place that reads and writes the user's preferences (~/.config/Tandro/Tandro.conf).
/// Every key has one typed accessor with its default here. Safe from any thread.
namespace Preferences {

QString appLanguage();                 // "appLanguage", "system" when absent
void setAppLanguage(const QString& raw);
std::optional<QStringList> appleLanguages(); // "AppleLanguages", absent by default
void setAppleLanguages(const std::optional<QStringList>& languages);

QString dateTimeStyle();               // "dateTimeStyle", "system" when absent
void setDateTimeStyle(const QString& raw);

QString startupFolder();               // "startupFolder", "last" when absent
void setStartupFolder(const QString& raw);

bool showHidden();                     // "showHidden", false
void setShowHidden(bool show);

std::optional<double> splitRatio();    // "splitRatio", absent means 0.5 to the caller
void setSplitRatio(double ratio);

bool panelsSwapped();                  // "panelsSwapped", false
void setPanelsSwapped(bool swapped);

// Panel-scoped keys; `key` is "panelA" or "panelB".
std::optional<QString> panelPath(const QString& key);         // key + ".path"
void setPanelPath(const QString& key, const QString& path);
QString panelGrouping(const QString& key);                    // key + ".grouping", "none"
void setPanelGrouping(const QString& key, const QString& raw);
std::optional<QStringList> panelHiddenColumns(const QString& key); // key + ".hiddenColumns"
void setPanelHiddenColumns(const QString& key, const QStringList& ids);
QByteArray panelColumnState(const QString& key);              // "Panel-" + key
void setPanelColumnState(const QString& key, const QByteArray& state);
void removePanelColumnState(const QString& key);

// The tabs of a side ("panelA" or "panelB"): each tab has a panel key of its own, the first
// the side's key, the others the side's key, "-" and a number ("panelA-2").
QStringList panelTabs(const QString& side);                   // side + ".tabs", [side]
void setPanelTabs(const QString& side, const QStringList& keys);
int panelCurrentTab(const QString& side);                     // side + ".currentTab", 0
void setPanelCurrentTab(const QString& side, int index);
/// Every panel-scoped key of `from` (folder, grouping, columns, ...) copied to `to`.
void copyPanelKeys(const QString& from, const QString& to);
/// Every panel-scoped key of `key` removed; a side's own tab keys stay.
void removePanelKeys(const QString& key);

QByteArray mainWindowGeometry();       // "MainWindow"
void setMainWindowGeometry(const QByteArray& geometry);

QStringList smbHistory();              // "smbHistory", empty
void setSmbHistory(const QStringList& history);
std::optional<QString> smbLastUser();  // "smbLastUser", the login name to the caller
void setSmbLastUser(const QString& user);
bool jobsRunAtOnce();                  // "jobsRunAtOnce", false: jobs on one device or server wait
void setJobsRunAtOnce(bool atOnce);
bool smbWithoutLogin();                // "smbWithoutLogin", true
void setSmbWithoutLogin(bool without);
std::optional<QVariantMap> remoteLastConnection(); // "remoteLastConnection"
void setRemoteLastConnection(const QVariantMap& connection);
/// "remoteServers": what is remembered of each FTPS server (its certificate, whether it is
/// checked), a dictionary by "host:port"; empty by default. Read and written through
/// CertificateTrust.
QVariantMap remoteServers();
void setRemoteServers(const QVariantMap& servers);
QVariantList remoteRecentConnections(); // "remoteRecentConnections", empty; the latest first, no passwords
void setRemoteRecentConnections(const QVariantList& connections);
// "hotlist": the folder hotlist, an array of entries (core/Hotlist.h reads and writes them)
QList<QVariantMap> hotlist();
void setHotlist(const QList<QVariantMap>& entries);

/// Writes pending changes to disk (tests read the file through another QSettings).
void sync();

} // namespace Preferences

/// The folder the panels open at launch.
enum class StartupFolder { last, home };
namespace StartupFolders {
/// "home" gives home; every other stored value counts as last.
StartupFolder current();
QString rawValue(StartupFolder folder);
} // namespace StartupFolders
