// SPDX-License-Identifier: GPL-3.0-or-later
#include "connect/SMBConnector.h"

#include "connect/SMBDialogs.h"
#include "core/Localization.h"
#include "core/Preferences.h"
#include "platform/BackgroundPool.h"
#include "platform/Prompt.h"
#include "platform/Volumes.h"
#include "smb/SMBMountService.h"
#include "smb/SMBShareListing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include <memory>
#include <vector>

namespace {

// Listing or mounting attempts before the flow gives up.
constexpr int maxAttempts = 9;

// Owns each connector from just before its start() until finish() takes it out. There is no lock,
// so the list must be used from one thread, the one that shows the dialogs.
std::vector<std::unique_ptr<SMBConnector>>& running()
{
    static std::vector<std::unique_ptr<SMBConnector>> list;
    return list;
}

} // namespace

SMBConnector::SMBConnector(QWidget* window, BusyCallback onBusy, Completion completion)
    : window(window), onBusy(std::move(onBusy)), completion(std::move(completion))
{
}

SMBConnector::~SMBConnector() = default;

// A connector whose address dialog is still open is not counted, as it joins the list only after
// the address is accepted.
int SMBConnector::runningCount()
{
    return int(running().size());
}

void SMBConnector::connect(QWidget* window, BusyCallback onBusy, Completion completion)
{
    // Held locally while the address dialog runs, so cancelling destroys the connector on return
    // and neither callback is called.
    std::unique_ptr<SMBConnector> connector(
        new SMBConnector(window, std::move(onBusy), std::move(completion)));
    if (!connector->askAddress())
        return;
    // The pointer is taken before the move, which leaves `connector` null. The push has to precede
    // start(): the flow can end inside that call, and finish() removes only a connector it finds
    // in the list.
    SMBConnector* started = connector.get();
    running().push_back(std::move(connector));
    started->start();
}

void SMBConnector::connect(QWidget* window, BusyCallback onBusy, Completion completion,
                           const QString& address)
{
    std::unique_ptr<SMBConnector> connector(
        new SMBConnector(window, std::move(onBusy), std::move(completion)));
    // The user and password are percent-decoded for the login fields, so "p%40ss" in the address
    // becomes "p@ss" in the dialog.
    const QUrl url(address, QUrl::TolerantMode);
    connector->typed = Typed{SMBAddress::withoutPassword(address), url.userName(QUrl::FullyDecoded),
                             url.password(QUrl::FullyDecoded)};
    if (!connector->askAddress())
        return;
    SMBConnector* started = connector.get();
    running().push_back(std::move(connector));
    started->start();
}

// No dialog sets the preset login here, so firstLogin() turns to the key ring straight away. An
// address that does not parse ends in an alert, before the connector joins the list.
void SMBConnector::open(QWidget* window, const QString& address, BusyCallback onBusy, Completion completion)
{
    std::unique_ptr<SMBConnector> connector(
        new SMBConnector(window, std::move(onBusy), std::move(completion)));
    if (const std::optional<QString> error = connector->address.parse(address)) {
        connector->showAlert(L(u"Neplatná adresa"), *error);
        return;
    }
    SMBConnector* started = connector.get();
    running().push_back(std::move(connector));
    started->start();
}

void SMBConnector::start()
{
    // With a share in the address the mount URL is used as parsed; without one, sharesListed() has
    // to add the share before mounting.
    if (!address.share.isEmpty())
        firstAttempt();
    else
        startListing();
}

// Repeats the dialog until the address parses or the user cancels. On true, `address` and the
// preset login are ready for start(); on false, the caller drops the connector.
bool SMBConnector::askAddress()
{
    const QStringList stored = Preferences::smbHistory();
    // Entries stored by older versions may hold a password: they go at once.
    const QStringList history = SMBAddress::historyWithoutPasswords(stored);
    // Written before the dialog opens, so the cleaned list stays even when the user cancels.
    if (history != stored)
        Preferences::setSmbHistory(history);
    const bool withoutLogin = Preferences::smbWithoutLogin();
    const QString user = Preferences::smbLastUser().value_or(SMBDialogText::loginName());
    for (;;) {
        SMBAddressDialog dialog(window, history, withoutLogin, user);
        // This is the member; the local `typed` further down hides it only from its own
        // declaration on.
        if (typed) {
            // Once: a dialog shown again after an invalid address starts afresh.
            dialog.addressBox()->setEditText(typed->address);
            // Only a password switches the dialog to signing in. A user name alone is not copied,
            // and the field keeps the last used name.
            if (!typed->password.isEmpty()) {
                // The click emits toggled(), which enables the login fields through
                // anonymousToggled().
                if (dialog.withoutLoginBox()->isChecked())
                    dialog.withoutLoginBox()->click();
                dialog.userField()->setText(typed->user);
                dialog.passwordField()->setText(typed->password);
            }
            typed.reset();
        }
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const QString typed = dialog.address();
        // parse() fills `address` and returns a text only on failure. Preferences are therefore
        // written below only for an address that was accepted.
        if (const std::optional<QString> error = address.parse(typed)) {
            Prompt::instance().ask(
                window, Prompt::Message::notice(Prompt::Style::warning, L(u"Neplatná adresa"), *error));
            continue;
        }
        Preferences::setSmbWithoutLogin(dialog.withoutLogin());
        if (dialog.withoutLogin()) {
            presetUser.reset();
            presetPassword.reset();
        } else {
            const QString typedUser = dialog.user();
            // An empty name counts as none, so firstLogin() goes on to the key ring as if no login
            // had been typed.
            presetUser = typedUser.isEmpty() ? std::nullopt : std::optional<QString>(typedUser);
            presetPassword = dialog.password();
            lastUser = presetUser;
            rememberPassword = dialog.remember();
            if (presetUser)
                Preferences::setSmbLastUser(*presetUser);
        }
        Preferences::setSmbHistory(SMBAddress::historyAfterAccepting(history, typed));
        return true;
    }
}

SMBConnector::Login SMBConnector::firstLogin(const std::optional<QString>& otherwise)
{
    if (presetUser)
        return Login{presetUser, presetPassword};
    if (const auto stored =
            SMBKeychain::load(address.host, address.userFromURL, SMBKeychain::Protocol::smb)) {
        // Kept so that a credentials dialog after a refusal offers the name just tried.
        lastUser = stored->user;
        return Login{stored->user, stored->password};
    }
    return Login{otherwise, std::nullopt};
}

void SMBConnector::startListing()
{
    // The address's user is handed over here because the listing target is built from user, host
    // and port, not from the mount address.
    const Login login = firstLogin(address.userFromURL);
    listShares(login.user, login.password);
}

void SMBConnector::listShares(const std::optional<QString>& user, const std::optional<QString>& password)
{
    // Listing and mounting share this counter. sharesListed() resets it before mounting, so each
    // phase gets its own nine attempts.
    ++attempts;
    onBusy(L(u"Načítám sdílené složky na serveru „%@“…", address.host));
    // The password is not among these arguments; runSmbutil() receives it separately.
    const QStringList arguments{u"view"_qs, u"-N"_qs,
                                SMBShareListing::target(user, address.host, address.port)};
    // A server that stops answering holds a thread of our own pool, never Qt's.
    BackgroundPool::run(
        this, [arguments, password] { return SMBShareListing::runSmbutil(arguments, password); },
        [this, user, password](const SMBShareListing::Result& result) {
            // The login is captured by value: the parameters are references into the caller's
            // locals, which are gone by the time the result arrives.
            sharesListed(result.status, result.output, user, password);
        });
}

void SMBConnector::sharesListed(int status, const QString& output, const std::optional<QString>& user,
                                const std::optional<QString>& password)
{
    // Balances the text set in listShares(), before any dialog opens.
    onBusy(std::nullopt);
    if (status == 0) {
        const QStringList shares = SMBShareListing::parseShares(output);
        if (shares.isEmpty()) {
            showAlert(L(u"Žádné sdílené složky"),
                      L(u"Server „%@“ nenabízí žádné sdílené složky, ke kterým máte přístup.", address.host));
            finish();
            return;
        }
        const std::optional<QString> chosen = chooseShare(shares);
        if (!chosen) {
            finish();
            return;
        }
        // The order matters: the mount URL is rebuilt from the chosen share, and mount() reads
        // only that URL. The login that could list the shares is tried for the mount as well.
        address.share = *chosen;
        shareListed = true;
        address.makeMountURL();
        attempts = 0;
        mount(user, password);
        return;
    }
    // Our words for what the helper said, its own text behind them.
    const std::optional<NetworkFailure> failure = SMBShareListing::failureOf(output);
    // A recognised failure shows our text with the helper's output as details. Otherwise the
    // output itself is the message and the details stay empty.
    const QString reason = failure ? NetworkFailures::text(*failure) : output.trimmed();
    const QString detail = failure ? output.trimmed() : QString();
    // Another name or password would not reach the server, so the flow ends here. Other failures
    // lead to the credentials dialog.
    if (SMBShareListing::isConnectionProblem(output)) {
        showAlert(L(u"Server „%@“ není dostupný", address.host), reason, detail);
        finish();
        return;
    }
    // The counter went up before the attempt, so the ninth failure ends the flow after at most
    // eight retries.
    if (attempts >= maxAttempts) {
        showAlert(L(u"Seznam sdílených složek se nepodařilo načíst"), reason, detail);
        finish();
        return;
    }
    // The dialog speaks of a wrong name or password only when both were sent; a name alone gets
    // the "sign-in required" title.
    retryWithCredentials(user.has_value() && password.has_value(), &SMBConnector::listShares);
}

std::optional<QString> SMBConnector::chooseShare(const QStringList& shares)
{
    SMBShareDialog dialog(window, address.host, shares);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosenShare();
}

void SMBConnector::firstAttempt()
{
    // The address's user part stays inside the mount address.
    const Login login = firstLogin(std::nullopt);
    mount(login.user, login.password);
}

void SMBConnector::mount(const std::optional<QString>& user, const std::optional<QString>& password)
{
    ++attempts;
    onBusy(L(u"Připojuji „%@“ ze serveru „%@“…", address.share, address.host));
    // Reported through finished() like any other failure, which also clears the busy text set
    // above.
    if (!address.mountURL) {
        finished(EINVAL, {}, user, password);
        return;
    }
    SMBMountService::mount(*address.mountURL, user, password, this,
                           [this, user, password](int status, const QStringList& points) {
                               finished(status, points, user, password);
                           });
}

void SMBConnector::finished(int status, const QStringList& mountPoints, const std::optional<QString>& user,
                            const std::optional<QString>& password)
{
    onBusy(std::nullopt);
    // An unreachable server ends the flow without asking for credentials, as in sharesListed().
    if (SMBStatus::isNotReachable(status)) {
        showMountFailure(L(u"Server „%@“ není dostupný", address.host), status);
        finish();
        return;
    }
    switch (status) {
    case SMBStatus::noSuchShare:
        showAlert(L(u"Sdílená složka nenalezena"),
                  L(u"Na serveru „%@“ neexistuje sdílená složka „%@“.", address.host, address.share));
        finish();
        return;
    // Counts as success: the mount that is already there is looked up and its folder opened.
    case SMBStatus::alreadyMounted:
        done(SMBMountService::existingMountPoint(address.host, address.share, address.port,
                                                 address.userFromURL));
        return;
    // The user's own cancelling ends the flow without an alert.
    case SMBStatus::cancelled:
        finish();
        return;
    case SMBStatus::mounted:
        // Saved only after the mount has succeeded, so a refused password is not stored.
        if (user && !user->isEmpty() && password && rememberPassword)
            SMBKeychain::save(address.host, *user, *password, SMBKeychain::Protocol::smb);
        // A successful mount may report no mount point; it is then looked up by host, share, port
        // and user.
        done(mountPoints.isEmpty() ? SMBMountService::existingMountPoint(address.host, address.share,
                                                                         address.port, address.userFromURL)
                                   : mountPoints.first());
        return;
    default:
        break;
    }
    if (attempts >= maxAttempts) {
        showMountFailure(L(u"Připojení se nezdařilo"), status);
        finish();
        return;
    }
    // Here a user name alone is enough for the "wrong name or password" title, unlike after a
    // listing.
    retryWithCredentials(user.has_value(), &SMBConnector::mount);
}

// The member pointer lets listing and mounting share this step. The attempt reports back to
// sharesListed() or finished(), which may come here again until the limit is reached.
void SMBConnector::retryWithCredentials(bool failed, Attempt attempt)
{
    const std::optional<Credentials> entered = askCredentials(failed);
    if (!entered) {
        finish();
        return;
    }
    // Both are kept for the next dialog, and rememberPassword also decides whether finished()
    // saves the password.
    lastUser = entered->user;
    rememberPassword = entered->remember;
    (this->*attempt)(entered->user, entered->password);
}

std::optional<SMBConnector::Credentials> SMBConnector::askCredentials(bool failed)
{
    // The name tried last comes first, then the one in the address, then the login name.
    const QString user = lastUser ? *lastUser : address.userFromURL.value_or(SMBDialogText::loginName());
    SMBCredentialsDialog dialog(window, address.host, failed, user, rememberPassword);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const SMBCredentialsDialog::Answer answer = dialog.answer();
    return Credentials{answer.user, answer.password, answer.remember};
}

void SMBConnector::done(const QString& mountPoint)
{
    // The server's own spelling: the mount keeps the name in lower case.
    if (shareListed)
        Volumes::nameShare(mountPoint, address.share);
    // With mount point "/mnt/foto" and subpath "2024", "leto" this gives "/mnt/foto/2024/leto". If
    // that is missing, "/mnt/foto" opens, not the nearest existing parent.
    QString folder = mountPoint;
    for (const QString& component : address.subpath)
        folder += u'/' + component;
    // A folder named in the address that is not there: the share's root instead.
    if (!QFileInfo::exists(folder))
        folder = mountPoint;
    // Runs before finish(), so the connector still counts as running while the folder is opened.
    completion(QDir::cleanPath(folder));
    finish();
}

// Each way the started flow ends leads here. A second call finds no entry and does nothing.
void SMBConnector::finish()
{
    auto& list = running();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == this) {
            // Still on this object's stack: let the event loop delete it.
            it->release()->deleteLater();
            // The entry is null after release(), so erasing it deletes nothing.
            list.erase(it);
            return;
        }
    }
}

void SMBConnector::showAlert(const QString& message, const QString& informative, const QString& details)
{
    Prompt::Message alert = Prompt::Message::notice(Prompt::Style::warning, message, informative);
    alert.details = details;
    Prompt::instance().ask(window, alert);
}

void SMBConnector::showMountFailure(const QString& message, int status)
{
    // A status with a known failure shows our text and keeps the system's description as details;
    // otherwise the description is the message itself.
    if (const std::optional<NetworkFailure> failure = SMBMountService::failureOf(status))
        showAlert(message, NetworkFailures::text(*failure), SMBMountService::describe(status));
    else
        showAlert(message, SMBMountService::describe(status));
}
