/*
 * Shows one client and year as a grid of numbered tool cards under a short "fill in first" banner,
 * and opens the tool behind a clicked card. items() is the single source of the cards: rebuild()
 * draws a card from each entry, and a click hands the card's title to _open(), which looks it up
 * in the same list to get the number that selects the page. Title and lookup must therefore use
 * the same language, which is why a language change redraws everything. The opened pages share the
 * hub's services, client and year.
 */
#include "app/cliente_hub_page.h"

#include "backup/client_attachments_page.h"
#include "platform/ui/app_bar.h"
#include "platform/ui/shell_icons.h"
#include "platform/ui/tinted_card.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/ui_state.h"

#include "analysis/diagnostico_page.h"

#include "analysis/relatorio_digital_page.h"
#include "analysis/future_planner_page.h"
#include "planning/demonstracoes_financeiras_page.h"
#include "planning/pessoal_page.h"
#include "planning/pressupostos_sync.h" // the page header's inline accessor needs the complete type
#include "planning/pressupostos_page.h"
#include "planning/visao_geral_page.h"
#include "wallet/carteira_digital_page.h"
#include "simulators/simuladores_veiculos_page.h"
#include "simulators/eni_lda_page.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace folvarin {

namespace {

// The information badge of a card: its description shows after the pointer rests 250 ms.
class InfoBadge : public QLabel
{
public:
    // Shows its text by itself instead of through the widget's tooltip property: entering starts a
    // one-shot timer, its timeout shows the tooltip, and leaving cancels both.
    InfoBadge(const QString &description, QWidget *parent)
        : QLabel(parent)
        , m_description(description)
    {
        setObjectName(QStringLiteral("hubInfoBadge"));
        setFixedSize(36, 36);
        setAlignment(Qt::AlignCenter);
        setCursor(Qt::WhatsThisCursor);
        // The description is otherwise visible only on hover, so it is also given to assistive
        // tools.
        setAccessibleDescription(description);
        m_timer.setSingleShot(true);
        m_timer.setInterval(250);
        // The tooltip is anchored at the middle of the bottom edge, which is (18, 36) in the 36 px
        // badge, and is tied to this widget.
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            QToolTip::showText(mapToGlobal(QPoint(width() / 2, height())), m_description, this);
        });
        refreshIcon();
    }

    QString description() const { return m_description; }

protected:
    void enterEvent(QEnterEvent *event) override
    {
        m_timer.start();
        QLabel::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        // Stopping the timer matters when the pointer leaves within the 250 ms: without it the
        // tooltip would appear after the pointer has gone.
        m_timer.stop();
        QToolTip::hideText();
        QLabel::leaveEvent(event);
    }
    bool event(QEvent *e) override
    {
        // The badge shows its own tooltip on its own delay.
        if (e->type() == QEvent::ToolTip)
            return true;
        // The pixmap has the highlight colour drawn into it, so it does not follow a theme change
        // and must be made again.
        if (e->type() == QEvent::PaletteChange)
            refreshIcon();
        return QLabel::event(e);
    }
    void paintEvent(QPaintEvent *event) override
    {
        // The tinted background is painted first and the label then draws its icon over it. Both
        // colours are read from the palette at each paint, so unlike the icon they need no
        // refresh.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = palette().color(QPalette::Highlight);
        tint.setAlphaF(0.12);
        QColor border = palette().color(QPalette::Highlight);
        border.setAlphaF(0.35);
        p.setPen(QPen(border, 1));
        p.setBrush(tint);
        // Moving each edge in by half a pixel centres the 1 px border on whole pixels and keeps it
        // inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        // QLabel::paintEvent opens its own painter on this widget, and only one may be active at a
        // time, so this one has to end first.
        p.end();
        QLabel::paintEvent(event);
    }

private:
    void refreshIcon() { setPixmap(ShellIcons::pixmap(ShellIcons::Info, palette().color(QPalette::Highlight), false, 18)); }

    QString m_description;
    QTimer m_timer;
};

} // namespace

ClienteHubPage::ClienteHubPage(const Services &services, ClientePtr cliente, int ano, AppLang lang,
                               QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_cliente(std::move(cliente))
    , m_ano(ano)
    , m_lang(lang)
{
    setObjectName(QStringLiteral("clienteHubPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_bar = new AppBar(QString(), true, this);
    outer->addWidget(m_bar);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("hubScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    m_body = new QWidget(scroll);
    scroll->setWidget(m_body);
    auto *layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(12);

    // Without a UI state the hub still works, but keeps the language it was built with.
    if (m_services.ui)
        connect(m_services.ui, &UiState::langChanged, this, &ClienteHubPage::setLang);
    // Has to come last: rebuild() uses the bar, the body and the body's layout created above.
    rebuild();
}

QString ClienteHubPage::t(const char *pt, const char *en) const
{
    return QString::fromUtf8(m_lang == AppLang::pt ? pt : en);
}

// The titles double as keys for _open(), so they must be distinct within each language. The
// numbers are the cases of its switch: a new card needs an entry here and a case there, and a
// renumbered one needs both changed.
std::vector<ClienteHubPage::_HubItem> ClienteHubPage::items(AppLang lang)
{
    const bool pt = lang == AppLang::pt;
    auto s = [pt](const char *p, const char *e) { return QString::fromUtf8(pt ? p : e); };
    return {
        {1, s("Pessoal", "Staff"), ShellIcons::Badge,
         s("Regista colaboradores, custos (14 meses), produtividade e rentabilidade por pessoa.",
           "Manage staff, 14\u2011month costs, productivity and per\u2011person profitability.")},
        {2, s("Pressupostos", "Assumptions"), ShellIcons::Sliders,
         s("Insere faturação, custos e variáveis-base. Alimenta a Visão Geral, Demonstrações, Diagnóstico e Relatórios.",
           "Enter revenue, costs and base assumptions. Feeds Overview, Statements, Diagnostics and Reports.")},
        {3, s("Visão Geral", "Overview"), ShellIcons::Dashboard,
         s("Dashboard do cliente/ano com KPIs e visão rápida do desempenho.",
           "Client/year dashboard with KPIs and quick performance view.")},
        {4, s("Demonstrações Financeiras", "Financial Statements"), ShellIcons::Receipt,
         s("Demonstrações: DR, Balanço e Fluxo de Caixa (com base em Pessoal + Pressupostos).",
           "Statements: P&L, Balance Sheet and Cash Flow (based on Staff + Assumptions).")},
        {5, s("Carteira Digital", "Wallet"), ShellIcons::Wallet,
         s("Acompanha investimentos (ex.: cripto, ações, etc.) e respetivo desempenho.",
           "Track investments (e.g., crypto, stocks, etc.) and performance.")},
        {6, s("Simuladores Veículos", "Vehicle Simulators"), ShellIcons::Car,
         s("Simula compra/leasing e impacto: amortização, desvalorização, custo mensal e custo por km.",
           "Simulate purchase/leasing and impact: depreciation, devaluation, monthly cost and cost per km.")},
        {7, s("Projetar o Futuro", "Future Planner"), ShellIcons::TrendingUp,
         s("Projeções e cenários para os próximos anos, com base nos dados atuais.",
           "Forward projections and scenarios for upcoming years, based on current data.")},
        {8, s("ENI vs LDA", "Sole Trader vs Ltd"), ShellIcons::Scale,
         s("Comparador ENI vs Lda: impostos estimados e recomendação por cenários.",
           "Sole Trader vs Ltd comparator: estimated taxes and scenario-based recommendation.")},
        {9, s("Relatório", "Report"), ShellIcons::Pdf,
         s("Gera relatório em PDF e síntese para partilha.",
           "Generate a PDF report and shareable summary.")},
        {10, s("Anexos", "Attachments"), ShellIcons::Attach,
         s("Guarda e organiza anexos (documentos e relatórios) por cliente e ano.",
           "Store and organize attachments (documents and reports) per client and year.")},
        {11, s("Diagnóstico", "Diagnostics"), ShellIcons::HealthShield,
         s("Interpretação e notas de diagnóstico com base nos dados do cliente.",
           "Diagnostics notes and interpretation based on client data.")},
    };
}

void ClienteHubPage::setLang(AppLang lang)
{
    // The language is stored before the rebuild, because the new cards take their titles from it
    // and _open() later compares against the same member.
    m_lang = lang;
    rebuild();
}

// Redraws everything below the app bar from the current client, year and language. It can run any
// number of times, since it empties the layout before filling it again.
void ClienteHubPage::rebuild()
{
    m_bar->setTitle((m_cliente ? m_cliente->nome() : QString()) + QStringLiteral(" • ")
                    + QString::number(m_ano));
    // The cast holds because the constructor gives the body a QVBoxLayout and nothing here
    // replaces it.
    auto *layout = static_cast<QVBoxLayout *>(m_body->layout());
    // takeAt() hands over the layout item but not the widget in it, so the two are disposed of
    // separately. Widgets go through deleteLater() and live until control returns to the event
    // loop. The trailing stretch has neither widget nor layout, and only its item is deleted.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        else if (QLayout *l = item->layout()) {
            // A nested layout does not own the widgets placed in it, so they are released one by
            // one before the layout itself goes.
            while (QLayoutItem *inner = l->takeAt(0)) {
                if (inner->widget())
                    inner->widget()->deleteLater();
                delete inner;
            }
        }
        delete item;
    }
    layout->addWidget(_preReqBanner());
    auto *cards = new QWidget(m_body);
    cards->setObjectName(QStringLiteral("hubCards"));
    // The cards have a fixed size; the flow layout arranges them within the width there is, with
    // 12 px between them.
    auto *flow = new FlowLayout(cards, 12, 12);
    for (const _HubItem &item : items(m_lang))
        flow->addWidget(_hubButton(item));
    layout->addWidget(cards);
    layout->addStretch(1);
}

QWidget *ClienteHubPage::_preReqBanner()
{
    auto *card = new TintedCard(m_body);
    card->setObjectName(QStringLiteral("preReqBanner"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    auto *icon = new QLabel(card);
    icon->setPixmap(ShellIcons::pixmap(ShellIcons::Info, palette().color(QPalette::Highlight), false, 24));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *heading = new QLabel(t("Antes de visualizar resultados, preenche primeiro:",
                                 "Before viewing results, fill in first:"), card);
    heading->setObjectName(QStringLiteral("preReqHeading"));
    // Takes the label's own font and changes only the weight, so family and size still follow the
    // application's font.
    QFont hf = heading->font();
    hf.setBold(true);
    heading->setFont(hf);
    auto *line = new QLabel(QStringLiteral("1) ") + t("Pessoal", "Staff") + QStringLiteral("    2) ")
                                + t("Pressupostos", "Assumptions"), card);
    line->setObjectName(QStringLiteral("preReqLine"));
    auto *note = new QLabel(t("Isto garante que os cálculos e relatórios ficam consistentes.",
                              "This ensures calculations and reports stay consistent."), card);
    note->setObjectName(QStringLiteral("preReqNote"));
    QFont nf = note->font();
    // Scales relative to the current font: a 10 pt base gives 8.5 pt.
    nf.setPointSizeF(nf.pointSizeF() * 0.85);
    note->setFont(nf);
    note->setForegroundRole(QPalette::PlaceholderText);
    // Settings common to the three labels: plain text, so nothing in them is read as markup, and
    // wrapping, so a narrow window makes the banner taller instead of wider.
    for (QLabel *l : {heading, line, note}) {
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        texts->addWidget(l);
    }
    row->addLayout(texts, 1);
    return card;
}

QWidget *ClienteHubPage::_hubButton(const _HubItem &item)
{
    auto *card = new TintedCard(m_body);
    card->setObjectName(QStringLiteral("hubCard_%1").arg(item.number));
    card->setClickable(true);
    card->setFixedSize(340, 120);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(18, 12, 14, 12);
    row->setSpacing(14);
    auto *icon = new QLabel(card);
    // _HubItem keeps the icon as an int, which is turned back into the enum here; items() fills it
    // only with ShellIcons values.
    icon->setPixmap(ShellIcons::pixmap(ShellIcons::Kind(item.icon), palette().color(QPalette::Highlight),
                                       false, 30));
    row->addWidget(icon);
    auto *title = new QLabel(QString::number(item.number) + QStringLiteral(". ") + item.title, card);
    title->setObjectName(QStringLiteral("hubCardTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.05);
    title->setFont(f);
    row->addWidget(title, 1);
    // The badge sits inside the clickable card but has its own cursor and hover text, so the
    // description can be read without opening the tool.
    row->addWidget(new InfoBadge(item.description, card));
    // Copied because `item` refers to an entry of the temporary list in rebuild(), which is gone
    // by the time the card is clicked.
    const QString cardTitle = item.title;
    connect(card, &TintedCard::clicked, this, [this, cardTitle] { _open(cardTitle); });
    return card;
}

// Turns a title into a number, the number into a page, and puts that page on the stack that holds
// the hub. Outside a stack, or without a client, nothing happens; the client check also covers the
// direct `m_cliente->` calls in the cases below.
void ClienteHubPage::_open(const QString &title)
{
    PageStack *stack = PageStack::of(this);
    if (!stack || !m_cliente)
        return;
    // Zero matches no case, so an unknown title leaves `page` null. So does a title in the other
    // language: "Staff" finds nothing while the hub is in Portuguese, where that card is
    // "Pessoal".
    int number = 0;
    for (const _HubItem &item : items(m_lang)) {
        if (item.title == title) {
            number = item.number;
            break;
        }
    }
    QWidget *page = nullptr;
    switch (number) {
    case 1: page = new PessoalPage(m_services, m_cliente, m_ano, m_lang); break;
    case 2: page = new PressupostosPage(m_services, m_cliente, m_ano, m_lang); break;
    case 3: page = new VisaoGeralPage(m_services, m_cliente, m_ano, m_lang); break;
    case 4: page = new DemonstracoesFinanceirasPage(m_services, m_cliente, m_ano, m_lang); break;
    case 5: page = new CarteiraDigitalPage(m_services, m_cliente, m_ano, m_lang); break;
    case 10:
        // This page gets the client's id and name as plain values and the language as a code, not
        // the shared client object that most of the others take.
        page = new ClientAttachmentsPage(m_services, m_cliente->id(), m_cliente->nome(), m_ano, langCode(m_lang));
        break;
    case 11: {
        auto *diagnostico = new DiagnosticoPage(m_services, m_cliente, m_ano, m_lang);
        // A tapped action opens the planner above the diagnosis with the action's figures.
        QPointer<DiagnosticoPage> from(diagnostico);
        // The stack is looked up when the action is tapped, starting from the diagnosis page. The
        // guarded pointer turns null once that page is destroyed, and the opener then does
        // nothing. The planner opens in the language passed by the caller, which may differ from
        // the hub's own.
        diagnostico->setPlannerOpener([this, from](AppLang lang, const std::optional<FuturePlannerPrefill> &prefill) {
            if (PageStack *s = from ? PageStack::of(from) : nullptr)
                s->push(new FuturePlannerPage(m_services, m_cliente, m_ano, lang, prefill));
        });
        page = diagnostico;
        break;
    }
    case 9: page = new RelatorioDigitalPage(m_services, m_cliente, m_ano, m_lang); break;
    case 6: page = new SimuladoresVeiculosPage(m_services, m_cliente, m_ano, m_lang); break;
    case 7: page = new FuturePlannerPage(m_services, m_cliente, m_ano, m_lang); break;
    case 8:
        // As with the attachments page, the values are read from the client now, so the name,
        // contact and email passed are those at the moment of opening.
        page = new EniVsLdaPage(m_services, m_cliente->id(), m_cliente->nome(), m_cliente->responsavel(),
                                m_cliente->email(), m_ano, langCode(m_lang));
        break;
    default: break;
    }
    // A title that names no tool opens nothing.
    if (page)
        stack->push(page);
}

} // namespace folvarin
