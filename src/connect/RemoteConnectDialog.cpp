// SPDX-License-Identifier: GPL-3.0-or-later
#include "connect/RemoteConnectDialog.h"

#include "core/Localization.h"
#include "core/Preferences.h"
#include "platform/BackgroundPool.h"
#include "platform/Prompt.h"
#include "remote/CertificateTrust.h"
#include "remote/RemoteSession.h"
#include "remote/SshConfig.h"

#include <QAbstractItemView>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// Collects the details of a file server connection in a form and, given a connector, tries them
// before the dialog closes. run() fills the form from a preset or the last stored connection and
// executes the dialog; done() intercepts acceptance, reads the form into a RemoteConfig, prepares
// it and hands it to the connector. The reply either closes the dialog with the configuration or
// shows the failure in the form, which stays open. The attempt counter ties a reply to its
// attempt, and lastProtocol lets a protocol change tell a default port from a typed one. The code
// that fills the form must keep lastProtocol in step with the selector.
constexpr int hostWidth = 270;
constexpr int portWidth = 70;
constexpr int formWidth = 380;
constexpr int formMinimumHeight = 330;
constexpr int spacing = 8;
constexpr int keyRowSpacing = 6;
constexpr int recentLimit = 10;

// The server list's roles: the text the field takes, and where the entry comes from.
constexpr int hostRole = Qt::UserRole + 1;
// An entry carries either this role or the ssh one, and chooseServer() tells the two kinds apart
// by which is set.
constexpr int storedRole = Qt::UserRole + 2;  ///< a recent server's stored details
constexpr int sshHostRole = Qt::UserRole + 3; ///< a Host of ~/.ssh/config

/// Spaces and "/" removed from both ends: the folder is always relative to the login folder.
QString relativeFolder(const QString& text)
{
    // Two indexes close in from the ends, so spaces and slashes inside stay: " /pub/my files/ "
    // gives "pub/my files". For "/" they meet and the result is empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    auto trimmed = [](QChar c) { return c == u' ' || c == u'/'; };
    while (start < end && trimmed(text.at(start)))
        ++start;
    while (end > start && trimmed(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

/// A pasted address gives its host: "ftp://h/pub" is "h". A user part or ":port" typed into
/// the field stays part of the host.
QString hostOnly(const QString& text)
{
    QString host = SMBDialogText::trimmedName(text);
    if (const qsizetype scheme = host.indexOf(u"://"); scheme >= 0)
        host = host.mid(scheme + 3);
    if (const qsizetype slash = host.indexOf(u'/'); slash >= 0)
        host = host.left(slash);
    return host;
}

std::optional<qint64> decimal(const QString& text)
{
    // The conversion fails for empty text, for anything that is not a whole number and for values
    // beyond 64 bits; callers get nullopt and choose their own fallback.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

// ---- SegmentedControl ------------------------------------------------------------------------------

SegmentedControl::SegmentedControl(const QStringList& labels, QWidget* parent)
    : QWidget(parent), group(new QButtonGroup(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group->setExclusive(true);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(labels.at(i), this);
        button->setCheckable(true);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then
        // press a segment instead of the dialog's own button.
        button->setAutoDefault(false);
        // The position serves as the button's id, so ids and segment indexes are the same numbers
        // in all the methods below.
        group->addButton(button, i);
        row->addWidget(button);
    }
    row->addStretch(1);
    // idClicked follows a click and not setChecked(), which is why setSelectedSegment() stays
    // silent.
    connect(group, &QButtonGroup::idClicked, this, &SegmentedControl::segmentClicked);
}

int SegmentedControl::selectedSegment() const
{
    // Gives -1 while no segment is checked, as right after construction.
    return group->checkedId();
}

void SegmentedControl::setSelectedSegment(int index)
{
    // An index without a button leaves the selection as it is. The exclusive group unchecks the
    // previous segment by itself.
    if (QAbstractButton* button = group->button(index))
        button->setChecked(true);
}

int SegmentedControl::segmentCount() const
{
    return static_cast<int>(group->buttons().size());
}

QPushButton* SegmentedControl::segment(int index) const
{
    return qobject_cast<QPushButton*>(group->button(index));
}

// ---- RemoteConnectDialog ---------------------------------------------------------------------------

RemoteConnectDialog::RemoteConnectDialog(QWidget* parent)
    : SMBAlertDialog(parent, L(u"Připojit k serveru FTP / SFTP"),
                     L(u"Vyplňte údaje pro připojení. Obsah serveru se otevře v tomto panelu."))
{
    // Segments are made in the order of RemoteProtocols::all(), and the rest of the dialog
    // converts between segment and protocol by position in that list.
    QStringList protocols;
    for (RemoteProtocol p : RemoteProtocols::all())
        protocols.append(RemoteProtocols::title(p));
    protocolSelector = new SegmentedControl(protocols, this);
    host = new QLineEdit(this);
    port = new QLineEdit(this);
    user = new QLineEdit(this);
    password = new QLineEdit(this);
    password->setEchoMode(QLineEdit::Password);
    anonymous = new QCheckBox(L(u"Anonymní přihlášení"), this);
    key = new QLineEdit(this);
    chooseKeyButton = new QPushButton(L(u"Vybrat…"), this);
    chooseKeyButton->setAutoDefault(false);
    path = new QLineEdit(this);
    modeSelector = new SegmentedControl({L(u"Pasivní"), L(u"Aktivní")}, this);
    certificate = new QCheckBox(L(u"Nekontrolovat certifikát serveru"), this);
    remember = new QCheckBox(L(u"Zapamatovat heslo v klíčence"), this);

    // buildForm() lays out and connects the fields created above, so it can't be called before
    // they all exist.
    formView = buildForm();
    accessory()->addWidget(formView);
    status = new QLabel(this);
    status->setObjectName(u"connectStatus"_qs);
    // Plain text keeps markup in a message from being rendered; the detail label below does the
    // same.
    status->setTextFormat(Qt::PlainText);
    status->setWordWrap(true);
    QFont bold = status->font();
    bold.setBold(true);
    status->setFont(bold);
    status->hide();
    detail = new QLabel(this);
    detail->setObjectName(u"connectDetail"_qs);
    detail->setTextFormat(Qt::PlainText);
    detail->setWordWrap(true);
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detail->setForegroundRole(QPalette::PlaceholderText);
    detail->hide();
    accessory()->addWidget(status);
    accessory()->addWidget(detail);

    serverList = new QStandardItemModel(this);
    servers = new QCompleter(serverList, this);
    // Matching and the inserted text use the host, while the popup shows the item's display text,
    // a whole address or an alias marked as coming from the ssh configuration.
    servers->setCompletionRole(hostRole);
    servers->setCaseSensitivity(Qt::CaseInsensitive);
    servers->setFilterMode(Qt::MatchContains);
    servers->setCompletionMode(QCompleter::PopupCompletion);
    host->setCompleter(servers);
    // The overload with an index is needed because chooseServer() reads the roles of the entry,
    // not just its text.
    connect(servers, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            &RemoteConnectDialog::chooseServer);
    QAction* offer =
        host->addAction(QIcon::fromTheme(QStringLiteral("go-down")), QLineEdit::TrailingPosition);
    offer->setToolTip(L(u"Nedávné servery a servery z ~/.ssh/config"));
    connect(offer, &QAction::triggered, this, &RemoteConnectDialog::offerServers);
    host->installEventFilter(this);
    // A Host of ~/.ssh/config typed by hand is filled in as one chosen from the list.
    connect(host, &QLineEdit::editingFinished, this, [this] {
        // The name must equal an alias exactly, case included. Nothing is filled in while the
        // popup is open, as the choice can still change there.
        const QString typed = hostOnly(host->text());
        if (selectedProtocol() == RemoteProtocol::sftp && sshHosts.contains(typed) &&
            !servers->popup()->isVisible())
            fillFromSshConfig(typed);
    });
    // Must be set before fillServerList(), which reads the member.
    sshHosts = SshConfig::userHosts();
    fillServerList();
    host->setFocus();
}

void RemoteConnectDialog::setSshHosts(const QStringList& hosts)
{
    sshHosts = hosts;
    // The whole list is rebuilt, so the recent servers are read from the preferences again as
    // well.
    fillServerList();
}

void RemoteConnectDialog::fillServerList()
{
    serverList->clear();
    for (const QVariant& entry : Preferences::remoteRecentConnections()) {
        const QVariantMap stored = entry.toMap();
        // This partial configuration serves to format the address shown in the list. The item
        // keeps the complete stored map, from which applyStored() later takes the key, the folder
        // and the switches too.
        RemoteConfig c;
        c.proto =
            RemoteProtocols::fromRaw(stored.value(u"proto"_qs).toString()).value_or(RemoteProtocol::ftp);
        c.host = stored.value(u"host"_qs).toString();
        c.port = stored.value(u"port"_qs).toLongLong();
        c.user = stored.value(u"user"_qs).toString();
        c.anonymous = stored.value(u"anonymous"_qs).toBool();
        // An entry without a host could neither be matched nor fill the field, so it is left out.
        if (c.host.isEmpty())
            continue;
        auto* item =
            new QStandardItem(RemoteSession(c, false).displayURL(stored.value(u"path"_qs).toString()));
        item->setData(c.host, hostRole);
        item->setData(stored, storedRole);
        // The model takes ownership of the item, and clear() at the top deletes it on the next
        // rebuild.
        serverList->appendRow(item);
    }
    for (const QString& alias : sshHosts) {
        auto* item = new QStandardItem(L(u"%@ (z ~/.ssh/config)", alias));
        item->setData(alias, hostRole);
        item->setData(alias, sshHostRole);
        serverList->appendRow(item);
    }
}

void RemoteConnectDialog::offerServers()
{
    host->setFocus();
    // An empty prefix matches every entry, so the full list opens whatever the field holds.
    servers->setCompletionPrefix(QString());
    servers->complete();
}

bool RemoteConnectDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Down in the field opens the whole list, as in a combo box.
    if (watched == host && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && !servers->popup()->isVisible()) {
        offerServers();
        // The key is consumed here. With the popup already open the condition fails, and Down can
        // move through the list instead.
        return true;
    }
    return SMBAlertDialog::eventFilter(watched, event);
}

void RemoteConnectDialog::chooseServer(const QModelIndex& index)
{
    // A recent server has no ssh role, so its alias reads as empty and it goes to applyStored()
    // below.
    if (const QString alias = index.data(sshHostRole).toString(); !alias.isEmpty()) {
        if (selectedProtocol() != RemoteProtocol::sftp) {
            protocolSelector->setSelectedSegment(int(RemoteProtocols::all().indexOf(RemoteProtocol::sftp)));
            // Selecting a segment in code emits nothing, so the port, the certificate tick and the
            // enabled fields have to be updated by this call.
            protocolChanged();
        }
        // The text must be set before the lookup starts, because its reply is dropped when the
        // field no longer names the alias.
        host->setText(alias);
        fillFromSshConfig(alias);
        return;
    }
    applyStored(index.data(storedRole).toMap());
}

void RemoteConnectDialog::fillFromSshConfig(const QString& alias)
{
    // ssh reads its files (and runs what a Match exec says): off the GUI thread.
    BackgroundPool::run(
        this, [alias] { return SshConfig::resolve(alias); },
        [this, alias](const std::optional<SshConfig::Effective>& effective) {
            // The user may have moved on meanwhile.
            if (!effective || hostOnly(host->text()) != alias)
                return;
            // Port, user and key are overwritten together. The host field keeps the alias; the
            // name it resolves to goes into the tooltip, which is emptied when both are equal.
            port->setText(QString::number(effective->port));
            user->setText(effective->user);
            // ssh's own list when none is configured: it tries those files by itself.
            key->setText(effective->defaultIdentities ? QString() : effective->identityFiles.value(0));
            host->setToolTip(effective->hostName == alias
                                 ? QString()
                                 : L(u"Podle ~/.ssh/config: %@", effective->hostName));
        });
}

// Loading and saving both go through this mapping, so a password is found under the attribute it
// was stored with. SFTP entries are filed as ssh.
SMBKeychain::Protocol RemoteConnectDialog::keychainProtocol(RemoteProtocol protocol)
{
    switch (protocol) {
    case RemoteProtocol::ftp:
        return SMBKeychain::Protocol::ftp;
    case RemoteProtocol::ftps:
        return SMBKeychain::Protocol::ftps;
    case RemoteProtocol::sftp:
        return SMBKeychain::Protocol::ssh;
    }
    // Reached just for a value outside the enumeration, since the switch handles all three
    // protocols.
    return SMBKeychain::Protocol::ftp;
}

RemoteProtocol RemoteConnectDialog::selectedProtocol() const
{
    const int index = protocolSelector->selectedSegment();
    // No selection (-1) counts as the first segment, and an index past the list gives FTP, so
    // callers always get a protocol.
    return RemoteProtocols::all().value(index < 0 ? 0 : index, RemoteProtocol::ftp);
}

QWidget* RemoteConnectDialog::buildForm()
{
    host->setPlaceholderText(L(u"ftp.example.com nebo 192.168.1.10"));
    port->setPlaceholderText(QStringLiteral("21"));
    user->setPlaceholderText(L(u"Uživatelské jméno"));
    password->setPlaceholderText(L(u"Heslo (prázdné = z klíčenky)"));
    key->setPlaceholderText(QStringLiteral("~/.ssh/id_ed25519"));
    path->setPlaceholderText(L(u"prázdné = domovská složka"));

    connect(protocolSelector, &SegmentedControl::segmentClicked, this, &RemoteConnectDialog::protocolChanged);
    // Both selectors get a segment here, so one is checked before any stored details are applied.
    protocolSelector->setSelectedSegment(0);
    modeSelector->setSelectedSegment(0);
    modeSelector->setToolTip(L(u"Pasivní režim funguje přes většinu firewallů a NAT. Aktivní použijte, jen "
                               u"když ho server vyžaduje."));
    connect(anonymous, &QCheckBox::toggled, this, &RemoteConnectDialog::updateEnabled);
    // The certificate choice belongs to the server: typing another one shows its own.
    connect(host, &QLineEdit::textEdited, this, &RemoteConnectDialog::showServerCertificateChoice);
    // textEdited reports typing but not setText(), so filling the form from code does not
    // overwrite the certificate tick set along with it.
    connect(port, &QLineEdit::textEdited, this, &RemoteConnectDialog::showServerCertificateChoice);
    connect(chooseKeyButton, &QPushButton::clicked, this, &RemoteConnectDialog::chooseKey);

    host->setFixedWidth(hostWidth);
    port->setFixedWidth(portWidth);

    auto* container = new QWidget(this);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(spacing);
    grid->setVerticalSpacing(spacing);
    auto* keyRow = new QHBoxLayout;
    keyRow->setSpacing(keyRowSpacing);
    keyRow->addWidget(key, 1);
    keyRow->addWidget(chooseKeyButton);

    int row = 0;
    // Adds one row and moves on to the next. An empty label leaves the first column blank, which
    // lines check boxes up with the fields. When a layout is given it takes the second column, and
    // the widget serves as the label's buddy, as for the key field with its button.
    auto addRow = [&](const QString& label, QWidget* widget, QLayout* layout = nullptr) {
        if (!label.isEmpty()) {
            auto* text = new QLabel(label, container);
            text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            text->setBuddy(widget);
            grid->addWidget(text, row, 0, Qt::AlignRight);
        }
        if (layout)
            grid->addLayout(layout, row, 1);
        else
            grid->addWidget(widget, row, 1, Qt::AlignLeft);
        ++row;
    };
    addRow(L(u"Protokol:"), protocolSelector);
    addRow(L(u"Server:"), host);
    addRow(L(u"Port:"), port);
    addRow({}, anonymous);
    addRow(L(u"Uživatel:"), user);
    addRow(L(u"Heslo:"), password);
    addRow(L(u"SSH klíč:"), key, keyRow);
    addRow(L(u"Složka:"), path);
    addRow(L(u"Režim připojení:"), modeSelector);
    addRow({}, certificate);
    addRow({}, remember);
    // The text fields without a width of their own fill the column.
    for (QLineEdit* edit : {user, password, path})
        grid->setAlignment(edit, Qt::Alignment());

    auto* outer = new QVBoxLayout(container);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(grid);
    // The stretch takes the spare height, so the rows stay together at the top of the minimum size
    // set below.
    outer->addStretch(1);
    container->setMinimumSize(formWidth, formMinimumHeight);

    // The chain runs from one field to the next, each call starting where the previous one ended;
    // a new field has to be linked in at its place.
    setTabOrder(host, port);
    setTabOrder(port, anonymous);
    setTabOrder(anonymous, user);
    setTabOrder(user, password);
    setTabOrder(password, key);
    setTabOrder(key, chooseKeyButton);
    setTabOrder(chooseKeyButton, path);
    return container;
}

void RemoteConnectDialog::loadLast()
{
    // With nothing stored, the empty map gives the defaults: FTP, its default port, empty fields
    // and cleared check boxes.
    applyStored(Preferences::remoteLastConnection().value_or(QVariantMap()));
}

void RemoteConnectDialog::applyStored(const QVariantMap& last)
{
    // Both readers check the stored type instead of converting: a number under a text key reads as
    // empty, and the string "true" under a flag reads as false.
    auto text = [&](const char* name) {
        const QVariant value = last.value(QLatin1StringView(name));
        return value.typeId() == QMetaType::QString ? value.toString() : QString();
    };
    auto flag = [&](const char* name) {
        const QVariant value = last.value(QLatin1StringView(name));
        return value.typeId() == QMetaType::Bool && value.toBool();
    };

    const RemoteProtocol proto = RemoteProtocols::fromRaw(text("proto")).value_or(RemoteProtocol::ftp);
    protocolSelector->setSelectedSegment(static_cast<int>(RemoteProtocols::all().indexOf(proto)));
    // Selecting the segment does not run protocolChanged(), so this is set by hand; otherwise the
    // next switch would compare the port with the wrong default.
    lastProtocol = proto;

    const QVariant storedPort = last.value(QStringLiteral("port"));
    const bool hasPort = storedPort.typeId() == QMetaType::Int || storedPort.typeId() == QMetaType::LongLong;
    host->setText(text("host"));
    host->setToolTip(QString());
    // A port that is missing or not stored as an integer becomes the protocol's default. Host and
    // port must be in place before the certificate lookup below, which reads them back from the
    // fields.
    port->setText(QString::number(hasPort ? storedPort.toLongLong() : RemoteProtocols::defaultPort(proto)));
    user->setText(text("user"));
    anonymous->setChecked(flag("anonymous"));
    key->setText(text("key"));
    path->setText(text("path"));
    // The choice is the server's; one kept only with the last connection still counts for it.
    certificate->setChecked(
        CertificateTrust::isRemembered(host->text(), port->text().toLongLong())
            ? CertificateTrust::remembered(host->text(), port->text().toLongLong()).ignoreCertificate
            : flag("ignoreCert"));
    modeSelector->setSelectedSegment(flag("active") ? 1 : 0);
    // Neither the password nor the wish to remember it is carried over.
    password->clear();
    remember->setChecked(false);
    // Called directly because toggled is not emitted when the anonymous box already had the wanted
    // state, while the protocol may still have changed.
    updateEnabled();
}

void RemoteConnectDialog::preset(const RemoteConfig& config)
{
    // Kept until run() fills the form from it, so it has no effect on a dialog that is already
    // showing.
    presetConfig = config;
}

void RemoteConnectDialog::fill(const RemoteConfig& config)
{
    protocolSelector->setSelectedSegment(static_cast<int>(RemoteProtocols::all().indexOf(config.proto)));
    // Kept in step with the selector for the same reason as in applyStored().
    lastProtocol = config.proto;
    host->setText(config.host);
    port->setText(QString::number(config.port));
    user->setText(config.user);
    // Unlike a stored connection, a preset brings its password along, and an empty one clears the
    // field.
    password->setText(config.password);
    anonymous->setChecked(config.anonymous);
    key->setText(config.keyPath);
    path->setText(config.initialPath);
    // A typed address knows nothing of the certificate: the server's own choice holds.
    certificate->setChecked(config.ignoreCertificate ||
                            (CertificateTrust::isRemembered(config.host, config.port) &&
                             CertificateTrust::remembered(config.host, config.port).ignoreCertificate));
    modeSelector->setSelectedSegment(config.activeMode ? 1 : 0);
    remember->setChecked(false);
    updateEnabled();
}

void RemoteConnectDialog::saveLast(const RemoteConfig& config)
{
    // The keys and value types are the ones applyStored() expects, so a new field has to be added
    // in both places. The password is left out.
    const QVariantMap stored{
        {QStringLiteral("proto"), RemoteProtocols::rawValue(config.proto)},
        {QStringLiteral("host"), config.host},
        {QStringLiteral("port"), config.port},
        {QStringLiteral("user"), config.user},
        {QStringLiteral("anonymous"), config.anonymous},
        {QStringLiteral("key"), config.keyPath},
        {QStringLiteral("path"), config.initialPath},
        {QStringLiteral("ignoreCert"), config.ignoreCertificate},
        {QStringLiteral("active"), config.activeMode},
    };
    Preferences::setRemoteLastConnection(stored);
    // The same server (protocol, host, port and user) once, at the top.
    const auto sameServer = [&](const QVariantMap& other) {
        // Values are compared as strings, so a port kept as a different integer type still
        // matches. A different folder or key does not make it another server.
        for (const char* field : {"proto", "host", "port", "user"})
            if (other.value(QLatin1StringView(field)).toString() !=
                stored.value(QLatin1StringView(field)).toString())
                return false;
        return true;
    };
    // The new entry counts towards the limit: with ten other servers stored, nine are kept and the
    // last one drops out. If this server was already listed, its old entry is skipped and no other
    // is lost.
    QVariantList recent{stored};
    for (const QVariant& entry : Preferences::remoteRecentConnections())
        if (recent.size() < recentLimit && !sameServer(entry.toMap()))
            recent.append(entry);
    Preferences::setRemoteRecentConnections(recent);
}

void RemoteConnectDialog::showServerCertificateChoice()
{
    // Reading through readForm() gives the same cleaned host and effective port that prepare()
    // uses to remember the choice, so both address the same server.
    const RemoteConfig typed = readForm();
    // For the other protocols the tick stays as it is; the box is disabled there and readForm()
    // ignores it.
    if (typed.proto != RemoteProtocol::ftps)
        return;
    // A server never connected to is checked.
    certificate->setChecked(CertificateTrust::isRemembered(typed.host, typed.port) &&
                            CertificateTrust::remembered(typed.host, typed.port).ignoreCertificate);
}

void RemoteConnectDialog::protocolChanged()
{
    // The default port follows the protocol; a port the user typed stays.
    const QString typed = port->text();
    const std::optional<qint64> number = decimal(typed);
    // The port is replaced when it is empty or equals the previous protocol's default. With FTP
    // selected before, 21 gives way to the new default, while 2121 or text that is not a number
    // stays.
    if (typed.isEmpty() || (number && *number == RemoteProtocols::defaultPort(lastProtocol)))
        port->setText(QString::number(RemoteProtocols::defaultPort(selectedProtocol())));
    // Updated after the comparison above, which needs the previous protocol. The certificate
    // lookup comes later still, because it reads the new port.
    lastProtocol = selectedProtocol();
    showServerCertificateChoice();
    updateEnabled();
}

void RemoteConnectDialog::updateEnabled()
{
    const RemoteProtocol p = selectedProtocol();
    const bool sftp = p == RemoteProtocol::sftp;
    // SFTP has no anonymous login here, so a tick left over from FTP does not lock the user and
    // password fields.
    const bool login = sftp || !anonymous->isChecked();
    // Fields are disabled but not cleared, so their contents return when the user switches back.
    // readForm() leaves out the ones that don't apply.
    anonymous->setEnabled(!sftp);
    user->setEnabled(login);
    password->setEnabled(login);
    remember->setEnabled(login);
    key->setEnabled(sftp);
    chooseKeyButton->setEnabled(sftp);
    modeSelector->setEnabled(!sftp);
    certificate->setEnabled(p == RemoteProtocol::ftps);
}

void RemoteConnectDialog::chooseKey()
{
    // Qt's own chooser: it shows hidden files on request, and keys live in a hidden folder.
    QFileDialog chooser(this);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::ExistingFile);
    // Hidden entries are listed from the start, and NoDot drops "." while ".." remains for going
    // up.
    chooser.setFilter(QDir::AllDirs | QDir::Files | QDir::Hidden | QDir::NoDot);
    chooser.setDirectory(QDir::home().filePath(QStringLiteral(".ssh")));
    if (chooser.exec() != QDialog::Accepted)
        return;
    const QStringList files = chooser.selectedFiles();
    if (!files.isEmpty())
        key->setText(files.first());
}

// Turns the form into a configuration that is consistent for its protocol: settings of disabled
// controls, such as a key path under FTP or active mode under SFTP, are returned as empty or false
// whatever the control still holds.
RemoteConfig RemoteConnectDialog::readForm() const
{
    RemoteConfig config;
    config.proto = selectedProtocol();
    const bool sftp = config.proto == RemoteProtocol::sftp;
    config.host = hostOnly(host->text());
    // An empty or unreadable port means the protocol's default, so validation has no port problem
    // to report.
    config.port = decimal(port->text()).value_or(RemoteProtocols::defaultPort(config.proto));
    config.anonymous = !sftp && anonymous->isChecked();
    config.user = SMBDialogText::trimmedName(user->text());
    // Taken exactly as typed, since spaces can be part of a password.
    config.password = password->text();
    config.keyPath = sftp ? SMBDialogText::trimmedName(key->text()) : QString();
    config.initialPath = relativeFolder(path->text());
    config.ignoreCertificate = config.proto == RemoteProtocol::ftps && certificate->isChecked();
    config.activeMode = !sftp && modeSelector->selectedSegment() == 1;
    return config;
}

std::optional<QString> RemoteConnectDialog::validationMessage(const RemoteConfig& config) const
{
    // Reports one problem at a time, the host first; nullopt means the form can be used. An empty
    // password is no problem here, because prepare() looks for a stored one.
    if (config.host.isEmpty())
        return L(u"Zadejte adresu serveru.");
    if (!config.anonymous && config.user.isEmpty())
        return L(u"Zadejte uživatelské jméno.");
    return std::nullopt;
}

bool RemoteConnectDialog::fillStoredPassword(RemoteConfig& config)
{
    // True means nothing is missing: a typed password wins over a stored one, and an anonymous
    // login needs none.
    if (!config.password.isEmpty() || config.anonymous)
        return true;
    // FTPS logs in as FTP does: a password kept for plain FTP serves it too, encrypted. Never
    // the other way round, which would send an FTPS password in clear text.
    QList<RemoteProtocol> sources{config.proto};
    if (config.proto == RemoteProtocol::ftps)
        sources.append(RemoteProtocol::ftp);
    // The protocol's own entry is tried first, so a password kept for FTP is used for FTPS just
    // when FTPS has none. Both are looked up with the same host, user and port.
    for (RemoteProtocol source : sources) {
        if (const auto stored =
                SMBKeychain::load(config.host, config.user, keychainProtocol(source), config.port)) {
            config.password = stored->password;
            return true;
        }
    }
    return false;
}

void RemoteConnectDialog::prepare(RemoteConfig& config)
{
    // An encrypted login without a password is most likely one the user meant to come from
    // the key ring: say that there is none; the server has the last word.
    if (!fillStoredPassword(config) && config.proto == RemoteProtocol::ftps)
        Prompt::instance().alert(
            parentWidget(),
            Prompt::Message::notice(Prompt::Style::informational,
                                    L(u"V klíčence není uložené heslo pro uživatele „%@“ na serveru „%@“.",
                                      config.user, config.host),
                                    L(u"Připojuji bez hesla.")));
    // Remembered per host and port, whichever way it was chosen, so that
    // showServerCertificateChoice() can bring it back.
    if (config.proto == RemoteProtocol::ftps)
        CertificateTrust::setIgnoreCertificate(config.host, config.port, config.ignoreCertificate);
    // This happens before the connection is tried, so details that failed to connect are offered
    // again next time.
    saveLast(config);
}

void RemoteConnectDialog::storePassword(const RemoteConfig& config) const
{
    // A password that came from the key ring counts as well: one found under FTP for an FTPS login
    // is then saved under FTPS.
    if (remember->isChecked() && !config.anonymous && !config.password.isEmpty())
        SMBKeychain::save(config.host, config.user, config.password, keychainProtocol(config.proto),
                          config.port);
}

std::optional<RemoteConfig> RemoteConnectDialog::run(Connector connect)
{
    connector = std::move(connect);
    // A preset takes precedence over the last connection. The form is filled once, before the
    // loop, so a repeated round keeps what the user typed.
    if (presetConfig)
        fill(*presetConfig);
    else
        loadLast();
    RemoteConfig config;
    for (;;) {
        host->setFocus();
        // Cleared each round, so that a value found after exec() can only come from this round.
        connected.reset();
        if (exec() != QDialog::Accepted)
            return std::nullopt;
        if (connected) {
            // Only a password that worked goes into the key ring.
            storePassword(*connected);
            return connected;
        }
        // Reached without a connector, or when done() closed an incomplete form. In the second
        // case validation fails here as well, so the code after the loop, with its own prepare(),
        // runs just for the case without a connector.
        config = readForm();
        const std::optional<QString> problem = validationMessage(config);
        if (!problem)
            break;
        Prompt::Message alert;
        alert.title = *problem;
        Prompt::instance().ask(this, alert);
    }
    prepare(config);
    storePassword(config);
    return config;
}

// Every way of closing the dialog comes through here. Cancelling, or accepting without a
// connector, closes it at once; accepting with one starts an attempt and leaves it open until the
// reply arrives.
void RemoteConnectDialog::done(int result)
{
    if (result != QDialog::Accepted || !connector) {
        // A reply still on its way belongs to an attempt nobody waits for.
        ++attempt;
        setConnecting(false);
        QDialog::done(result);
        return;
    }
    // A second acceptance during an attempt is ignored, so two attempts can't overlap.
    if (connecting)
        return;
    RemoteConfig config = readForm();
    // run() says what is missing and shows the form again.
    if (validationMessage(config)) {
        QDialog::done(result);
        return;
    }
    // Works on the local copy, so a password from the key ring reaches the connector and the
    // result without appearing in the form.
    prepare(config);
    setConnecting(true);
    status->setText(L(u"Připojuji k %@…", RemoteSession(config, false).displayURL(config.initialPath)));
    status->show();
    detail->hide();
    // The reply compares its own number with the current one. The first attempt is 1; cancelling
    // raises the counter to 2, and a reply that still carries 1 is dropped.
    const int mine = ++attempt;
    // The pointer turns null when the dialog is destroyed, so a reply arriving after that touches
    // nothing.
    const QPointer<RemoteConnectDialog> self(this);
    connector(config, [self, mine, config](const std::optional<Error>& failure) {
        if (!self || self->attempt != mine)
            return;
        // Comes before showFailure(), which needs the form enabled again to move the focus into
        // it.
        self->setConnecting(false);
        if (failure) {
            self->showFailure(*failure);
            return;
        }
        self->connected = config;
        // The base class is called directly: going through done() again would read the form and
        // start another connection. The configuration is stored first, because run() looks at it
        // as soon as exec() returns.
        self->QDialog::done(QDialog::Accepted);
    });
}

void RemoteConnectDialog::setConnecting(bool on)
{
    connecting = on;
    // Disabling the container leaves the fields' own states alone, so one switched off by
    // updateEnabled() stays off when the form is enabled again.
    formView->setEnabled(!on);
    // Just the accepting buttons are switched off, which leaves Cancel available to abandon the
    // attempt.
    if (auto* buttons = findChild<QDialogButtonBox*>())
        for (QAbstractButton* button : buttons->buttons())
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                button->setEnabled(!on);
}

void RemoteConnectDialog::showFailure(const Error& error)
{
    // A question of the connection the user said no to: the form, as it was.
    status->setText(error.message);
    status->setVisible(!error.message.isEmpty());
    detail->setText(error.detail);
    detail->setVisible(!error.detail.isEmpty());
    // Most often the password was mistyped: it is ready to be typed again.
    QLineEdit* retype = password->isEnabled() ? password : host;
    // An anonymous login has its password field disabled, so the focus goes to the host instead.
    // Selecting the text lets the next keystroke replace it.
    retype->setFocus(Qt::OtherFocusReason);
    retype->selectAll();
}
