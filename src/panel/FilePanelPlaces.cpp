// SPDX-License-Identifier: GPL-3.0-or-later
// Places the user names instead of walking to them: a path or address typed into the path
// bar, and the folder hotlist. The file system is asked on pool threads only, so a typed
// path on a mount that stopped answering leaves the window as it was.
#include "panel/FilePanelView.h"

#include "connect/RemoteConnectDialog.h"
#include "connect/SMBConnector.h"
#include "core/Error.h"
#include "core/Localization.h"
#include "panel/HotlistDialog.h"
#include "panel/PanelMenus.h"
#include "panel/PanelTableView.h"
#include "platform/BackgroundPool.h"
#include "platform/FileIdentity.h"
#include "platform/NativePath.h"
#include "platform/Prompt.h"
#include "remote/RemoteAddress.h"
#include "remote/RemoteFolder.h"
#include "widgets/PathBar.h"
#include "widgets/PathEditor.h"

#include <QDir>
#include <QMenu>
#include <QPointer>

#include <cerrno>
#include <sys/stat.h>

namespace {

bool sameLogin(const RemoteConfig& a, const RemoteConfig& b)
{
    return a.proto == b.proto && a.host.compare(b.host, Qt::CaseInsensitive) == 0 && a.port == b.port &&
           a.anonymous == b.anonymous && (a.anonymous || a.user == b.user);
}

/// `typed` taken from the server folder `folder` ("" the login folder), never above it.
QString serverFolder(const QString& folder, const QString& typed)
{
    QString path = QDir::cleanPath(u'/' + folder + u'/' + typed);
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    return path;
}

/// What the file system says about a typed path.
struct Found
{
    int error = 0; ///< errno of stat; 0 when it is there
    bool folder = false;
};

} // namespace

// ---- The path typed --------------------------------------------------------------------------------

void FilePanelView::editPath()
{
    if (!mayRun(Command::editPath))
        return;
    // Again while typing: what was typed stays, all of it selected.
    if (pathBar()->isEditing()) {
        pathBar()->editor()->selectAll();
        pathBar()->editor()->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    // Relative paths go from the local folder shown, in the computer view from the root it
    // stands above; on a server they name its folders (openTypedPath).
    const Capabilities can = here->capabilities();
    const QByteArray base = !can.localFiles ? QByteArray() : currentPath().isEmpty() ? "/" : currentPath();
    pathBar()->beginEditing(can.hasAddress ? here->displayPath() : QString(), base, showHidden());
}

void FilePanelView::openTypedPath(const QString& typed)
{
    if (busyCount() > 0)
        return;
    const QString text = typed.trimmed();
    auto done = [this] {
        pathBar()->endEditing();
        tableView()->setFocus(Qt::OtherFocusReason);
    };
    if (text.isEmpty())
        return done();

    const QUrl address(text, QUrl::TolerantMode);
    const bool fileURL = address.isLocalFile() && text.contains(u"://");
    if (text.contains(u"://") && !fileURL) {
        const QString scheme = address.scheme().toLower();
        if (scheme == u"smb" || scheme == u"cifs") {
            // The connector reads the address itself, as typed into its own dialog.
            done();
            SMBConnector::connect(window(), shareBusy(), shareOpened(), text);
            return;
        }
        const std::optional<RemoteConfig> config = RemoteAddress::config(address);
        if (!config) {
            Prompt::instance().alert(
                window(),
                Prompt::Message::notice(
                    Prompt::Style::warning, L(u"Adresu „%@“ nelze otevřít.", address.toDisplayString()),
                    L(u"Panel otevře místní cestu nebo adresu ftp://, ftps://, sftp:// či smb:// "
                      u"s názvem serveru.")));
            return;
        }
        done();
        // The server this panel is on: only its folder changes.
        if (const RemoteFolder* server = here.as<RemoteFolder>();
            server && sameLogin(server->session()->config, *config)) {
            loadRemote(config->initialPath, QSet<QString>());
            return;
        }
        // The dialog, filled in, stays open until the connection worked.
        connectThroughDialog(*config);
        return;
    }

    if (const RemoteFolder* server = here.as<RemoteFolder>();
        server && !fileURL && !text.startsWith(u'/') && !text.startsWith(u'~')) {
        done();
        loadRemote(serverFolder(server->path(), text), QSet<QString>());
        return;
    }

    // A file:// address (pasted from another program) is a local path, its bytes encoded.
    const QByteArray path =
        fileURL ? NativePath::clean(NativePath::fromUrl(address)) : pathBar()->editor()->localPath(text);
    // A path asked about that has not answered (a dead mount) is not asked again: its answer
    // still comes to the text typed.
    static QSet<QByteArray> asking;
    if (asking.contains(path))
        return;
    asking.insert(path);
    BackgroundPool::run(
        nullptr,
        [path] {
            struct stat st;
            if (::stat(path.constData(), &st) != 0)
                return Found{errno, false};
            return Found{0, S_ISDIR(st.st_mode)};
        },
        [self = QPointer<FilePanelView>(this), typed, text, path](const Found& found) {
            asking.remove(path);
            // Gone, given up, or something else typed, while the file system was asked.
            if (!self || !self->pathBar()->isEditing() || self->pathBar()->editor()->text() != typed ||
                self->busyCount() > 0)
                return;
            if (found.error == ENOENT || found.error == ENOTDIR) {
                Prompt::instance().alert(self->window(),
                                         Prompt::Message::notice(Prompt::Style::warning,
                                                                 L(u"Cesta „%@“ neexistuje.", text),
                                                                 L(u"Panel zůstává, kde byl.")));
                return;
            }
            if (found.error != 0) {
                Prompt::instance().alert(
                    self->window(),
                    Prompt::Message::notice(Prompt::Style::warning,
                                            Error::fromErrno(found.error, NativePath::display(path)).message,
                                            QString()));
                return;
            }
            self->pathBar()->endEditing();
            self->tableView()->setFocus(Qt::OtherFocusReason);
            if (found.folder)
                self->load(NativePath::toUrl(path), QSet<QString>());
            else
                self->load(NativePath::toUrl(FileIdentity::folderOf(path)),
                           QSet<QString>{NativePath::display(NativePath::fileName(path))});
        });
}

// ---- The hotlist ---------------------------------------------------------------------------------

std::optional<HotlistEntry> FilePanelView::hotlistEntry() const
{
    return here->hotlistEntry();
}

void FilePanelView::addToHotlist()
{
    if (!mayRun(Command::addToHotlist))
        return;
    const std::optional<HotlistEntry> entry = hotlistEntry();
    if (!entry || !Hotlist::add(*entry))
        Prompt::instance().beep();
}

void FilePanelView::manageHotlist()
{
    if (!mayRun(Command::manageHotlist))
        return;
    HotlistDialog dialog(window());
    if (dialog.exec() == QDialog::Accepted && dialog.chosen())
        openHotlistEntry(*dialog.chosen());
}

void FilePanelView::fillHotlistMenu(QMenu* menu)
{
    PanelMenus::fillHotlist(menu, this);
}

void FilePanelView::openHotlistEntry(const HotlistEntry& entry)
{
    if (busyCount() > 0)
        return;
    QPointer<FilePanelView> self(this);
    tableView()->setFocus(Qt::OtherFocusReason);
    if (!entry.isServer()) {
        load(NativePath::toUrl(entry.folder), QSet<QString>());
        return;
    }
    const QString scheme = entry.address.scheme().toLower();
    if (scheme == u"smb") {
        SMBConnector::open(window(), entry.address.toString(QUrl::RemovePassword), shareBusy(), shareOpened());
        return;
    }
    std::optional<RemoteConfig> config = RemoteAddress::config(entry.address);
    if (!config) {
        Prompt::instance().alert(window(),
                                 Prompt::Message::notice(Prompt::Style::warning,
                                                         L(u"Adresu „%@“ nelze otevřít.", entry.placeText()),
                                                         QString()));
        return;
    }
    config->keyPath = config->proto == RemoteProtocol::sftp ? entry.keyPath : QString();
    config->anonymous = config->anonymous || entry.anonymous;
    config->ignoreCertificate = config->proto == RemoteProtocol::ftps && entry.ignoreCertificate;
    config->activeMode = config->proto != RemoteProtocol::sftp && entry.activeMode;

    // A server a panel is connected to: its login, no question.
    const RemoteFolder* server = here.as<RemoteFolder>();
    if (server && sameLogin(server->session()->config, *config)) {
        loadRemote(config->initialPath, QSet<QString>());
        return;
    }
    FilePanelView* other = delegate() ? delegate()->otherPanel(this) : nullptr;
    const RemoteFolder* otherServer = other ? other->location().as<RemoteFolder>() : nullptr;
    std::optional<RemoteConfig> login;
    if (otherServer && sameLogin(otherServer->session()->config, *config)) {
        login = otherServer->session()->config;
        login->initialPath = config->initialPath;
    } else if (config->anonymous || !config->keyPath.isEmpty() ||
               RemoteConnectDialog::fillStoredPassword(*config)) {
        login = config;
    } else {
        // The dialog, filled in, stays open until the connection worked.
        connectThroughDialog(*config);
        return;
    }
    auto open = [self, login = *login] {
        if (self)
            self->loadRemote(login.initialPath, QSet<QString>(), std::make_shared<RemoteSession>(login));
    };
    if (login->proto == RemoteProtocol::sftp)
        confirmHostKey(*login, open);
    else if (login->proto == RemoteProtocol::ftps && login->certificatePin.isEmpty())
        confirmCertificate(*login, [self](const RemoteConfig& checked) {
            if (self)
                self->loadRemote(checked.initialPath, QSet<QString>(),
                                 std::make_shared<RemoteSession>(checked));
        });
    else
        open();
}
