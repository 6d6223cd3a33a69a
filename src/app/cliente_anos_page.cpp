/*
 * Shows the years of one client as a column of tiles and lets the user add, delete or open a year.
 * Adding and deleting edit the shared client object directly, then rebuild() redraws the tiles
 * from it and changed() tells the listeners; the page does not save the client itself. Both edits
 * wait for a dialog that answers later, so their callbacks check the state again before touching
 * the client. The hub page opened from a tile receives the same client pointer.
 */
#include "app/cliente_anos_page.h"

#include "platform/ui/dialog_buttons.h"

#include "platform/ui/app_bar.h"
#include "app/cliente_hub_page.h"
#include "platform/ui/confirm_dialog.h"
#include "platform/ui/filled_button.h"
#include "platform/ui/shell_icons.h"
#include "platform/ui/tinted_card.h"
#include "platform/backend/backend.h"
#include "platform/security_actions.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/ui_state.h"

#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace folvarin {

ClienteAnosPage::ClienteAnosPage(const Services &services, ClientePtr cliente, AppLang lang,
                                 QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_cliente(std::move(cliente))
    , m_lang(lang)
{
    setObjectName(QStringLiteral("clienteAnosPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // A null client is accepted: the bar gets an empty title here, and the methods that need a
    // client return early.
    m_bar = new AppBar(m_cliente ? m_cliente->nome() : QString(), true, this);
    outer->addWidget(m_bar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 18, 20, 12);
    body->setSpacing(14);
    outer->addLayout(body, 1);

    m_tiles = ClienteTileList::build(this, body, QStringLiteral("anosTitle"), QStringLiteral("criarAnoButton"),
                                     QStringLiteral("anosEmpty"));

    connect(m_tiles.add, &QPushButton::clicked, this, &ClienteAnosPage::_addAno);
    if (m_services.ui)
        connect(m_services.ui, &UiState::langChanged, this, &ClienteAnosPage::setLang);
    // Comes last because rebuild() writes into the bar and the tile widgets created above.
    rebuild();
}

QString ClienteAnosPage::t(const char *pt, const char *en) const
{
    // The literals are read as UTF-8, which the accented Portuguese texts need.
    return QString::fromUtf8(m_lang == AppLang::pt ? pt : en);
}

std::vector<int> ClienteAnosPage::candidateYears(const Cliente &cliente, int currentYear)
{
    std::vector<int> out;
    const auto &anos = cliente.anos();
    // Both ends are included and the result is ascending. With 2026 as the current year and a
    // client that has 2025 and 2027, the range 2025 to 2046 gives 20 candidates: 2026, then 2028
    // to 2046.
    for (int y = 2025; y <= currentYear + 20; ++y) {
        if (std::find(anos.begin(), anos.end(), y) == anos.end())
            out.push_back(y);
    }
    return out;
}

void ClienteAnosPage::removeAno(Cliente &cliente, int ano)
{
    auto &anos = cliente.anos();
    auto it = std::find(anos.begin(), anos.end(), ano);
    if (it != anos.end())
        anos.erase(it);
    // Runs even when the year was not in the list; erasing a missing key does nothing.
    cliente.pessoalPorAno().erase(ano);
}

void ClienteAnosPage::setLang(AppLang lang)
{
    m_lang = lang;
    // The texts are set while the widgets are built, so a new language needs the whole list drawn
    // again.
    rebuild();
}

void ClienteAnosPage::rebuild()
{
    m_tiles.title->setText(t("Anos", "Years"));
    m_tiles.add->setText(t("Criar Ano", "New Year"));
    m_tiles.empty->setText(t("Ainda não existem anos criados.", "No years created yet."));
    if (m_cliente)
        m_bar->setTitle(m_cliente->nome());

    // The old tiles go first, otherwise each redraw would add a second set below them.
    m_tiles.clear();
    const std::vector<int> anos = m_cliente ? m_cliente->anos() : std::vector<int>{};
    const QColor fg = palette().color(QPalette::WindowText);
    // Tiles follow the client's own order, without sorting. _addAno appends, so a client with 2025
    // and 2027 that gains 2026 shows 2025, 2027, 2026.
    for (int ano : anos) {
        auto *tile = new TintedCard(m_tiles.host);
        tile->setObjectName(QStringLiteral("anoTile_%1").arg(ano));
        tile->setClickable(true);
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(16, 10, 10, 10);
        auto *label = new QLabel(t("Ano ", "Year ") + QString::number(ano), tile);
        label->setObjectName(QStringLiteral("anoLabel"));
        QFont lf = label->font();
        lf.setBold(true);
        lf.setPointSizeF(lf.pointSizeF() * 1.1);
        label->setFont(lf);
        row->addWidget(label, 1);
        auto *del = new QToolButton(tile);
        del->setObjectName(QStringLiteral("deleteAnoButton"));
        del->setAutoRaise(true);
        del->setToolTip(t("Eliminar", "Delete"));
        del->setIcon(ShellIcons::icon(ShellIcons::Delete, fg));
        del->setIconSize(QSize(20, 20));
        del->setFixedSize(36, 36);
        del->setCursor(Qt::PointingHandCursor);
        row->addWidget(del);
        auto *chevron = new QLabel(tile);
        chevron->setPixmap(ShellIcons::pixmap(ShellIcons::Chevron, fg, false, 20));
        row->addWidget(chevron);
        // The year is captured by value, so a click acts on that year and not on a position in the
        // list, which may have shifted since.
        connect(del, &QToolButton::clicked, this, [this, ano] { _deleteAno(ano); });
        connect(tile, &TintedCard::clicked, this, [this, ano] { openHub(ano); });
        m_tiles.list->addWidget(tile);
    }
    m_tiles.finish(anos.empty());
}

void ClienteAnosPage::_addAno()
{
    if (!m_cliente)
        return;
    // A snapshot taken when the dialog opens. As the years are ascending, the preselected first
    // entry is the earliest one the client lacks.
    const std::vector<int> candidates = candidateYears(*m_cliente, QDate::currentDate().year());
    if (candidates.empty())
        return;

    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("anoDialog"));
    // The dialog is shown with open(), which returns at once, so it has to delete itself after
    // closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(t("Criar Ano", "Create Year"));
    dialog->setMinimumWidth(340);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    auto *heading = new QLabel(t("Criar Ano", "Create Year"), dialog);
    QFont hf = heading->font();
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    hf.setBold(true);
    heading->setFont(hf);
    layout->addWidget(heading);
    auto *combo = new QComboBox(dialog);
    combo->setObjectName(QStringLiteral("anoDialogCombo"));
    // The year is also stored as item data, so the handler reads a number back instead of parsing
    // the shown text.
    for (int y : candidates)
        combo->addItem(QString::number(y), y);
    combo->setCurrentIndex(0);
    layout->addWidget(combo);
    QDialogButtonBox *buttons = makeDialogButtons(
        dialog,
        {{QStringLiteral("anoDialogCancel"), t("Cancelar", "Cancel"), QDialogButtonBox::RejectRole},
         {QStringLiteral("anoDialogCreate"), t("Criar", "Create"), QDialogButtonBox::AcceptRole}},
        QStringLiteral("anoDialogCreate"), false);
    QPushButton *cancel = dialogButton(buttons, QStringLiteral("anoDialogCancel"));
    QPushButton *create = dialogButton(buttons, QStringLiteral("anoDialogCreate"));
    layout->addWidget(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(create, &QPushButton::clicked, dialog, &QDialog::accept);
    // finished is emitted before the deferred deletion of the dialog, so its combo box can still
    // be read here. Having the page as context ends the connection if the page goes first.
    connect(dialog, &QDialog::finished, this, [this, combo](int result) {
        if (result != QDialog::Accepted || !m_cliente || combo->currentIndex() < 0)
            return;
        const int ano = combo->currentData().toInt();
        auto &anos = m_cliente->anos();
        // The candidates date from the opening of the dialog; this second look keeps a year added
        // since then from being listed twice.
        if (std::find(anos.begin(), anos.end(), ano) != anos.end())
            return;
        anos.push_back(ano);
        // The page is redrawn before the signal, so listeners find it already showing the new
        // year.
        rebuild();
        Q_EMIT changed();
    });
    dialog->open();
}

void ClienteAnosPage::_deleteAno(int ano)
{
    if (!m_cliente)
        return;
    // Captured for the later steps, so the question and the password prompt use the same language
    // even if it is switched in between.
    const bool isPt = m_lang == AppLang::pt;
    const QString text = isPt
        ? QStringLiteral("Tem a certeza que quer eliminar o ano %1? Isto remove também os dados associados (ex.: Pessoal).").arg(ano)
        : QStringLiteral("Are you sure you want to delete year %1? This will also remove associated data (e.g., Staff).").arg(ano);
    // Deleting takes two answers in a row: this question, then the password. The year is removed
    // in the innermost callback, so a refusal at either step leaves the client as it was.
    ConfirmDialog::ask(this, t("Eliminar ano", "Delete year"), text, t("Cancelar", "Cancel"),
                       t("Eliminar", "Delete"), [this, ano, isPt](bool yes) {
        if (!yes)
            return;
        // The password step needs the backend, so without one the deletion ends here even after a
        // yes.
        if (!m_services.backend)
            return;
        const auto session = m_services.backend->currentSession();
        // Without a session the e-mail is empty and the prompt simply ends after its colon.
        const QString email = session ? session->email.trimmed() : QString();
        requirePasswordConfirmation(
            this, *m_services.backend, isPt,
            QStringLiteral("To delete year %1, confirm the password for: ").arg(ano) + email,
            QStringLiteral("Para eliminar o ano %1, confirma a password da conta: ").arg(ano) + email,
            [this, ano](bool confirmed) {
                // The client is checked again because this runs some time after the tile was
                // clicked.
                if (!confirmed || !m_cliente)
                    return;
                removeAno(*m_cliente, ano);
                rebuild();
                Q_EMIT changed();
            });
    }, /*destructive=*/true);
}

void ClienteAnosPage::openHub(int ano)
{
    PageStack *stack = PageStack::of(this);
    // A page that is not inside a stack has nowhere to open the hub, so the click does nothing.
    if (!stack || !m_cliente)
        return;
    // The hub shares this page's client object and starts in the language in use at the time of
    // the click.
    stack->push(new ClienteHubPage(m_services, m_cliente, ano, m_lang));
}

} // namespace folvarin
