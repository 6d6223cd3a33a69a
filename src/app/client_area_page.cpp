/*
 * Shows the account page and carries out its actions: password change, sign-out, data export,
 * deletion request and the legal documents. The whole content is built in one language by
 * buildContent(), and a language change throws it away and builds it again through rebuild(), so
 * lasting state belongs in the page's members and not in the widgets. Actions that need an account
 * begin with signedInEmail(), where an empty string means nobody is signed in. Longer actions run
 * as chains of callbacks and report their end through signals; the deletion request and the
 * sign-out hang on the backend, so they can finish after the page has gone.
 */
#include "app/client_area_page.h"

#include "app/account_button.h"
#include "app/account_icons.h"
#include "app/account_legal_dialog.h"
#include "app/account_legal_docs.h"
#include "app/account_password_change.h"
#include "app/account_password_dialog.h"
#include "platform/ui/shell_icons.h"
#include "platform/ui/tinted_card.h"
#include "platform/backend/backend.h"
#include "platform/pending_saves.h"
#include "platform/security_actions.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace folvarin {

namespace {

constexpr int kGap = 12;

// The scale multiplies the inherited size, so 10 pt at 0.88 becomes 8.8 pt. Plain text format
// keeps markup characters in an address or a translation from being interpreted.
QLabel *smallLabel(const QString &text, const QString &name, QWidget *parent, qreal scale = 0.88)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * scale);
    l->setFont(f);
    return l;
}

AccountButton *button(AccountButton::Look look, const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new AccountButton(look, text, parent);
    b->setObjectName(name);
    return b;
}

// Returns a painter instead of a finished icon, so the button can ask for the same picture in
// whatever colour it needs at the time.
AccountButton::IconPainter accountIcon(AccountIcons::Kind kind)
{
    return [kind](const QColor &c) { return AccountIcons::icon(kind, c, 18); };
}

AccountButton::IconPainter shellIcon(ShellIcons::Kind kind)
{
    return [kind](const QColor &c) { return ShellIcons::icon(kind, c, false, 18); };
}

} // namespace

void ClientAreaPage::fadeSubtitle(QLabel *label) const
{
    // Starts from the page's palette and not the label's, and sets the alpha instead of
    // multiplying it, so repeated calls leave the text at 70% and do not fade it further.
    QPalette faded = palette();
    QColor c = faded.color(QPalette::WindowText);
    c.setAlphaF(0.7);
    faded.setColor(QPalette::WindowText, c);
    label->setPalette(faded);
}

void ClientAreaPage::changeEvent(QEvent *event)
{
    // The faded subtitles hold a palette of their own: give them the new theme's.
    if (event->type() == QEvent::PaletteChange) {
        // Every legal tile gives its subtitle this same object name, which is how they are found
        // here; renaming it in makeLegalTile() alone would leave the old theme's colour on them.
        for (QLabel *l : findChildren<QLabel *>(QStringLiteral("legalSubtitle")))
            fadeSubtitle(l);
    }
    QWidget::changeEvent(event);
}

ClientAreaPage::ClientAreaPage(const Services &services, bool isPt, Callbacks callbacks, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_isPt(isPt)
    , m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("clientAreaPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("clientAreaScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_scroll);
    // The page is the receiver, so the connection ends with it. The language itself comes in
    // through isPt; this only follows later changes.
    if (m_services.ui)
        connect(m_services.ui, &UiState::langChanged, this, [this](AppLang lang) { setPt(lang == AppLang::pt); });
    // Needs m_scroll, so it comes after the scroll area is made.
    rebuild();
}

QString ClientAreaPage::t(const char *pt, const char *en) const
{
    return QString::fromUtf8(m_isPt ? pt : en);
}

void ClientAreaPage::setPt(bool isPt)
{
    // Without this test a repeated signal would rebuild every widget for nothing.
    if (isPt == m_isPt)
        return;
    m_isPt = isPt;
    rebuild();
}

// Gives an empty string when there is no backend, no session or only a blank address, so callers
// need a single test for all three.
QString ClientAreaPage::signedInEmail() const
{
    if (!m_services.backend)
        return {};
    const std::optional<Session> s = m_services.backend->currentSession();
    return s ? s->email.trimmed() : QString();
}

Json ClientAreaPage::deletionRequestRow(const QString &email, const QString &userId)
{
    Json row = Json::object();
    // Trimmed and lower-cased, so the same address gives the same text however it was typed at
    // sign-in.
    row["email"] = toStd(email.trimmed().toLower());
    row["user_id"] = toStd(userId);
    row["type"] = "account_delete";
    // Written as an explicit JSON null, so the key is present in the row although no reason is
    // asked for.
    row["reason"] = nullptr;
    return row;
}

void ClientAreaPage::snack(const QString &text)
{
    showToast(this, text);
}

void ClientAreaPage::rebuild()
{
    // Remembered before the old content goes, since the bar's range follows the widget inside.
    // When it is put back the scroll bar clamps it, so a shorter page in the other language ends
    // at its own bottom.
    const int scroll = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // takeWidget() passes ownership to the caller, so the old content has to be deleted here.
    // deleteLater() waits for the event loop, which lets a handler of one of the old widgets
    // return first.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    m_scroll->setWidget(buildContent());
    m_scroll->verticalScrollBar()->setValue(scroll);
}

// Makes a card with its heading and leaves the rest to the caller, who adds rows to
// card->layout(). buildContent() casts that layout to QVBoxLayout without a check, so a different
// layout type here must be changed there too. The heading's object name is derived: "securityCard"
// gives "securityCardTitle".
QWidget *ClientAreaPage::makeCard(const QString &name, const QString &title, QWidget *parent)
{
    auto *card = new TintedCard(parent);
    card->setObjectName(name);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(18, 16, 18, 16);
    col->setSpacing(10);
    auto *heading = new QLabel(title, card);
    heading->setObjectName(name + QStringLiteral("Title"));
    QFont hf = heading->font();
    hf.setPointSizeF(hf.pointSizeF() * 1.1);
    hf.setBold(true);
    heading->setFont(hf);
    col->addWidget(heading);
    return card;
}

// docIndex is used twice, as a Doc value and as an index into keys, so it must lie in 0 to 2 and
// the table must keep the enum's order. Index 1, for example, gives "legalTile_terms" and
// "legalView_terms".
QWidget *ClientAreaPage::makeLegalTile(int docIndex, QWidget *parent)
{
    const auto doc = AccountLegalDocs::Doc(docIndex);
    static const char *const keys[] = {"privacy", "terms", "dpa"};
    const QString key = QString::fromLatin1(keys[docIndex]);
    auto *tile = new TintedCard(parent);
    tile->setObjectName(QStringLiteral("legalTile_") + key);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(AccountLegalDocs::title(doc, m_isPt), tile);
    title->setObjectName(QStringLiteral("legalTitle"));
    QFont tf = title->font();
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    auto *subtitle = smallLabel(AccountLegalDocs::subtitle(doc, m_isPt), QStringLiteral("legalSubtitle"), tile, 0.85);
    fadeSubtitle(subtitle);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto *view = button(AccountButton::Look::Outlined, t("Ver", "View"), QStringLiteral("legalView_") + key, tile);
    view->setIconPainter(accountIcon(AccountIcons::Document));
    row->addWidget(view, 0, Qt::AlignVCenter);
    // Captures only the document; the opener reads m_isPt at the click.
    connect(view, &QPushButton::clicked, this, [this, doc] {
        switch (doc) {
        case AccountLegalDocs::Privacy: return _openPrivacy();
        case AccountLegalDocs::Terms: return _openTerms();
        case AccountLegalDocs::Dpa: return _openDpa();
        }
    });
    return tile;
}

// Builds the whole page for the current m_isPt and session. The returned widget has no parent;
// rebuild() gives it to the scroll area, which then owns it. The buttons connect to the page, and
// those connections vanish with the buttons when the content is replaced.
QWidget *ClientAreaPage::buildContent()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("clientAreaContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(24, 20, 24, 24);
    col->setSpacing(kGap);

    auto *heading = new QLabel(t("Conta", "Account"), content);
    heading->setObjectName(QStringLiteral("accountHeading"));
    QFont hf = heading->font();
    hf.setPointSizeF(hf.pointSizeF() * 1.8);
    hf.setWeight(QFont::Black);
    heading->setFont(hf);
    col->addWidget(heading);

    // Read once while building, so the text shown changes only at the next rebuild().
    auto *email = smallLabel(signedInEmail(), QStringLiteral("accountEmail"), content);
    email->setForegroundRole(QPalette::PlaceholderText);
    email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(email);

    // Security.
    QWidget *security = makeCard(QStringLiteral("securityCard"), t("Segurança", "Security"), content);
    auto *securityRow = new QHBoxLayout;
    securityRow->setSpacing(10);
    auto *change = button(AccountButton::Look::Outlined, t("Alterar palavra-passe", "Change password"),
                          QStringLiteral("changePasswordButton"), security);
    change->setIconPainter(accountIcon(AccountIcons::Lock));
    auto *signOut = button(AccountButton::Look::Text, t("Terminar sessão", "Sign out"),
                           QStringLiteral("signOutButton"), security);
    signOut->setIconPainter(shellIcon(ShellIcons::Logout));
    securityRow->addWidget(change);
    securityRow->addWidget(signOut);
    securityRow->addStretch(1);
    static_cast<QVBoxLayout *>(security->layout())->addLayout(securityRow);
    connect(change, &QPushButton::clicked, this, &ClientAreaPage::_changePassword);
    connect(signOut, &QPushButton::clicked, this, &ClientAreaPage::_signOut);
    col->addWidget(security);

    // Privacy and data.
    QWidget *privacy = makeCard(QStringLiteral("privacyCard"), t("Privacidade e Dados", "Privacy & Data"), content);
    auto *pcol = static_cast<QVBoxLayout *>(privacy->layout());
    auto *dataRow = new QHBoxLayout;
    dataRow->setSpacing(10);
    auto *exportButton = button(AccountButton::Look::Outlined, t("Exportar os meus dados", "Export my data"),
                                QStringLiteral("exportDataButton"), privacy);
    exportButton->setIconPainter(accountIcon(AccountIcons::Download));
    auto *deleteButton = button(AccountButton::Look::Outlined, t("Eliminar conta", "Delete account"),
                                QStringLiteral("deleteAccountButton"), privacy);
    deleteButton->setIconPainter(shellIcon(ShellIcons::Delete));
    dataRow->addWidget(exportButton);
    dataRow->addWidget(deleteButton);
    dataRow->addStretch(1);
    pcol->addLayout(dataRow);
    connect(exportButton, &QPushButton::clicked, this, &ClientAreaPage::_exportData);
    connect(deleteButton, &QPushButton::clicked, this, &ClientAreaPage::_requestDeleteAccount);

    auto *legalLine = new QLabel(t("Documentos legais", "Legal documents"), privacy);
    legalLine->setObjectName(QStringLiteral("legalDocsLabel"));
    QFont lf = legalLine->font();
    lf.setWeight(QFont::DemiBold);
    legalLine->setFont(lf);
    pcol->addSpacing(4);
    pcol->addWidget(legalLine);
    // Counts through the enum's values, so Privacy to Dpa must stay consecutive and each needs its
    // key in makeLegalTile().
    for (int doc = AccountLegalDocs::Privacy; doc <= AccountLegalDocs::Dpa; ++doc)
        pcol->addWidget(makeLegalTile(doc, privacy));
    auto *contactsRow = new QHBoxLayout;
    contactsRow->addStretch(1);
    auto *contacts = button(AccountButton::Look::Text, t("Contactos", "Contacts"), QStringLiteral("contactsButton"), privacy);
    contactsRow->addWidget(contacts);
    pcol->addLayout(contactsRow);
    connect(contacts, &QPushButton::clicked, this, [this] {
        // Unlike the backups card, this button is there even without a callback, so the test is
        // made at the click.
        if (m_callbacks.onGoContacts)
            m_callbacks.onGoContacts();
    });
    col->addWidget(privacy);

    // Backups, when the shell offers them.
    if (m_callbacks.onOpenBackups) {
        // The card depends on the callback being set at build time.
        QWidget *backups = makeCard(QStringLiteral("backupsCard"), t("Backups e Restauro", "Backups & Restore"), content);
        auto *bcol = static_cast<QVBoxLayout *>(backups->layout());
        auto *openRow = new QHBoxLayout;
        auto *open = button(AccountButton::Look::Outlined, t("Abrir backups", "Open backups"),
                            QStringLiteral("openBackupsButton"), backups);
        open->setIconPainter(shellIcon(ShellIcons::Backup));
        openRow->addWidget(open);
        openRow->addStretch(1);
        bcol->addLayout(openRow);
        auto *note = smallLabel(t("Os backups/exportações são ficheiros locais criados quando tu pedes.",
                                  "Backups/exports are local files created when you request them."),
                                QStringLiteral("backupsNote"), backups, 0.85);
        note->setForegroundRole(QPalette::PlaceholderText);
        bcol->addWidget(note);
        connect(open, &QPushButton::clicked, this, [this] {
            if (m_callbacks.onOpenBackups)
                m_callbacks.onOpenBackups();
        });
        col->addWidget(backups);
    }
    col->addStretch(1);
    return content;
}

AccountPasswordDialog *ClientAreaPage::passwordDialog() const
{
    return qobject_cast<AccountPasswordDialog *>(m_passwordDialog.data());
}

// Opens the dialog and returns at once; the work goes on in applyPasswordChange() when the dialog
// is accepted. Without a signed-in address it refuses before asking for anything.
void ClientAreaPage::_changePassword()
{
    if (signedInEmail().isEmpty()) {
        snack(AccountPasswordChange::noSessionText(m_isPt));
        Q_EMIT passwordChangeFinished(false);
        return;
    }
    // One dialog at a time: a second click while it is open does nothing.
    if (m_passwordDialog)
        return;
    auto *dialog = new AccountPasswordDialog(m_isPt, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_passwordDialog = dialog;
    // Only an accepted dialog goes on; cancelling changes nothing and emits no
    // passwordChangeFinished. The dialog can still be read here because WA_DeleteOnClose deletes
    // it later, from the event loop.
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        if (result == QDialog::Accepted)
            applyPasswordChange(dialog);
    });
    dialog->open();
    dialog->currentField()->setFocus();
}

void ClientAreaPage::applyPasswordChange(AccountPasswordDialog *dialog)
{
    // Copied out now, since the dialog may be deleted before the backend answers.
    const QString current = dialog->currentPassword();
    const QString fresh = dialog->newPassword();
    // The new password and its repetition are checked first, so a refused pair never reaches the
    // backend.
    if (const std::optional<QString> refusal = AccountPasswordChange::check(fresh, dialog->confirmation(), m_isPt)) {
        snack(*refusal);
        Q_EMIT passwordChangeFinished(false);
        return;
    }
    // The session may have ended while the dialog was open.
    const QString email = signedInEmail();
    if (email.isEmpty() || !m_services.backend) {
        snack(AccountPasswordChange::noSessionText(m_isPt));
        Q_EMIT passwordChangeFinished(false);
        return;
    }
    // The message is chosen when the answer arrives, so it follows a language change made during
    // the wait.
    AccountPasswordChange::run(*m_services.backend, email, current, fresh, this, [this](bool ok) {
        snack(ok ? AccountPasswordChange::successText(m_isPt) : AccountPasswordChange::failureText(m_isPt));
        Q_EMIT passwordChangeFinished(ok);
    });
}

void ClientAreaPage::_signOut()
{
    // No confirmation and no final staff save (that is the top bar's logout); a budget save already
    // on its way still needs the session, so it may land first (bounded wait).
    signOutAfterSaves(m_services.backend);
}

// Uses nothing of the page, so the deletion request can call it after the page has closed. The
// backend is also the context of the calls made here.
void ClientAreaPage::signOutAfterSaves(Backend *backend)
{
    if (!backend)
        return;
    auto signOut = [backend] { backend->signOut(backend, [](Result<Unit>) {}); };
    // The flag waitAll() hands back is ignored: the session ends whether or not the saves got
    // through. Without a PendingSaves object there is nothing to wait for and sign-out starts
    // directly.
    if (auto *saves = PendingSaves::of(backend))
        saves->waitAll(backend, PendingSaves::kSignOutWaitMs, [signOut](bool) { signOut(); });
    else
        signOut();
}

void ClientAreaPage::_exportData()
{
    if (!m_callbacks.onExportAccountData)
        return;
    // A count and not a flag, because exports may overlap: two started give 2, and the first to
    // end leaves 1. It is raised before the call, as the callback might report its end before
    // returning.
    ++m_exportsRunning;
    QPointer<ClientAreaPage> self(this);
    m_callbacks.onExportAccountData([self] {
        if (!self)
            return;
        --self->m_exportsRunning;
        Q_EMIT self->exportFinished();
    });
}

// Runs four steps, each started by the one before: warning, password, request row, sign-out.
// Address, user id and language are fixed at the start, so the later steps concern the same
// account and speak one language whatever changes meanwhile.
void ClientAreaPage::_requestDeleteAccount()
{
    const QString email = signedInEmail();
    if (email.isEmpty() || !m_services.backend)
        return;
    const std::optional<Session> session = m_services.backend->currentSession();
    const QString userId = session ? session->userId : QString();
    const bool pt = m_isPt;
    // The steps wait on the user and on the backend, so each one tests this pointer again before
    // using it.
    QPointer<Backend> backend(m_services.backend);
    showActionWarningDialog(this, pt, [this, backend, email, userId, pt](bool proceed) {
        if (!proceed || !backend)
            return Q_EMIT deletionRequestFinished(false);
        // Once the password is confirmed the request is written and the session ends even if the
        // page has closed meanwhile; only its messages go with it.
        QPointer<ClientAreaPage> self(this);
        requirePasswordConfirmation(this, *backend, pt, QStringLiteral("To confirm, enter your password."),
                                    QStringLiteral("Para confirmar, escreve a tua password."),
                                    [self, backend, email, userId, pt](bool confirmed) {
            if (!confirmed || !backend) {
                if (self)
                    Q_EMIT self->deletionRequestFinished(false);
                return;
            }
            backend->insert(QStringLiteral("folvarin_requests"), deletionRequestRow(email, userId), backend,
                            [self, backend, pt](Result<Json> r) {
                // A failed insert stops the chain before sign-out, so the session stays and the
                // request can be tried again.
                if (!r.ok()) {
                    if (self) {
                        self->snack(pt ? QStringLiteral("Não foi possível enviar o pedido.")
                                       : QStringLiteral("Unable to send the request."));
                        Q_EMIT self->deletionRequestFinished(false);
                    }
                    return;
                }
                if (self) {
                    self->snack(pt ? QStringLiteral("Pedido enviado. Vamos tratar por email.")
                                   : QStringLiteral("Request sent. We will handle by email."));
                    Q_EMIT self->deletionRequestFinished(true);
                }
                // Comes after the row is stored, because the insert is made under the session that
                // this ends. It stands outside the test of self, so it also happens when the page
                // has gone.
                signOutAfterSaves(backend);
            });
        }, /*outlivesContext=*/true);
    });
}

void ClientAreaPage::_openPrivacy()
{
    _showDoc(AccountLegalDocs::markdown(AccountLegalDocs::Privacy, m_isPt),
             AccountLegalDocs::title(AccountLegalDocs::Privacy, m_isPt));
}

void ClientAreaPage::_openTerms()
{
    _showDoc(AccountLegalDocs::markdown(AccountLegalDocs::Terms, m_isPt),
             AccountLegalDocs::title(AccountLegalDocs::Terms, m_isPt));
}

void ClientAreaPage::_openDpa()
{
    _showDoc(AccountLegalDocs::markdown(AccountLegalDocs::Dpa, m_isPt),
             AccountLegalDocs::title(AccountLegalDocs::Dpa, m_isPt));
}

// Text comes first here but title first in AccountLegalDialog::open(); both are QString, so the
// compiler would not notice a swap.
void ClientAreaPage::_showDoc(const QString &text, const QString &title)
{
    AccountLegalDialog::open(this, title, text, m_isPt);
}

} // namespace folvarin
