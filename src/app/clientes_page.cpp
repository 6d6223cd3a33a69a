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

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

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

    connect(m_tiles.add, &QPushButton::clicked, this, &ClientesPage::openCreate);
    if (m_repository)
        connect(m_repository, &ClientRepository::clientesChanged, this, &ClientesPage::rebuild);
    if (m_services.ui)
        connect(m_services.ui, &UiState::langChanged, this, &ClientesPage::setLang);
    rebuild();
}

QString ClientesPage::t(const char *pt, const char *en) const
{
    return QString::fromUtf8(m_lang == AppLang::pt ? pt : en);
}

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
    m_lang = lang;
    rebuild();
}

void ClientesPage::showEvent(QShowEvent *event)
{
    // Coming back from a client's pages: show the years they changed.
    rebuild();
    QWidget::showEvent(event);
}

void ClientesPage::rebuild()
{
    m_tiles.title->setText(t("Clientes", "Clients"));
    m_tiles.add->setText(t("Criar cliente", "New client"));
    m_tiles.empty->setText(t("Ainda não tens clientes.", "No clients yet."));

    m_tiles.clear();
    const ClienteList empty;
    const ClienteList &clientes = m_repository ? m_repository->clientes() : empty;
    for (const ClientePtr &c : clientes)
        m_tiles.list->addWidget(makeTile(c));
    m_tiles.finish(clientes.empty());
}

QWidget *ClientesPage::makeTile(const ClientePtr &cliente)
{
    auto *tile = new TintedCard(m_tiles.host);
    tile->setObjectName(QStringLiteral("clienteTile_") + cliente->id());
    tile->setClickable(true);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 12, 8, 12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *name = new ElidedLabel(cliente->nome(), tile);
    name->setObjectName(QStringLiteral("clienteNome"));
    name->setTextFormat(Qt::PlainText);
    QFont nf = name->font();
    nf.setBold(true);
    nf.setPointSizeF(nf.pointSizeF() * 1.1);
    name->setFont(nf);
    auto *sub = new ElidedLabel(tileSubtitle(*cliente, m_lang), tile);
    sub->setObjectName(QStringLiteral("clienteSubtitle"));
    sub->setTextFormat(Qt::PlainText);
    sub->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(name);
    texts->addWidget(sub);
    row->addLayout(texts, 1);

    auto *more = new QToolButton(tile);
    more->setObjectName(QStringLiteral("clienteMenuButton"));
    more->setAutoRaise(true);
    more->setIcon(ShellIcons::icon(ShellIcons::More, palette().color(QPalette::WindowText)));
    more->setIconSize(QSize(20, 20));
    more->setFixedSize(36, 36);
    more->setCursor(Qt::PointingHandCursor);
    auto *edit = new QAction(t("Editar", "Edit"), tile);
    edit->setObjectName(QStringLiteral("editAction"));
    edit->setData(QStringLiteral("edit"));
    auto *del = new QAction(t("Apagar", "Delete"), tile);
    del->setObjectName(QStringLiteral("deleteAction"));
    del->setData(QStringLiteral("delete"));
    // The menu belongs to the page, not the tile: a list redraw while it is open removes the
    // tile's entries from it instead of deleting the menu under the user.
    connect(more, &QToolButton::clicked, this, [this, more, edit, del] {
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(edit);
        menu->addAction(del);
        menu->popup(more->mapToGlobal(QPoint(0, more->height())));
    });
    row->addWidget(more, 0, Qt::AlignVCenter);

    connect(edit, &QAction::triggered, this, [this, cliente] { openEdit(cliente); });
    connect(del, &QAction::triggered, this, [this, cliente] { askDelete(cliente); });
    connect(tile, &TintedCard::clicked, this, [this, cliente] { Q_EMIT openRequested(cliente); });
    return tile;
}

void ClientesPage::openCreate()
{
    PageStack *stack = PageStack::of(this);
    if (!stack)
        return;
    auto *page = new CriarClientePage(m_services, m_lang);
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

void ClientesPage::askDelete(const ClientePtr &cliente)
{
    if (!cliente)
        return;
    const QString nome = cliente->nome();
    const QString text = m_lang == AppLang::pt
        ? QStringLiteral("Queres mesmo apagar \"%1\"?\n(Isto remove o cliente e os anos associados.)").arg(nome)
        : QStringLiteral("Do you really want to delete \"%1\"?\n(This removes the client and its years.)").arg(nome);
    const bool isPt = m_lang == AppLang::pt;
    ConfirmDialog::ask(this, t("Apagar cliente", "Delete client"), text, t("Cancelar", "Cancel"),
                       t("Apagar", "Delete"), [this, cliente, isPt](bool yes) {
        if (!yes)
            return;
        if (!m_services.backend)
            return;
        const auto session = m_services.backend->currentSession();
        const QString email = session ? session->email.trimmed() : QString();
        requirePasswordConfirmation(this, *m_services.backend, isPt,
                                    QStringLiteral("To delete this client, confirm the password for: ") + email,
                                    QStringLiteral("Para apagar este cliente, confirma a password da conta: ") + email,
                                    [this, id = cliente->id()](bool confirmed) {
            if (confirmed && m_repository)
                m_repository->deleteClienteById(id);
        });
    }, /*destructive=*/true);
}

} // namespace folvarin
