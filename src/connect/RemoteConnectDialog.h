// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SMBKeychain.h"
#include "remote/RemoteConfig.h"
#include "connect/SMBDialogs.h"

#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;

/// A row of buttons of which exactly one is selected, as a protocol or mode selector.
class SegmentedControl final : public QWidget
{
    Q_OBJECT
public:
    SegmentedControl(const QStringList& labels, QWidget* parent = nullptr);

    int selectedSegment() const;
    /// Selects without telling anyone (no `segmentClicked`).
    void setSelectedSegment(int index);
    int segmentCount() const;
    QPushButton* segment(int index) const;

Q_SIGNALS:
    /// The user picked a segment.
    void segmentClicked(int index);

private:
    QButtonGroup* group;
};

/// Asks for the details of an FTP, FTPS or SFTP connection. Pre-filled from the last
/// confirmed connection (stored without its password), kept consistent with the chosen
/// protocol, validated; an empty password is taken from the key ring, and a typed one is
/// stored there on request. Given a connector, it stays open while the connection is tried
/// and, when that fails, shows why, so a mistyped password can be put right.
///
/// The server field offers the recent servers and the hosts of ~/.ssh/config. Choosing a
/// host fills port, user and key with what ssh's configuration gives for it (`ssh -G`);
/// the connection then names the host to ssh, which applies the rest of its configuration.
class RemoteConnectDialog final : public SMBAlertDialog
{
    Q_OBJECT
public:
    explicit RemoteConnectDialog(QWidget* parent = nullptr);

    /// Tries `config` and calls `done` once, later: with nothing once connected, else with
    /// what went wrong. A reply after the dialog was cancelled is ignored.
    using Connector =
        std::function<void(const RemoteConfig& config, std::function<void(const std::optional<Error>&)> done)>;

    /// Shows the dialog until the details pass validation (the configuration) or the user
    /// cancels (nothing). With `connector`, only a configuration that connected ends it; a
    /// password to remember is stored once it did.
    std::optional<RemoteConfig> run(Connector connector = {});
    /// Fills the form from `config` (an address typed or kept) instead of the last connection;
    /// its password, when it has one, goes into the password field, which never shows it.
    void preset(const RemoteConfig& config);

    /// Takes a missing password from the key ring; false when one is missing and none is stored.
    static bool fillStoredPassword(RemoteConfig& config);
    /// The key ring's protocol attribute of each protocol.
    static SMBKeychain::Protocol keychainProtocol(RemoteProtocol protocol);

    SegmentedControl* protocolControl() const { return protocolSelector; }
    QLineEdit* hostField() const { return host; }
    QLineEdit* portField() const { return port; }
    QLineEdit* userField() const { return user; }
    QLineEdit* passwordField() const { return password; }
    QCheckBox* anonymousCheckbox() const { return anonymous; }
    QLineEdit* keyField() const { return key; }
    QPushButton* keyButton() const { return chooseKeyButton; }
    QLineEdit* pathField() const { return path; }
    SegmentedControl* modeControl() const { return modeSelector; }
    QCheckBox* certificateCheckbox() const { return certificate; }
    QCheckBox* rememberCheckbox() const { return remember; }
    /// The server field's list: recent servers first, then the hosts of ~/.ssh/config.
    QCompleter* serverCompleter() const { return servers; }
    /// Shows the whole list under the server field (its button, or Down in the field).
    void offerServers();
    /// Where the list's entries come from; tests point it at their own files.
    void setSshHosts(const QStringList& hosts);
    /// The form below the texts: the grid of labels and controls.
    QWidget* form() const { return formView; }
    /// "Připojuji k …" while a connection is tried, then why it failed; hidden before.
    QLabel* statusLabel() const { return status; }
    /// What the tool said about the failure, when it said something.
    QLabel* detailLabel() const { return detail; }
    bool isConnecting() const { return connecting; }

    RemoteProtocol selectedProtocol() const;

protected:
    void done(int result) override;

private:
    QWidget* buildForm();
    void loadLast();
    void applyStored(const QVariantMap& stored);
    void fill(const RemoteConfig& config);
    static void saveLast(const RemoteConfig& config);
    void fillServerList();
    void chooseServer(const QModelIndex& index);
    /// Fills port, user and key from what ssh's configuration gives for `alias`.
    void fillFromSshConfig(const QString& alias);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void protocolChanged();
    /// Ticks "Don't verify the server certificate" as it was last chosen for the server in
    /// the form.
    void showServerCertificateChoice();
    void updateEnabled();
    void chooseKey();
    RemoteConfig readForm() const;
    std::optional<QString> validationMessage(const RemoteConfig& config) const;
    /// The password from the key ring, and the last connection stored, before a connection.
    void prepare(RemoteConfig& config);
    void storePassword(const RemoteConfig& config) const;
    void setConnecting(bool on);
    void showFailure(const Error& error);

    SegmentedControl* protocolSelector;
    QLineEdit* host;
    QLineEdit* port;
    QLineEdit* user;
    QLineEdit* password;
    QCheckBox* anonymous;
    QLineEdit* key;
    QPushButton* chooseKeyButton;
    QLineEdit* path;
    SegmentedControl* modeSelector;
    QCheckBox* certificate;
    QCheckBox* remember;
    QWidget* formView = nullptr;
    QLabel* status = nullptr;
    QLabel* detail = nullptr;
    QCompleter* servers = nullptr;
    QStandardItemModel* serverList = nullptr;
    QStringList sshHosts;
    RemoteProtocol lastProtocol = RemoteProtocol::ftp;
    std::optional<RemoteConfig> presetConfig;
    Connector connector;
    std::optional<RemoteConfig> connected;
    bool connecting = false;
    int attempt = 0; ///< counts attempts and cancels, so a late reply is known for one
};
