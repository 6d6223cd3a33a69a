/*
 * Builds the frame around the signed-in pages and holds what they share: the client repository,
 * the year registries and the loader, passed on inside m_services. A click on the rail goes to
 * selectSection, which closes the old page stack and builds a new one with a fresh page from
 * buildSectionPage; openCliente pushes a further page on top of it. Pages call back through
 * lambdas and signals to change section, reload the list or store a client. Language and theme
 * changes arrive from UiState and renew the frame's own texts and icons. Backup checks and logout
 * are handed to their own objects, which belong to the shell.
 */
#include "app/app_shell.h"

#include "app/account_export_flow.h"
#include "app/app_theme.h"
#include "app/build_info_footer.h"
#include "app/client_area_page.h"
#include "app/cliente_anos_page.h"
#include "app/clientes_page.h"
#include "app/contactos_page.h"
#include "app/lang_pill.h"
#include "help/manual_book_screen.h"
#include "platform/ui/shell_icons.h"

#include "backup/backup_restore_page.h"
#include "backup/weekly_backup_run.h"
#include "dashboard/dashboard_page.h"
#include "dashboard/home_page.h"
#include "platform/backend/backend.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "platform/user_file_context.h"

#include "planning/cliente_ano_loader.h"
#include "planning/pessoal_load_registry.h"
#include "planning/pessoal_logout_flow.h"
#include "planning/pressupostos_load_registry.h"
#include "wallet/carteira_load_registry.h"
#include "wallet/carteira_loader_document.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace folvarin {

namespace {

constexpr int kTopBarHeight = 58;
constexpr int kFooterHeight = 52;
// Six hours in milliseconds, 21,600,000, which fits an int.
constexpr int kAutoBackupIntervalMs = 6 * 60 * 60 * 1000;

// Takes the theme's own text colour and only thins it, so lines and dim texts suit a light and a
// dark palette alike.
QColor faint(const QPalette &pal, qreal alpha)
{
    QColor c = pal.color(QPalette::WindowText);
    c.setAlphaF(alpha);
    return c;
}

// A strip with a one-unit line along one edge.
class _BorderedBar : public QWidget
{
public:
    _BorderedBar(bool lineAtBottom, QWidget *parent) : QWidget(parent), m_bottom(lineAtBottom) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        // With the line at the bottom of a bar 58 high, it fills the row y = 57; otherwise it
        // fills y = 0. The bars' layouts keep a margin of 1 on that side so that their contents do
        // not cover it.
        p.fillRect(QRect(0, m_bottom ? height() - 1 : 0, width(), 1), faint(palette(), 0.12));
    }

private:
    bool m_bottom;
};

// The vertical line between the rail and the page.
class _Divider : public QWidget
{
public:
    explicit _Divider(QWidget *parent) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), faint(palette(), 0.12));
    }
};

// The small outlined badge beside the title.
class _Badge : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(faint(palette(), 0.30), 1));
        p.setBrush(Qt::NoBrush);
        // Half a unit in from each edge, so that a pen one unit wide falls wholly inside the
        // widget instead of being cut at its border. The radius of half the height makes the ends
        // round.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        // The base class opens its own painter on this widget, and two may not be active on one
        // device, so this one ends first.
        p.end();
        QLabel::paintEvent(event);
    }
};

// A text that is cut with an ellipsis when there is no room for it.
class _ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;
    // QLabel would ask for the width of its whole text as the minimum; 24 lets the layout squeeze
    // the label and leave the cutting to paintEvent.
    QSize minimumSizeHint() const override { return QSize(24, QLabel::minimumSizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.setFont(font());
        // Cut anew at each paint for the present width. text() keeps the full string, so the label
        // shows more again when it is widened.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
        p.drawText(rect(), int(alignment()), shown);
    }
};

// One destination of the navigation rail: the icon (filled when selected, on a tinted pill)
// with its label always shown under it.
class _RailDestination : public QAbstractButton
{
public:
    _RailDestination(ShellIcons::Kind kind, QWidget *parent) : QAbstractButton(parent), m_kind(kind)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // Asks for a repaint when the pointer enters or leaves; paintEvent reads underMouse(), and
        // without this the hover tint could stay stale.
        setAttribute(Qt::WA_Hover);
        setFixedSize(88, 64);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette pal = palette();
        const bool on = isChecked();
        // In the fixed width of 88 the pill starts at x = (88 - 56) / 2 = 16 and ends at 72, and
        // runs from y = 6 to 36. The label starts below it at y = 38.
        const QRectF pill((width() - 56) / 2.0, 6, 56, 30);
        if (on || underMouse()) {
            QColor tint = pal.color(QPalette::Highlight);
            tint.setAlphaF(on ? 0.24 : 0.10);
            QPainterPath path;
            path.addRoundedRect(pill, 15, 15);
            p.fillPath(path, tint);
        }
        const QColor fg = on ? pal.color(QPalette::WindowText) : faint(pal, 0.72);
        const QPixmap icon = ShellIcons::pixmap(m_kind, fg, on, 22, devicePixelRatioF());
        // 11 is half of the icon size 22 asked for above, so the two must change together. With
        // the pill's centre at (44, 21) the icon starts at (33, 10).
        p.drawPixmap(QPointF(pill.center().x() - 11, pill.center().y() - 11), icon);
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        f.setWeight(on ? QFont::Bold : QFont::Medium);
        p.setFont(f);
        p.setPen(fg);
        p.drawText(QRectF(0, 38, width(), 22), Qt::AlignHCenter | Qt::AlignTop, text());
    }

private:
    ShellIcons::Kind m_kind;
};

// Indexed by AppShell::Section, so the order must follow that enum. A section added there without
// an icon here still compiles, and its entry is then zero-filled.
const ShellIcons::Kind kRailIcons[AppShell::SectionCount] = {
    ShellIcons::Home, ShellIcons::Dashboard, ShellIcons::People, ShellIcons::Help,
    ShellIcons::ContactSupport, ShellIcons::Person, ShellIcons::Backup,
};

} // namespace

// The order matters: the registries and the loader go into m_services before selectSection builds
// the first page, because pages are given m_services as it stands then. The bar, rail and content
// layout must also exist before retranslate and selectSection use them.
AppShell::AppShell(const Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_repository(new ClientRepository(services.backend, this))
{
    setObjectName(QStringLiteral("appShell"));
    // The session's staff years: every page opened inside the shell shares this one.
    m_pessoalRegistry = new PessoalLoadRegistry(this);
    m_services.pessoal = m_pessoalRegistry;
    // The same for the budget years, and the loads that fill a year before a page reads it.
    m_services.pressupostos = new PressupostosLoadRegistry(services.backend, this);
    m_services.loader = new ClienteAnoLoader(services.backend, m_services.pressupostos, m_pessoalRegistry, this);
    // The wallet years and their writes, likewise shared; the same loads bring the stored wallets in.
    m_carteiraRegistry = new CarteiraLoadRegistry(this);
    m_services.carteira = m_carteiraRegistry;
    m_services.loader->addDocument(std::make_shared<CarteiraLoaderDocument>(m_carteiraRegistry));
    m_logoutFlow = new PessoalLogoutFlow(services.backend, m_pessoalRegistry, this);
    m_logoutFlow->setBudgetRegistry(m_services.pressupostos);
    // The lambda keeps a copy of the constructor's argument, not of m_services, so the registries
    // added above are not in it.
    m_weeklyBackup = new WeeklyBackupRun(services.backend, services.secrets,
                                         [services] { return currentUserFileContext(services); }, this);
    // The pages above the section's first one close before the sign-out, so their saves go first.
    m_logoutFlow->setClosePages([this] {
        if (m_sectionStack)
            m_sectionStack->popToRoot();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopBar());

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildRail());
    auto *divider = new _Divider(this);
    divider->setObjectName(QStringLiteral("railDivider"));
    row->addWidget(divider);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("shellContent"));
    m_contentLayout = new QHBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_content, 1);
    layout->addLayout(row, 1);
    layout->addWidget(buildFooter());

    connect(m_repository, &ClientRepository::clientesChanged, this, &AppShell::clientesChanged);
    connect(m_repository, &ClientRepository::message, this, &AppShell::_snack);
    // The UI state may be null. The frame then stays in Portuguese with the dark theme's icon, as
    // t() and refreshIcons decide.
    if (m_services.ui) {
        connect(m_services.ui, &UiState::langChanged, this, &AppShell::retranslate);
        connect(m_services.ui, &UiState::themeChanged, this, &AppShell::refreshIcons);
    }
    retranslate();
    // m_selectedIndex is still -1, so Home passes the same-index check and its page is built.
    // sectionChanged goes out here too, before code outside the constructor can have connected to
    // it.
    selectSection(Home);

    // The list load first, then the weekly backup check; neither is waited for.
    _autoBackupTimer.setInterval(kAutoBackupIntervalMs);
    connect(&_autoBackupTimer, &QTimer::timeout, this, &AppShell::_maybeRunAutoBackup);
    _autoBackupTimer.start();
    // A zero timer waits for the event loop, so the constructor has returned before the load
    // begins. With the shell as context, the call is dropped if the shell goes first.
    QTimer::singleShot(0, this, [this] { _loadClientesFromDb(); });
    QTimer::singleShot(0, this, &AppShell::_maybeRunAutoBackup);
}

AppShell::~AppShell()
{
    _autoBackupTimer.stop();
}

AppShell *AppShell::of(const QWidget *w)
{
    // Starts at the parent, so a shell passed in does not find itself, and a null widget gives
    // null.
    for (QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto *shell = qobject_cast<AppShell *>(p))
            return shell;
    }
    return nullptr;
}

// Both texts are read as UTF-8, which the accented literals need.
QString AppShell::t(const char *pt, const char *en) const
{
    const bool isPt = !m_services.ui || m_services.ui->isPt();
    return QString::fromUtf8(isPt ? pt : en);
}

QWidget *AppShell::buildTopBar()
{
    auto *bar = new _BorderedBar(true, this);
    bar->setObjectName(QStringLiteral("topBar"));
    bar->setFixedHeight(kTopBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 0, 12, 1);
    row->setSpacing(0);

    auto *title = new QLabel(QStringLiteral("Folvarin"), bar);
    title->setObjectName(QStringLiteral("shellTitle"));
    QFont tf = title->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.6);
    tf.setWeight(QFont::Black);
    title->setFont(tf);
    row->addWidget(title);
    row->addSpacing(10);

    m_subtitle = new _Badge(QStringLiteral("Financial Management"), bar);
    m_subtitle->setObjectName(QStringLiteral("shellSubtitle"));
    QFont sf = m_subtitle->font();
    sf.setPointSizeF(sf.pointSizeF() * 0.8);
    m_subtitle->setFont(sf);
    m_subtitle->setContentsMargins(10, 3, 10, 3);
    m_subtitle->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(m_subtitle, 0, Qt::AlignVCenter);
    row->addStretch(1);

    row->addWidget(new _LangPill(m_services.ui, bar), 0, Qt::AlignVCenter);
    row->addSpacing(10);

    m_themeButton = new QToolButton(bar);
    m_themeButton->setObjectName(QStringLiteral("themeButton"));
    m_themeButton->setAutoRaise(true);
    m_themeButton->setIconSize(QSize(22, 22));
    m_themeButton->setFixedSize(40, 40);
    m_themeButton->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_themeButton);
    connect(m_themeButton, &QToolButton::clicked, this, [this] {
        // Only the state is changed here; the button's icon follows through themeChanged and
        // refreshIcons.
        if (m_services.ui)
            m_services.ui->setDark(!m_services.ui->isDark());
    });

    m_logoutButton = new QToolButton(bar);
    m_logoutButton->setObjectName(QStringLiteral("logoutButton"));
    m_logoutButton->setAutoRaise(true);
    m_logoutButton->setIconSize(QSize(22, 22));
    m_logoutButton->setFixedSize(40, 40);
    m_logoutButton->setCursor(Qt::PointingHandCursor);
    m_logoutButton->setToolTip(QStringLiteral("Terminar sessão"));
    row->addWidget(m_logoutButton);
    connect(m_logoutButton, &QToolButton::clicked, this, &AppShell::_handleLogout);
    return bar;
}

QWidget *AppShell::buildRail()
{
    auto *rail = new QWidget(this);
    rail->setObjectName(QStringLiteral("navigationRail"));
    rail->setFixedWidth(96);
    auto *col = new QVBoxLayout(rail);
    col->setContentsMargins(4, 12, 4, 12);
    col->setSpacing(4);
    m_rail = new QButtonGroup(this);
    m_rail->setExclusive(true);
    for (int i = 0; i < SectionCount; ++i) {
        auto *dest = new _RailDestination(kRailIcons[i], rail);
        dest->setObjectName(QStringLiteral("railButton_%1").arg(i));
        // The button's id is its section index, which lets idClicked feed selectSection directly
        // and m_rail->button(index) find the button again.
        m_rail->addButton(dest, i);
        col->addWidget(dest, 0, Qt::AlignHCenter);
    }
    col->addStretch(1);
    // idClicked comes from clicks and not from setChecked(), so the check mark set inside
    // selectSection does not call it again.
    connect(m_rail, &QButtonGroup::idClicked, this, &AppShell::selectSection);
    return rail;
}

QWidget *AppShell::buildFooter()
{
    auto *footer = new _BorderedBar(false, this);
    footer->setObjectName(QStringLiteral("shellFooter"));
    footer->setFixedHeight(kFooterHeight);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 1, 20, 0);
    row->setSpacing(0);
    auto *maker = new _ElidedLabel(QStringLiteral("Desenvolvido por Sorvani (2026)"), footer);
    maker->setObjectName(QStringLiteral("footerMaker"));
    maker->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont mf = maker->font();
    mf.setPointSizeF(mf.pointSizeF() * 0.85);
    maker->setFont(mf);
    maker->setForegroundRole(QPalette::PlaceholderText);
    // Takes the spare width, and as an elided label it can give way down to 24 units when the
    // window is narrow, leaving room for the build information.
    row->addWidget(maker, 1);
    row->addSpacing(12);
    row->addWidget(new BuildInfoFooter(m_services.ui, footer), 0, Qt::AlignVCenter);
    return footer;
}

// An index outside the sections gives an empty title.
QString AppShell::sectionTitle(int index) const
{
    switch (index) {
    case Home: return t("Início", "Home");
    case Dashboard: return QStringLiteral("Dashboard");
    case Clients: return t("Clientes", "Clients");
    case Help: return t("Ajuda", "Help");
    case Contacts: return t("Contactos", "Contacts");
    case Account: return t("Conta", "Account");
    case Backups: return QStringLiteral("Backups");
    default: return {};
    }
}

// Makes the page without a parent; selectSection pushes it onto the new stack at once. The index
// must already be in range, since whatever matches no branch ends at the backup page. The language
// is read here, at the time of building.
QWidget *AppShell::buildSectionPage(int index)
{
    const AppLang lang = m_services.ui ? m_services.ui->lang() : AppLang::pt;
    if (index == Clients) {
        auto *page = new ClientesPage(m_services, m_repository, lang);
        connect(page, &ClientesPage::openRequested, this, &AppShell::openCliente);
        return page;
    }
    if (index == Home || index == Dashboard) {
        // The return type is written out because a lambda would otherwise return a copy of the
        // list. As it is, the page reads the repository's present list at each call.
        auto clientes = [this]() -> const ClienteList & { return this->clientes(); };
        auto select = [this](int i) { selectSection(i); };
        if (index == Home) {
            auto *home = new HomePage(m_services, clientes, select);
            // The connection ends with the page, so a section that was left gets no more
            // refreshes.
            connect(this, &AppShell::clientesChanged, home, &HomePage::refreshSoon);
            return home;
        }
        auto *dashboard = new DashboardPage(m_services, clientes, select);
        connect(this, &AppShell::clientesChanged, dashboard, &DashboardPage::refreshSoon);
        return dashboard;
    }
    if (index == Contacts)
        return new ContactosPage(m_services, lang);
    if (index == Help)
        return new AjudaPage(m_services, lang);
    if (index == Account) {
        ClientAreaPage::Callbacks cb;
        // Runs from inside the account page and replaces that very page, which is why
        // selectSection deletes the old stack later and not at once.
        cb.onGoContacts = [this] { selectSection(Contacts); };
        cb.onExportAccountData = [this](std::function<void()> done) {
            AccountExportFlow::run(this, m_services, std::move(done));
        };
        cb.onOpenBackups = [this] { selectSection(Backups); };
        return new ClientAreaPage(m_services, lang == AppLang::pt, std::move(cb));
    }
    // Backups.
    auto clientes = [this]() -> const ClienteList & { return this->clientes(); };
    // Lets the backup page have the list read again; its `done` travels on to the repository.
    auto reload = [this](std::function<void()> done) { _loadClientesFromDb(std::move(done)); };
    return new BackupRestorePage(m_services, clientes, lang, reload);
}

QWidget *AppShell::sectionPage() const
{
    return m_sectionStack && m_sectionStack->count() > 0 ? m_sectionStack->widget(0) : nullptr;
}

void AppShell::selectSection(int index)
{
    // Besides bad indexes this stops a click on the section already shown, so its page and what is
    // open above it stay as they are.
    if (index < 0 || index >= SectionCount || index == m_selectedIndex)
        return;
    if (m_sectionStack) {
        // The pages shown so far close (and may flush what they hold) before they go.
        m_sectionStack->popToRoot();
        // popToRoot leaves the first page standing, so that one is closed here by itself.
        if (QWidget *root = m_sectionStack->top())
            root->close();
        m_contentLayout->removeWidget(m_sectionStack);
        m_sectionStack->hide();
        // The call may come from a button on a page of this stack, and deleting it now would
        // destroy the sender while its signal is still running.
        m_sectionStack->deleteLater();
    }
    // Set before the page is built, so a request for this same section made meanwhile returns at
    // the check above. m_sectionStack is replaced only after the new page has been pushed.
    m_selectedIndex = index;
    auto *stack = new PageStack(m_content);
    stack->setObjectName(QStringLiteral("sectionStack"));
    stack->push(buildSectionPage(index));
    m_contentLayout->addWidget(stack);
    m_sectionStack = stack;
    // Shown in the click's turn: a layout shows a widget it takes on a later turn, beside whatever
    // else comes then (at a start, the client list and the page's first frame).
    stack->show();
    // A click has checked the button already; this is for changes made by code, such as a page's
    // link or openCliente. The exclusive group unchecks the old one.
    if (QAbstractButton *b = m_rail->button(index))
        b->setChecked(true);
    Q_EMIT sectionChanged(index);
}

QAbstractButton *AppShell::railButton(int index) const
{
    return m_rail->button(index);
}

void AppShell::openCliente(const ClientePtr &cliente)
{
    if (!cliente)
        return;
    // When Clients is already on screen its stack is kept, and the client's page goes on top of
    // whatever is open there.
    if (m_selectedIndex != Clients)
        selectSection(Clients);
    if (!m_sectionStack)
        return;
    const AppLang lang = m_services.ui ? m_services.ui->lang() : AppLang::pt;
    auto *page = new ClienteAnosPage(m_services, cliente, lang);
    // A year added or deleted is written with the client's row at once, so it survives a reload.
    QPointer<ClientRepository> repo(m_repository);
    // The repository is a child of the shell and older than the pages, so it may already be gone
    // if a page emits while the shell is being destroyed; the write is then skipped.
    connect(page, &ClienteAnosPage::changed, this, [repo, cliente] {
        if (repo)
            repo->updateCliente(cliente);
    });
    m_sectionStack->push(page);
}

void AppShell::_loadClientesFromDb(std::function<void()> done)
{
    // Only starts the load. The read-ahead below is asked for without waiting for `done`.
    m_repository->_loadClientesFromDb(std::move(done));
    // Home and the Dashboard read the staff of every year once the list is in: asked right behind the
    // list, read as the list is. Any other list load (a restore's) drops what an earlier one read ahead.
    if (m_services.loader) {
        if (m_selectedIndex == Home || m_selectedIndex == Dashboard)
            m_services.loader->readAhead();
        else
            m_services.loader->dropReadAhead();
    }
}

void AppShell::_maybeRunAutoBackup()
{
    // A timer tick that comes while a check is still running is skipped, not queued; the next one
    // comes six hours later.
    if (_autoBackupRunning)
        return;
    // Set before run(), because a callback that came at once would clear the flag first and leave
    // it true for good, blocking later checks.
    _autoBackupRunning = true;
    // The run belongs to the shell: whatever it still waits for when the shell closes is dropped.
    m_weeklyBackup->run([this](const AutoBackupOutcome &) { _autoBackupRunning = false; });
}

void AppShell::_handleLogout()
{
    const AppLang lang = m_services.ui ? m_services.ui->lang() : AppLang::pt;
    QPointer<ClientRepository> repo(m_repository);
    // The list is passed as a function, so the flow gets the clients as they are when it asks, or
    // an empty list if the repository has gone.
    m_logoutFlow->_handleLogout(this, lang, [repo] { return repo ? repo->clientes() : ClienteList{}; });
}

void AppShell::_snack(const QString &text)
{
    queueToast(this, text);
}

// Renews the rail's texts and, through refreshIcons, the theme button's tooltip. The page on
// screen is not touched from here.
void AppShell::retranslate()
{
    for (int i = 0; i < SectionCount; ++i) {
        if (QAbstractButton *b = m_rail->button(i)) {
            b->setText(sectionTitle(i));
            b->setAccessibleName(sectionTitle(i));
        }
    }
    refreshIcons();
}

void AppShell::refreshIcons()
{
    const bool dark = !m_services.ui || m_services.ui->isDark();
    // The colour is drawn into the icons, so they must be made again whenever the palette changes.
    // The theme button shows the theme in use, not the one a click would bring.
    const QColor fg = palette().color(QPalette::WindowText);
    m_themeButton->setIcon(ShellIcons::icon(dark ? ShellIcons::DarkMode : ShellIcons::LightMode, fg));
    m_themeButton->setToolTip(t("Claro/Escuro", "Light/Dark"));
    m_logoutButton->setIcon(ShellIcons::icon(ShellIcons::Logout, fg));
}

void AppShell::changeEvent(QEvent *event)
{
    // A palette change can arrive while the constructor is still at work; m_themeButton is null
    // until buildTopBar has run, and refreshIcons would use it.
    if (event->type() == QEvent::PaletteChange && m_themeButton)
        refreshIcons();
    QWidget::changeEvent(event);
}

} // namespace folvarin
