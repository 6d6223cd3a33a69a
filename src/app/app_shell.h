#pragma once

#include "app/client_repository.h"
#include "platform/services.h"
#include "platform/ui/page_stack.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QToolButton;

namespace folvarin {

class CarteiraLoadRegistry;
class PessoalLoadRegistry;
class PessoalLogoutFlow;
class WeeklyBackupRun;

// The signed-in frame: top bar, navigation rail, the selected section's page and the footer.
// It owns the session's client list (one set of Cliente objects that every page shares).
class AppShell : public QWidget
{
    Q_OBJECT
public:
    enum Section { Home = 0, Dashboard, Clients, Help, Contacts, Account, Backups, SectionCount };

    explicit AppShell(const Services &services, QWidget *parent = nullptr);
    ~AppShell() override;

    // The nearest shell around `w`, or null.
    static AppShell *of(const QWidget *w);

    // The client list and its operations (add, update, delete, load).
    const ClienteList &clientes() const { return m_repository->clientes(); }
    ClientRepository *clientRepository() const { return m_repository; }
    // Replaces the list with the user's stored clients; `done` runs when that has ended.
    void _loadClientesFromDb(std::function<void()> done = {});

    // Any page may ask for a redraw after changing a client object in place.
    void redraw() { m_repository->notifyChanged(); }

    int selectedIndex() const { return m_selectedIndex; }
    // Shows section `index` afresh (the page that was shown closes); the same index does nothing.
    void selectSection(int index);
    // The page stack of the section on screen and its first page.
    PageStack *sectionStack() const { return m_sectionStack; }
    QWidget *sectionPage() const;

    // Opens a client's years above the Clients section.
    void openCliente(const ClientePtr &cliente);

    // The weekly automatic backup check (run once at start and every 6 hours).
    void _maybeRunAutoBackup();
    bool autoBackupRunning() const { return _autoBackupRunning; }
    const QTimer &autoBackupTimer() const { return _autoBackupTimer; }
    WeeklyBackupRun *weeklyBackupRun() const { return m_weeklyBackup; }

    // The top bar's logout: confirmation, the last staff save, then the sign-out.
    void _handleLogout();
    PessoalLoadRegistry *pessoalRegistry() const { return m_pessoalRegistry; }
    CarteiraLoadRegistry *carteiraRegistry() const { return m_carteiraRegistry; }

    // Widgets of the frame, for tests.
    QAbstractButton *railButton(int index) const;
    QToolButton *themeButton() const { return m_themeButton; }
    QToolButton *logoutButton() const { return m_logoutButton; }

Q_SIGNALS:
    void clientesChanged();
    void sectionChanged(int index);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildTopBar();
    QWidget *buildRail();
    QWidget *buildFooter();
    QWidget *buildSectionPage(int index);
    QString sectionTitle(int index) const;
    void retranslate();
    void refreshIcons();
    void _snack(const QString &text);
    QString t(const char *pt, const char *en) const;

    Services m_services;
    ClientRepository *m_repository;
    PessoalLoadRegistry *m_pessoalRegistry = nullptr;
    CarteiraLoadRegistry *m_carteiraRegistry = nullptr;
    PessoalLogoutFlow *m_logoutFlow = nullptr;

    int m_selectedIndex = -1;
    QTimer _autoBackupTimer;
    bool _autoBackupRunning = false;
    WeeklyBackupRun *m_weeklyBackup = nullptr;

    QButtonGroup *m_rail = nullptr;
    QToolButton *m_themeButton = nullptr;
    QToolButton *m_logoutButton = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_content = nullptr;
    QHBoxLayout *m_contentLayout = nullptr;
    QPointer<PageStack> m_sectionStack;
};

} // namespace folvarin
