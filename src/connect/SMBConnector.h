// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SMBKeychain.h"
#include "smb/SMBAddress.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class SMBCredentialsDialog;

/// One attempt to open an SMB share in a panel: the address dialog, the share list when
/// the address names no share, mounting through the desktop's mount service with
/// credentials asked when the server refuses, and the mounted folder handed to the panel.
/// A connector keeps itself alive (in `running`) until the attempt has ended.
class SMBConnector final : public QObject
{
    Q_OBJECT

public:
    /// Shows (a text) or clears (nothing) the panel's busy state; every text is balanced.
    using BusyCallback = std::function<void(const std::optional<QString>&)>;
    /// Opens the mounted folder in the panel.
    using Completion = std::function<void(const QString& folder)>;

    /// Runs the address dialog at once and, when an address is accepted, the rest of the flow.
    static void connect(QWidget* window, BusyCallback onBusy, Completion completion);
    /// The same with the address dialog filled from `address` (an smb:// address typed into
    /// the path bar): the address without its password, and a user and password it holds in
    /// the dialog's login fields, where the password is never shown.
    static void connect(QWidget* window, BusyCallback onBusy, Completion completion, const QString& address);
    /// Opens an address kept earlier without asking for it: the key ring's password when one
    /// is stored for the server, else the server's own question, as in the rest of the flow.
    static void open(QWidget* window, const QString& address, BusyCallback onBusy, Completion completion);

    /// The connections in progress.
    static int runningCount();

    ~SMBConnector() override;

private:
    struct Credentials
    {
        QString user;
        QString password;
        bool remember = false;
    };

    struct Login
    {
        std::optional<QString> user;
        std::optional<QString> password;
    };

    SMBConnector(QWidget* window, BusyCallback onBusy, Completion completion);

    /// The first attempt's user and password: typed in the address dialog, else stored in the
    /// key ring, else `otherwise` without a password.
    Login firstLogin(const std::optional<QString>& otherwise);

    bool askAddress();
    /// Goes on once the address is known: mounting, or listing the shares first.
    void start();
    void startListing();
    void listShares(const std::optional<QString>& user, const std::optional<QString>& password);
    void sharesListed(int status, const QString& output, const std::optional<QString>& user,
                      const std::optional<QString>& password);
    std::optional<QString> chooseShare(const QStringList& shares);
    void firstAttempt();
    void mount(const std::optional<QString>& user, const std::optional<QString>& password);
    void finished(int status, const QStringList& mountPoints, const std::optional<QString>& user,
                  const std::optional<QString>& password);
    std::optional<Credentials> askCredentials(bool failed);
    using Attempt = void (SMBConnector::*)(const std::optional<QString>&, const std::optional<QString>&);
    /// Asks for a name and password and makes `attempt` with them; cancelling ends the flow.
    void retryWithCredentials(bool failed, Attempt attempt);
    void done(const QString& mountPoint);
    void finish();
    void showAlert(const QString& message, const QString& informative, const QString& details = QString());
    /// A failed mount's alert: our words for its status, the system's behind them.
    void showMountFailure(const QString& message, int status);

    QPointer<QWidget> window;
    BusyCallback onBusy;
    Completion completion;
    SMBAddress address; ///< host, share, subpath, port, userFromURL, mountURL
    std::optional<QString> lastUser;
    int attempts = 0;
    bool shareListed = false; ///< the share was chosen from the server's list
    bool rememberPassword = false;
    std::optional<QString> presetUser;
    std::optional<QString> presetPassword;
    /// What fills the address dialog the first time it shows.
    struct Typed
    {
        QString address; ///< without a password
        QString user;
        QString password;
    };
    std::optional<Typed> typed;
};
