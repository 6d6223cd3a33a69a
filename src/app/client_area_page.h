#pragma once

#include "model/json.h"
#include "platform/services.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;

namespace folvarin {

class AccountPasswordDialog;

// The Account section: the signed-in e-mail and the account's own actions (password change,
// sign-out, data export, deletion request, legal documents, links to Contacts and Backups).
// The e-mail and id are read from the backend's session each time they are needed.
class ClientAreaPage : public QWidget
{
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onGoContacts;
        // Runs the shell's export; the argument is called when it has ended.
        std::function<void(std::function<void()>)> onExportAccountData;
        // Optional: without it the Backups card is not shown.
        std::function<void()> onOpenBackups;
    };

    ClientAreaPage(const Services &services, bool isPt, Callbacks callbacks, QWidget *parent = nullptr);

    bool isPt() const { return m_isPt; }
    void setPt(bool isPt);
    // The session's e-mail, trimmed; empty without a session.
    QString signedInEmail() const;

    // The row of a deletion request: email (trimmed, lower case), user_id, type, reason.
    static Json deletionRequestRow(const QString &email, const QString &userId);

    void _changePassword();
    void _signOut();
    void _exportData();
    void _requestDeleteAccount();
    void _openPrivacy();
    void _openTerms();
    void _openDpa();
    void _showDoc(const QString &text, const QString &title);

    // The password dialog while it is open (tests).
    AccountPasswordDialog *passwordDialog() const;
    int exportsRunning() const { return m_exportsRunning; }

Q_SIGNALS:
    // A password change, export or deletion request has ended (tests wait on these).
    void passwordChangeFinished(bool ok);
    void exportFinished();
    void deletionRequestFinished(bool sent);

protected:
    void changeEvent(QEvent *event) override;

private:
    void fadeSubtitle(QLabel *label) const;
    void rebuild();
    QWidget *buildContent();
    QWidget *makeCard(const QString &name, const QString &title, QWidget *parent);
    QWidget *makeLegalTile(int doc, QWidget *parent);
    void applyPasswordChange(AccountPasswordDialog *dialog);
    void snack(const QString &text);
    // Signs out once the budget saves on their way have landed (bounded wait).
    static void signOutAfterSaves(Backend *backend);
    QString t(const char *pt, const char *en) const;

    Services m_services;
    bool m_isPt;
    Callbacks m_callbacks;
    QScrollArea *m_scroll = nullptr;
    QPointer<QDialog> m_passwordDialog;
    int m_exportsRunning = 0;
};

} // namespace folvarin
