/*
 * Lists the clients as tiles with a menu for editing and deleting, and keeps them in step with the
 * repository. sync() reads the clients into an ordered list of keys and a map from key to client,
 * updates or removes existing tiles, and then placeTiles() builds those near the visible area and
 * positions them by hand. Scrolling, resizing and font changes only call placeTiles(). Tile
 * actions hold a key, not a client, and look the client up when triggered. Creating and editing
 * run in pages pushed on the stack, whose `saved` signal brings the result back.
 */
#include "app/clientes_page.h"

#include "platform/ui/elided_label.h"

#include "app/client_repository.h"
#include "platform/ui/confirm_dialog.h"
#include "app/criar_cliente_page.h"
#include "app/editar_cliente_page.h"
#include "platform/ui/filled_button.h"
#include "platform/ui/shell_icons.h"
#include "platform/ui/tinted_card.h"
#include "platform/backend/backend.h"
#include "platform/security_actions.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/ui_state.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace folvarin {

ClientesPage::ClientesPage(const Services &services, ClientRepository *repository, AppLang lang,
                           QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_repository(repository)
    , m_lang(lang)
{
    setObjectName(QStringLiteral("clientesPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 12);
    layout->setSpacing(14);

    m_tiles = ClienteTileList::build(this, layout, QStringLiteral("clientesTitle"),
                                     QStringLiteral("criarClienteButton"), QStringLiteral("clientesEmpty"));
    // The tiles are placed by hand: only those in view are built.
    delete m_tiles.list;
    m_tiles.list = nullptr;
    // The viewport's resize gives the real tile width, which also changes when a scroll bar
    // appears, so it is watched instead of the page's own size.
    m_tiles.scroll->viewport()->installEventFilter(this);
    connect(m_tiles.scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &ClientesPage::placeTiles);

    connect(m_tiles.add, &QPushButton::clicked, this, &ClientesPage::openCreate);
    if (m_repository)
        connect(m_repository, &ClientRepository::clientesChanged, this, &ClientesPage::sync);
    if (m_services.ui)
        connect(m_services.ui, &UiState::langChanged, this, &ClientesPage::setLang);
    retranslate();
    sync();
}

QString ClientesPage::t(const char *pt, const char *en) const
{
    return QString::fromUtf8(m_lang == AppLang::pt ? pt : en);
}

// Gives two lines, for example "NIF: 123456789 • Ana" and "Anos: 2023, 2024". A client without
// years shows "-" in their place.
QString ClientesPage::tileSubtitle(const Cliente &cliente, AppLang lang)
{
    QStringList anos;
    for (int ano : cliente.anos())
        anos << QString::number(ano);
    const QString years = anos.isEmpty() ? QStringLiteral("-") : anos.join(QStringLiteral(", "));
    return QStringLiteral("NIF: ") + cliente.nif() + QStringLiteral(" • ") + cliente.responsavel()
        + QLatin1Char('\n') + (lang == AppLang::pt ? QStringLiteral("Anos: ") : QStringLiteral("Years: "))
        + years;
}

void ClientesPage::setLang(AppLang lang)
{
    if (lang == m_lang)
        return;
    m_lang = lang;
    retranslate();
}

void ClientesPage::retranslate()
{
    m_tiles.title->setText(t("Clientes", "Clients"));
    m_tiles.add->setText(t("Criar cliente", "New client"));
    m_tiles.empty->setText(t("Ainda não tens clientes.", "No clients yet."));
    // Only built tiles need new texts; one built later takes the current language in makeTile()
    // and showTexts().
    for (Tile &tile : m_tileOf) {
        tile.edit->setText(t("Editar", "Edit"));
        tile.del->setText(t("Apagar", "Delete"));
        showTexts(tile);
    }
}

void ClientesPage::showEvent(QShowEvent *event)
{
    // Coming back from a client's pages: show the years they changed.
    sync();
    QWidget::showEvent(event);
}

void ClientesPage::changeEvent(QEvent *event)
{
    // A theme change: the menu buttons' icon takes the new text colour.
    if (event->type() == QEvent::PaletteChange && m_moreIconColor != palette().color(QPalette::WindowText)) {
        // moreIcon() also stores the new colour, so the comparison above has to come before this
        // call. Further palette events with the same text colour then change nothing.
        const QIcon &icon = moreIcon();
        for (Tile &tile : m_tileOf)
            tile.more->setIcon(icon);
    }
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Zero marks the height as unknown, so the placeTiles() call below measures a new sample
        // with the new font or style.
        m_tileHeight = 0;
        placeTiles();
    }
    QWidget::changeEvent(event);
}

bool ClientesPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tiles.scroll->viewport() && event->type() == QEvent::Resize)
        placeTiles();
    // The resize is only observed: the event is passed on, so the scroll area still handles it.
    return QWidget::eventFilter(watched, event);
}

int ClientesPage::tileHeight()
{
    // Every tile has the same three lines, each cut to one line: a sample tile gives the height.
    if (m_tileHeight <= 0) {
        ClienteFields f;
        f.nome = QStringLiteral("X");
        // The sample goes through makeTile() and showTexts() like a real tile, so it has the same
        // fonts and margins. Its empty key is never entered in the maps, and it is deleted right
        // after measuring.
        Tile probe = makeTile(QString(), std::make_shared<Cliente>(std::move(f)));
        showTexts(probe);
        // At least 1, because 0 means "not measured" and would cause a new sample at every call.
        m_tileHeight = std::max(1, probe.card->sizeHint().height());
        delete probe.card;
    }
    return m_tileHeight;
}

// Sizes the host for all clients, so the scroll bar is right even where no tile exists, then
// builds the missing tiles near the view and positions the built ones. With tiles 70 px high the
// step is 80, and 100 clients need 100 * 80 - 10 = 7990 px, as no gap follows the last.
void ClientesPage::placeTiles()
{
    constexpr int kTileGap = 10;
    const int n = int(m_order.size());
    if (n == 0) {
        m_tiles.host->setMinimumHeight(0);
        return;
    }
    const int step = tileHeight() + kTileGap;
    m_tiles.host->setMinimumHeight(n * step - kTileGap);
    QWidget *viewport = m_tiles.scroll->viewport();
    const int top = m_tiles.scroll->verticalScrollBar()->value();
    // A screenful around the one in view, so a scroll rarely waits for a tile.
    const int reach = viewport->height();
    // With a step of 80, a viewport of 400 and the scroll position at 800, first is (800 - 400) /
    // 80 = 5 and last is (800 + 800) / 80 = 20, while about rows 10 to 14 are in view. Both ends
    // are clamped to the list.
    const int first = std::max(0, (top - reach) / step);
    const int last = std::min(n - 1, (top + 2 * reach) / step);
    const int width = viewport->width();
    // Runs over all rows, not just the window: tiles built earlier are kept after scrolling away,
    // and they too must move when the order or the width changes.
    for (int i = 0; i < n; ++i) {
        const QString &key = m_order[std::size_t(i)];
        auto it = m_tileOf.find(key);
        if (it == m_tileOf.end()) {
            if (i < first || i > last)
                continue;
            // The key must be in m_clienteOf, since makeTile() uses the client without a null
            // check. sync() ensures this by replacing the order and the map together before it
            // calls here.
            it = m_tileOf.insert(key, makeTile(key, m_clienteOf.value(key)));
            showTexts(*it);
        }
        const QRect place(0, i * step, width, step - kTileGap);
        if (it->card->geometry() != place)
            it->card->setGeometry(place);
        // A child added to a parent that is already visible stays hidden until it is shown. If the
        // host is not visible yet, showing the host will show its tiles as well.
        if (it->card->isHidden() && m_tiles.host->isVisible())
            it->card->show();
    }
}

// One icon is shared by all tiles and drawn again only when the text colour has changed.
const QIcon &ClientesPage::moreIcon()
{
    const QColor color = palette().color(QPalette::WindowText);
    if (m_moreIcon.isNull() || color != m_moreIconColor) {
        m_moreIconColor = color;
        m_moreIcon = ShellIcons::icon(ShellIcons::More, color);
    }
    return m_moreIcon;
}

// Returns null for a key no longer in the list, which the tile actions test before doing anything.
ClientePtr ClientesPage::clienteOf(const QString &key) const
{
    return m_clienteOf.value(key);
}

void ClientesPage::showTexts(Tile &tile)
{
    // Requires a tile with a client. Texts are compared first, so a sync that changes nothing does
    // not touch the labels.
    const Cliente &c = *tile.cliente;
    if (tile.name->text() != c.nome())
        tile.name->setText(c.nome());
    const QString sub = tileSubtitle(c, m_lang);
    if (tile.sub->text() != sub)
        tile.sub->setText(sub);
}

// Brings the page in line with the repository while reusing tiles whose key still exists. Without
// a repository it works on an empty list, which removes the tiles and shows the empty text.
void ClientesPage::sync()
{
    const ClienteList empty;
    const ClienteList &clientes = m_repository ? m_repository->clientes() : empty;

    std::vector<QString> order;
    order.reserve(clientes.size());
    QHash<QString, ClientePtr> clienteOf;
    clienteOf.reserve(qsizetype(clientes.size()));
    QHash<QString, int> seen;
    for (const ClientePtr &c : clientes) {
        if (!c)
            continue;
        // The key is the id, made unique when an id repeats: the first "a" stays "a", the second
        // becomes "a", the separator character and "1". Each entry thus gets its own tile, and the
        // plain id still belongs to the first.
        const int n = seen[c->id()]++;
        QString key = n == 0 ? c->id() : c->id() + QChar(0x1f) + QString::number(n);
        clienteOf.insert(key, c);
        order.push_back(std::move(key));
    }
    // Tiles of clients gone from the list go; the others show their client's current object.
    for (auto it = m_tileOf.begin(); it != m_tileOf.end();) {
        const auto found = clienteOf.constFind(it.key());
        if (found == clienteOf.constEnd()) {
            TintedCard *card = it->card;
            // Hidden at once because deleteLater() keeps the card alive until the event loop runs,
            // and it would otherwise still be seen in its old place.
            card->hide();
            card->deleteLater();
            it = m_tileOf.erase(it);
            continue;
        }
        // The repository may hold a new object under the same key, so the pointer is replaced
        // before the texts are read from it.
        it->cliente = found.value();
        showTexts(*it);
        ++it;
    }
    // The new order and map are stored only after the tiles were compared with them, and before
    // placeTiles(), which reads both.
    m_order = std::move(order);
    m_clienteOf = std::move(clienteOf);
    m_tiles.showEmpty(m_order.empty());
    placeTiles();
}

// Builds the widgets of one tile and connects its actions, but leaves the name and subtitle blank:
// the caller must run showTexts() next. `cliente` must not be null.
ClientesPage::Tile ClientesPage::makeTile(const QString &key, const ClientePtr &cliente)
{
    Tile made;
    made.cliente = cliente;
    auto *tile = new TintedCard(m_tiles.host);
    made.card = tile;
    tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    tile->setObjectName(QStringLiteral("clienteTile_") + cliente->id());
    tile->setClickable(true);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 12, 8, 12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    made.name = new ElidedLabel(tile);
    made.name->setObjectName(QStringLiteral("clienteNome"));
    made.name->setTextFormat(Qt::PlainText);
    QFont nf = made.name->font();
    nf.setBold(true);
    nf.setPointSizeF(nf.pointSizeF() * 1.1);
    made.name->setFont(nf);
    made.sub = new ElidedLabel(tile);
    made.sub->setObjectName(QStringLiteral("clienteSubtitle"));
    made.sub->setTextFormat(Qt::PlainText);
    made.sub->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(made.name);
    texts->addWidget(made.sub);
    row->addLayout(texts, 1);

    auto *more = new QToolButton(tile);
    made.more = more;
    more->setObjectName(QStringLiteral("clienteMenuButton"));
    more->setAutoRaise(true);
    more->setIcon(moreIcon());
    more->setIconSize(QSize(20, 20));
    more->setFixedSize(36, 36);
    more->setCursor(Qt::PointingHandCursor);
    // The actions live as long as the tile and are reused each time the menu opens; the menu
    // itself is created on each click and deletes itself when closed.
    auto *edit = new QAction(t("Editar", "Edit"), tile);
    made.edit = edit;
    edit->setObjectName(QStringLiteral("editAction"));
    edit->setData(QStringLiteral("edit"));
    auto *del = new QAction(t("Apagar", "Delete"), tile);
    made.del = del;
    del->setObjectName(QStringLiteral("deleteAction"));
    del->setData(QStringLiteral("delete"));
    // The menu belongs to the page, not the tile: a tile removed while it is open takes its
    // entries out of it instead of deleting the menu under the user.
    connect(more, &QToolButton::clicked, this, [this, more, edit, del] {
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(edit);
        menu->addAction(del);
        menu->popup(more->mapToGlobal(QPoint(0, more->height())));
    });
    row->addWidget(more, 0, Qt::AlignVCenter);

    // The tile follows its client across reloads: the actions ask for the object it shows now.
    connect(edit, &QAction::triggered, this, [this, key] {
        if (const ClientePtr c = clienteOf(key))
            openEdit(c);
    });
    connect(del, &QAction::triggered, this, [this, key] {
        if (const ClientePtr c = clienteOf(key))
            askDelete(c);
    });
    connect(tile, &TintedCard::clicked, this, [this, key] {
        if (const ClientePtr c = clienteOf(key))
            Q_EMIT openRequested(c);
    });
    return made;
}

void ClientesPage::openCreate()
{
    PageStack *stack = PageStack::of(this);
    if (!stack)
        return;
    auto *page = new CriarClientePage(m_services, m_lang);
    // The form can stay open for long, so the repository is held through a guarded pointer and
    // checked again on saving. The page is the connection's context, so a save after its
    // destruction no longer runs the handler.
    QPointer<ClientRepository> repo(m_repository);
    connect(page, &CriarClientePage::saved, this, [stack, repo](const ClientePtr &cliente) {
        stack->pop();
        if (repo)
            repo->addCliente(cliente);
    });
    stack->push(page);
}

void ClientesPage::openEdit(const ClientePtr &cliente)
{
    PageStack *stack = PageStack::of(this);
    if (!stack || !cliente)
        return;
    auto *page = new EditarClientePage(m_services, cliente, m_lang);
    QPointer<ClientRepository> repo(m_repository);
    // The lambda keeps its own shared pointer to the client, so the object lives until the edit is
    // saved even if a reload drops it from the list. `result` only carries the edited texts.
    connect(page, &EditarClientePage::saved, this, [stack, repo, cliente](const ClientePtr &result) {
        stack->pop();
        // The edited object takes the five texts; its id, years, type, language and per-year
        // data stay, so the pages already holding it keep working on the same client.
        ClientRepository::applyEdit(*cliente, result->fields());
        if (repo)
            repo->updateCliente(cliente);
    });
    stack->push(page);
}

// Deletion passes two steps in order, a yes/no question and then the account's password, and stops
// at the first that is not confirmed. The repository is reached only in the innermost callback.
void ClientesPage::askDelete(const ClientePtr &cliente)
{
    if (!cliente)
        return;
    const QString nome = cliente->nome();
    const QString text = m_lang == AppLang::pt
        ? QStringLiteral("Queres mesmo apagar \"%1\"?\n(Isto remove o cliente e os anos associados.)").arg(nome)
        : QStringLiteral("Do you really want to delete \"%1\"?\n(This removes the client and its years.)").arg(nome);
    // Taken now and captured, so the password prompt has the same language as the question even if
    // the setting changes in between.
    const bool isPt = m_lang == AppLang::pt;
    ConfirmDialog::ask(this, t("Apagar cliente", "Delete client"), text, t("Cancelar", "Cancel"),
                       t("Apagar", "Delete"), [this, cliente, isPt](bool yes) {
        if (!yes)
            return;
        // Without a backend the password cannot be confirmed, so nothing is deleted.
        if (!m_services.backend)
            return;
        const auto session = m_services.backend->currentSession();
        // With no session the prompt is still shown, only with no address after the colon.
        const QString email = session ? session->email.trimmed() : QString();
        requirePasswordConfirmation(this, *m_services.backend, isPt,
                                    QStringLiteral("To delete this client, confirm the password for: ") + email,
                                    QStringLiteral("Para apagar este cliente, confirma a password da conta: ") + email,
                                    [this, id = cliente->id()](bool confirmed) {
            // Deletes by the captured id, so the client need not still be in the list shown. The
            // repository is tested again because this runs after the user has answered.
            if (confirmed && m_repository)
                m_repository->deleteClienteById(id);
        });
    }, /*destructive=*/true);
}

} // namespace folvarin
