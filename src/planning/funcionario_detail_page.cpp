/*
 * Shows one employee's figures for a selected month and writes every readable edit straight into
 * the shared employee object. The constructor sets up the lasting frame, a top bar and a scroll
 * area; rebuild then makes the three cards inside it from the model, and runs again when the
 * month, language, palette or a month's override changes. A field's callback writes the model and
 * calls edited, which refreshes only the computed labels and emits changed, so typing does not
 * recreate the field in use. The labels are found by key in m_values, which the cards must fill
 * before refreshFigures runs.
 */
#include "planning/funcionario_detail_page.h"

#include "planning/funcionario_detail_figures.h"
#include "planning/pessoal_colors.h"
#include "planning/pessoal_icons.h"
#include "planning/pessoal_ui.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/toast.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace folvarin {

namespace {

// Shared by number, integer and switch fields, so that boxes line up in columns when the flow
// layout wraps them.
constexpr int kFieldWidth = 260;

// A field's fixed-width box, named field_<key>, with the label on top; the input and its warning
// go into the returned column.
QVBoxLayout *fieldColumn(QWidget *box, const QString &key, const QString &label)
{
    box->setObjectName(QStringLiteral("field_") + key);
    box->setFixedWidth(kFieldWidth);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);
    col->addWidget(PessoalUi::plainLabel(label, box));
    return col;
}

// The hidden warning under a field, named invalid_<key>, in the error colour.
QLabel *fieldWarning(QWidget *box, const QString &key, const QString &text, const QPalette &pagePalette)
{
    // The page's palette comes in as an argument because a free function has no page to ask. The
    // caller puts the label into its column and hides it until a text fails to read.
    auto *warn = PessoalUi::plainLabel(text, box);
    warn->setObjectName(QStringLiteral("invalid_") + key);
    QPalette wp = warn->palette();
    wp.setColor(QPalette::WindowText, PessoalColors::error(pagePalette));
    warn->setPalette(wp);
    return warn;
}

} // namespace

// Takes over the employee pointer and the save callback, and ends with rebuild, which needs the
// bar, the scroll area and the selected month to be set already. The bar and its connections are
// made once here and outlive each rebuild; only the scrolled body is replaced.
FuncionarioDetailPage::FuncionarioDetailPage(FuncionarioPtr funcionario, int ano, AppLang lang, OnSave onSave,
                                             QWidget *parent)
    : QWidget(parent)
    , m_funcionario(std::move(funcionario))
    , m_ano(ano)
    , m_lang(lang)
    , m_onSave(std::move(onSave))
    , m_selMonth(FuncionarioDetailFigures::initialMonth(ano, QDate::currentDate()))
{
    setObjectName(QStringLiteral("funcionarioDetailPage"));
    // An empty pointer is replaced by a default employee, since the other methods dereference
    // m_funcionario without checking it.
    if (!m_funcionario)
        m_funcionario = std::make_shared<Funcionario>();

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_bar = PessoalUi::topBar(QStringLiteral("funcionario"), this);
    root->addWidget(m_bar.bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("funcionarioScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    root->addWidget(m_scroll, 1);

    // The stack is looked up at the click and not here, because the page need not be on one yet
    // while it is being built. Without a stack the back button does nothing.
    connect(m_bar.back, &QToolButton::clicked, this, [this] {
        if (PageStack *stack = PageStack::of(this))
            stack->pop();
    });
    connect(m_bar.save, &QToolButton::clicked, this, &FuncionarioDetailPage::saveNow);
    // The signal activated comes only from a user's choice, so setting the box from code does not
    // lead back into setSelMonth. Box indexes start at 0 and months at 1: index 2 is month 3.
    connect(m_bar.month, &QComboBox::activated, this, [this](int index) { setSelMonth(index + 1); });

    rebuild();
}

// Picks the text for the current language; anything other than pt gets the English one. The
// literals hold accents and symbols, hence the UTF-8 decoding. Widgets keep the text they were
// built with, so a language change needs a rebuild.
QString FuncionarioDetailPage::t(const char *pt, const char *en) const
{
    return QString::fromUtf8(m_lang == AppLang::pt ? pt : en);
}

// Values outside the year are clamped, so 0 becomes 1 and 13 becomes 12. The comparison comes
// after the clamp: asking for 13 while December is shown changes nothing and keeps the fields as
// they are. The change of month itself does not touch the employee, so changed is not emitted.
void FuncionarioDetailPage::setSelMonth(int month)
{
    month = qBound(1, month, 12);
    if (month == m_selMonth)
        return;
    m_selMonth = month;
    rebuild();
}

void FuncionarioDetailPage::setLang(AppLang lang)
{
    if (lang == m_lang)
        return;
    m_lang = lang;
    // The fields are made anew from the model, which holds everything typed that could be read.
    rebuild();
}

// Builds the text stored as a number or integer field's "identity" property, such as
// num|<id>|2024|3|<label>|0. It differs between months, languages (through the label) and
// revisions, so a field made after a copy or clear can be told from the one it replaced even when
// all else is equal.
QString FuncionarioDetailPage::identity(const QString &kind, const QString &label) const
{
    return QStringList{kind, m_funcionario->id, QString::number(m_ano), QString::number(m_selMonth), label,
                       QString::number(_revision)}
        .join(QLatin1Char('|'));
}

// Hands no data over, because each readable edit is already in the employee object that the opener
// shares. Without a callback it does nothing.
void FuncionarioDetailPage::saveNow()
{
    if (!m_onSave)
        return;
    // The answer may arrive after the page has been deleted or closed, so the callback holds a
    // guarded pointer and checks m_closed as well. The toast appears only when the year was
    // reported as written.
    QPointer<FuncionarioDetailPage> self(this);
    m_onSave([self](bool written) {
        if (self && !self->m_closed && written)
            showToast(self, self->t("Guardado.", "Saved."), kSavedToastMs);
    });
}

// After this, edits of fixed values go to the selected month's own copy and leave the base alone.
// The fields read the model only when they are made, so a rebuild is needed to show the new
// values; the revision goes up first because the new fields take it into their identity.
void FuncionarioDetailPage::copyBaseToMonth()
{
    m_funcionario->copiarFixosBaseParaMes(ym());
    ++_revision;
    rebuild();
    Q_EMIT changed();
}

// The counterpart of copyBaseToMonth, with the same order of steps. Only the fixed values are
// dropped: commissions, bonuses, revenue, hours and projects live in their own per-month maps and
// stay.
void FuncionarioDetailPage::clearMonth()
{
    m_funcionario->limparFixosDoMes(ym());
    ++_revision;
    rebuild();
    Q_EMIT changed();
}

// A widget can receive more than one close event, so the flag makes closed go out once at most. It
// is set before the signal, so a slot that closes the page again does not cause a second one, and
// a late save answer shows no toast.
void FuncionarioDetailPage::closeEvent(QCloseEvent *event)
{
    if (!m_closed) {
        m_closed = true;
        Q_EMIT closed();
    }
    QWidget::closeEvent(event);
}

// Icons, warning colours and tile style sheets take their colours from the palette when they are
// built, so a new palette needs new widgets. The check of m_scroll covers an event that comes
// before the constructor has made the scroll area.
void FuncionarioDetailPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange && m_scroll)
        rebuild();
    QWidget::changeEvent(event);
}

// Ends every field callback, after the model has been written; called earlier, the labels would
// show the old figures. It avoids rebuild on purpose, since that would delete the field being
// typed in, along with its focus and cursor.
void FuncionarioDetailPage::edited()
{
    refreshFigures();
    Q_EMIT changed();
}

QWidget *FuncionarioDetailPage::card(const QString &name)
{
    return PessoalUi::card(name, palette());
}

// Makes the whole body anew from the model. Anything held only by the widgets is lost: a text that
// could not be read disappears, and its field shows the last stored amount again.
void FuncionarioDetailPage::rebuild()
{
    Funcionario &f = *m_funcionario;
    PessoalUi::refreshTopBar(m_bar, f.nome + QStringLiteral(" • ") + t("Pessoal", "Staff"), m_selMonth, m_lang,
                             palette().color(QPalette::WindowText));

    // Read before setWidget, which deletes the old body and its fields, so that the position can
    // be handed back to the bar afterwards.
    const int scrollY = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // The entries point into the body about to be replaced. The cards register their new labels
    // below, and refreshFigures at the end fills them, as tiles start out empty.
    m_values.clear();
    m_vehicleField = nullptr;

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("funcionarioBody"));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(12);
    col->addWidget(_headerCard(f));
    col->addWidget(_custosCard(f));
    col->addWidget(_rentabilidadeCard(f));
    col->addStretch(1);
    m_scroll->setWidget(body);
    m_scroll->verticalScrollBar()->setValue(scrollY);
    refreshFigures();
}

// Recomputes every derived text from the model for the selected month, without touching the text
// of the input fields. Both rebuild and edited rely on it, so a new computed label needs a key
// registered by a card and a matching set call here.
void FuncionarioDetailPage::refreshFigures()
{
    const Funcionario &f = *m_funcionario;
    const YearMonth m = ym();
    // A key that is not registered, or whose label has been deleted, is skipped silently, so a
    // misspelt key shows up only as an empty label.
    auto set = [this](const char *key, const QString &text) {
        auto it = m_values.find(QString::fromLatin1(key));
        if (it != m_values.end() && it->second)
            it->second->setText(text);
    };
    // One amount is printed on both sides of the plus sign: 100 reads as 100.00 € + 100.00 €.
    const double duo = f.duodecimoFerias(m);
    set("tenure",
        PessoalUi::join(t("Tempo de casa", "Tenure"), FuncionarioDetailFigures::_tenureLabel(f, m)) + PessoalUi::sep()
            + PessoalUi::join(t("Duodécimos", "Duodecimos"),
                              FuncionarioDetailFigures::_eur(duo) + QStringLiteral(" + ")
                                  + FuncionarioDetailFigures::_eur(duo)));
    // Cost and hours are each read once and used in more than one label. With a cost of 2000,
    // revenue of 3000 and 160 hours, the month ratio is 1.50, productivity 18.75 per hour and cost
    // 12.50 per hour.
    const double cost = f.custoTotalMensal(m);
    const double hours = f.horas(m);
    const double revenue = f.faturacao(m);
    set("custoMes", FuncionarioDetailFigures::_eur(cost));
    set("custoAcumulado", FuncionarioDetailFigures::_eur(f.custoTotalAnualAte(m)));
    set("rMes", FuncionarioDetailFigures::ratioText(FuncionarioDetailFigures::rMes(f, m)));
    set("rAcumulado", FuncionarioDetailFigures::ratioText(FuncionarioDetailFigures::rAcumulado(f, m)));
    set("produtividadeHora", FuncionarioDetailFigures::perHourText(revenue, hours));
    set("custoHora", FuncionarioDetailFigures::perHourText(cost, hours));
    // The flag is taken from the values in force for the month, so the switch takes effect here at
    // once without a rebuild. Switching it off only disables the field; the stored vehicle cost is
    // kept and is there again when it is switched on.
    if (m_vehicleField)
        m_vehicleField->setEnabled(f.fixosParaMes(m).temVeiculoEmpresa);
}

// Name, role, ID and entry date are written once per build, as no field on this page edits them.
// Only the tenure line depends on figures that edits can change.
QWidget *FuncionarioDetailPage::_headerCard(Funcionario &f)
{
    QWidget *c = card(QStringLiteral("funcionarioHeaderCard"));
    auto *row = new QHBoxLayout(c);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    auto *icon = new QLabel(c);
    icon->setPixmap(PessoalIcons::pixmap(PessoalIcons::Person, PessoalColors::primary(palette()), 40));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon);
    auto *col = new QVBoxLayout;
    col->setSpacing(4);
    auto *name = PessoalUi::plainLabel(f.nome + QStringLiteral(" • ") + f.funcao, c);
    name->setObjectName(QStringLiteral("funcionarioHeaderName"));
    QFont nf = name->font();
    nf.setBold(true);
    nf.setPointSizeF(nf.pointSizeF() * 1.3);
    name->setFont(nf);
    name->setWordWrap(true);
    col->addWidget(name);
    auto *ids =
        PessoalUi::plainLabel(PessoalUi::join(t("ID", "ID"), f.id) + PessoalUi::sep()
                                  + PessoalUi::join(t("Entrada", "Entry"), FuncionarioDetailFigures::entradaText(f)),
                              c);
    ids->setObjectName(QStringLiteral("funcionarioHeaderIds"));
    ids->setWordWrap(true);
    col->addWidget(ids);
    auto *tenure = PessoalUi::plainLabel(QString(), c);
    tenure->setObjectName(QStringLiteral("funcionarioHeaderTenure"));
    QFont sf = tenure->font();
    sf.setPointSizeF(sf.pointSizeF() * 0.9);
    tenure->setFont(sf);
    tenure->setWordWrap(true);
    // Registered under the key that refreshFigures uses; the label stays empty until then.
    m_values[QStringLiteral("tenure")] = tenure;
    col->addWidget(tenure);
    row->addLayout(col, 1);
    return c;
}

// Holds the inputs that make up the month's cost, the two buttons for the month's override and the
// two cost tiles. Fixed values go through editFixo, while commissions and bonuses are always
// stored for the selected month.
QWidget *FuncionarioDetailPage::_custosCard(Funcionario &f)
{
    QWidget *c = card(QStringLiteral("funcionarioCustosCard"));
    auto *col = new QVBoxLayout(c);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(10);
    const YearMonth m = ym();
    // The values in force for the month, used only for the fields' first state. Edits go to the
    // employee and not to this local object.
    const FuncionarioFixosMensais fx = f.fixosParaMes(m);
    const QColor fg = palette().color(QPalette::WindowText);

    auto *head = new QHBoxLayout;
    auto *title = PessoalUi::plainLabel(t("Custo mensal (com duodécimos)", "Monthly cost (with duodecimos)"), c);
    QFont bf = title->font();
    bf.setBold(true);
    title->setFont(bf);
    head->addWidget(title, 1);
    auto *copy = new QToolButton(c);
    copy->setObjectName(QStringLiteral("funcionarioCopyFixos"));
    copy->setAutoRaise(true);
    copy->setIcon(PessoalIcons::icon(PessoalIcons::CheckCircle, fg));
    copy->setToolTip(t("✅ Copiar custos fixos base para este mês", "✅ Copy base fixed costs to this month"));
    connect(copy, &QToolButton::clicked, this, &FuncionarioDetailPage::copyBaseToMonth);
    head->addWidget(copy);
    auto *clear = new QToolButton(c);
    clear->setObjectName(QStringLiteral("funcionarioClearFixos"));
    clear->setAutoRaise(true);
    clear->setIcon(PessoalIcons::icon(PessoalIcons::Cancel, fg));
    clear->setToolTip(t("❌ Voltar a usar custos base (limpar mês)", "❌ Use base costs again (clear month)"));
    connect(clear, &QToolButton::clicked, this, &FuncionarioDetailPage::clearMonth);
    head->addWidget(clear);
    col->addLayout(head);

    // The callbacks share ownership of the employee, so the object they write to lives as long as
    // they do.
    FuncionarioPtr keep = m_funcionario;
    // Turns a pointer to a member into the callback of its field, so one function serves every
    // fixed amount. Where an edit lands depends on the month: typing 900 as base salary in a March
    // without an override changes the base, and so each month that has none; with an override only
    // March changes. The month is asked for at the edit, and matches the field because a new month
    // rebuilds the fields.
    auto fixo = [this, keep](double FuncionarioFixosMensais::*member) {
        return [this, keep, member](double v) {
            FuncionarioDetailFigures::editFixo(*keep, ym(), [member, v](FuncionarioFixosMensais &x) { x.*member = v; });
            edited();
        };
    };

    auto *first = new FlowLayout;
    first->addWidget(_numField(QStringLiteral("precoBase"), t("Preço base (mensal)", "Base salary (monthly)"),
                               fixo(&FuncionarioFixosMensais::precoBase), fx.precoBase));
    first->addWidget(_numField(QStringLiteral("subsidioRefeicaoMensal"),
                               t("Subsídio refeição (mensal)", "Meal allowance (monthly)"),
                               fixo(&FuncionarioFixosMensais::subsidioRefeicaoMensal), fx.subsidioRefeicaoMensal));
    first->addWidget(_numField(QStringLiteral("comissao"), t("Comissões (mês)", "Commissions (month)"),
                               [this, keep](double v) {
                                   // Emptying the field reads as 0 and stores 0 for the month; the
                                   // entry is not removed from the map.
                                   keep->comissoesPorMes.insert_or_assign(ym(), v);
                                   edited();
                               },
                               f.comissao(m)));
    first->addWidget(_numField(QStringLiteral("premio"), t("Prémios (mês)", "Bonuses (month)"),
                               [this, keep](double v) {
                                   keep->premiosPorMes.insert_or_assign(ym(), v);
                                   edited();
                               },
                               f.premio(m)));
    col->addLayout(first);

    auto *sub = PessoalUi::plainLabel(t("Custos/benefícios associados", "Associated costs/benefits"), c);
    sub->setFont(bf);
    col->addWidget(sub);

    auto *second = new FlowLayout;
    second->addWidget(_switchField(QStringLiteral("temVeiculoEmpresa"), t("Veículo da empresa", "Company vehicle"),
                                   [this, keep](bool on) {
                                       FuncionarioDetailFigures::editFixo(*keep, ym(), [on](FuncionarioFixosMensais &x) {
                                           x.temVeiculoEmpresa = on;
                                       });
                                       edited();
                                   },
                                   fx.temVeiculoEmpresa));
    QWidget *vehicle = _numField(QStringLiteral("custoVeiculoEmpresaMensal"), t("Veículo (mensal)", "Vehicle (monthly)"),
                                 fixo(&FuncionarioFixosMensais::custoVeiculoEmpresaMensal), fx.custoVeiculoEmpresaMensal,
                                 fx.temVeiculoEmpresa);
    // The box holds a single line edit, so the search by type finds the right one. It is kept so
    // that refreshFigures can enable or disable it; the flag passed above sets only its first
    // state.
    m_vehicleField = vehicle->findChild<QLineEdit *>();
    second->addWidget(vehicle);
    // One row per plain monthly amount. The same member pointer supplies the first value and the
    // write target, so a field cannot show one amount and change another. The key also ends up in
    // object names such as num_portagensMensal.
    struct Item {
        const char *key;
        const char *pt;
        const char *en;
        double FuncionarioFixosMensais::*member;
    };
    const Item items[] = {
        {"combustivelMensal", "Gasóleo/Combustível (mensal)", "Fuel/Diesel (monthly)", &FuncionarioFixosMensais::combustivelMensal},
        {"portagensMensal", "Portagens (mensal)", "Tolls (monthly)", &FuncionarioFixosMensais::portagensMensal},
        {"seguroAutomovelMensal", "Seguro automóvel (mensal)", "Auto insurance (monthly)",
         &FuncionarioFixosMensais::seguroAutomovelMensal},
        {"seguroVidaMensal", "Seguro vida (mensal)", "Life insurance (monthly)", &FuncionarioFixosMensais::seguroVidaMensal},
        {"formacaoMensal", "Formação (mensal)", "Training (monthly)", &FuncionarioFixosMensais::formacaoMensal},
        {"medicinaTrabalhoMensal", "Inspeção/Medicina do trabalho (mensal)", "Medical check/Occ. health (monthly)",
         &FuncionarioFixosMensais::medicinaTrabalhoMensal},
        {"outrosMensal", "Outros (mensal)", "Other (monthly)", &FuncionarioFixosMensais::outrosMensal},
    };
    for (const Item &it : items)
        second->addWidget(_numField(QString::fromLatin1(it.key), t(it.pt, it.en), fixo(it.member), fx.*(it.member)));
    col->addLayout(second);

    // The rates are stored as fractions, hence the factor 100: 0.05 would read 5.00%. They are
    // constants of Funcionario, so this label is not among those that refreshFigures updates.
    auto *rates = PessoalUi::plainLabel(
        t("Taxas automáticas", "Automatic rates") + QStringLiteral(": ")
            + PessoalUi::join(t("Impostos empresa", "Employer taxes"),
                              QString::number(Funcionario::kTaxaImpostosEmpresa * 100, 'f', 2) + QLatin1Char('%'))
            + PessoalUi::sep()
            + PessoalUi::join(t("Seguro trabalho", "Work insurance"),
                              QString::number(Funcionario::kTaxaSeguroTrabalho * 100, 'f', 2) + QLatin1Char('%')),
        c);
    rates->setObjectName(QStringLiteral("funcionarioRates"));
    QFont sf = rates->font();
    sf.setPointSizeF(sf.pointSizeF() * 0.9);
    rates->setFont(sf);
    rates->setWordWrap(true);
    col->addWidget(rates);

    // The tiles get an empty text here; refreshFigures fills them by the same keys once all the
    // cards exist.
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    tiles->addWidget(_valueTile(QStringLiteral("custoMes"), t("Custo total do mês", "Total monthly cost"), QString()), 1);
    tiles->addWidget(
        _valueTile(QStringLiteral("custoAcumulado"), t("Custo acumulado até ao mês", "Cumulative cost to month"), QString()), 1);
    col->addLayout(tiles);

    auto *note = PessoalUi::plainLabel(
        t("Nota: o custo mensal inclui sempre duodécimos de férias e de natal. O acumulado soma do mês 1 até ao mês "
          "selecionado.",
          "Note: monthly cost always includes vacation + Christmas duodecimos. Cumulative sums months 1..selected."),
        c);
    note->setFont(sf);
    note->setWordWrap(true);
    col->addWidget(note);
    return c;
}

// Revenue, hours and projects are stored per month and have no base value to fall back on when
// edited, so an entry here never reaches another month. Revenue and hours feed the four tiles
// below.
QWidget *FuncionarioDetailPage::_rentabilidadeCard(Funcionario &f)
{
    QWidget *c = card(QStringLiteral("funcionarioRentabilidadeCard"));
    auto *col = new QVBoxLayout(c);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(10);
    const YearMonth m = ym();
    auto *title = PessoalUi::plainLabel(t("Rentabilidade & Produtividade", "Profitability & Productivity"), c);
    QFont bf = title->font();
    bf.setBold(true);
    title->setFont(bf);
    col->addWidget(title);

    FuncionarioPtr keep = m_funcionario;
    auto *inputs = new FlowLayout;
    inputs->addWidget(_numField(QStringLiteral("faturacao"), t("Faturação atribuída (mês)", "Attributed revenue (month)"),
                                [this, keep](double v) {
                                    keep->faturacaoAtribuidaPorMes.insert_or_assign(ym(), v);
                                    edited();
                                },
                                f.faturacao(m)));
    inputs->addWidget(_numField(QStringLiteral("horas"), t("Horas trabalhadas (mês)", "Hours worked (month)"),
                                [this, keep](double v) {
                                    keep->horasTrabalhadasPorMes.insert_or_assign(ym(), v);
                                    edited();
                                },
                                f.horas(m)));
    inputs->addWidget(_intField(QStringLiteral("projetos"), f.projetos(m), t("Projetos no mês", "Projects in month"),
                                [this, keep](int v) {
                                    keep->projetosPorMes.insert_or_assign(ym(), v);
                                    edited();
                                }));
    col->addLayout(inputs);

    auto *ratios = new QHBoxLayout;
    ratios->setSpacing(12);
    ratios->addWidget(_valueTile(QStringLiteral("rMes"), t("Rentabilidade mês (R)", "Month ratio (R)"), QString()), 1);
    ratios->addWidget(_valueTile(QStringLiteral("rAcumulado"), t("Rentabilidade acumulada (R)", "Cumulative ratio (R)"), QString()), 1);
    col->addLayout(ratios);
    auto *perHour = new QHBoxLayout;
    perHour->setSpacing(12);
    perHour->addWidget(_valueTile(QStringLiteral("produtividadeHora"), t("Produtividade €/hora", "Productivity €/hour"), QString()), 1);
    perHour->addWidget(_valueTile(QStringLiteral("custoHora"), t("Custo €/hora", "Cost €/hour"), QString()), 1);
    col->addLayout(perHour);

    // The limits are only text here, and nothing on this page colours by them. By this scale,
    // revenue of 1200 over a cost of 1000 gives 1.20 and is green, while 1100 gives 1.10 and is
    // yellow.
    auto *note = PessoalUi::plainLabel(
        t("Semáforo de risco (no ecrã anterior): R<1 (vermelho), 1<=R<1.2 (amarelo), R>=1.2 (verde).",
          "Risk traffic light (previous screen): R<1 (red), 1<=R<1.2 (yellow), R>=1.2 (green)."),
        c);
    QFont sf = note->font();
    sf.setPointSizeF(sf.pointSizeF() * 0.9);
    note->setFont(sf);
    note->setWordWrap(true);
    col->addWidget(note);
    return c;
}

// Builds a decimal input whose callback runs at each text change that reads as a number, and not
// just when the field is left. Typing 120 therefore stores 1, then 12, then 120, and the figures
// follow along.
QWidget *FuncionarioDetailPage::_numField(const QString &key, const QString &label, std::function<void(double)> onChanged,
                                          double value, bool enabled)
{
    auto *box = new QWidget;
    QVBoxLayout *col = fieldColumn(box, key, label);
    auto *edit = new QLineEdit(FuncionarioDetailFigures::numFieldText(value), box);
    edit->setObjectName(QStringLiteral("num_") + key);
    edit->setProperty("identity", identity(QStringLiteral("num"), label));
    // Limits the characters, not the form: letters and a minus sign cannot be typed, but 1,2,3 or
    // a lone point can, and these are left for readNumField to reject.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), edit));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    edit->setEnabled(enabled);
    col->addWidget(edit);
    auto *warn = fieldWarning(box, key,
                              t("Valor inválido: usa só algarismos e uma vírgula ou ponto (ex.: 1234,50).",
                                "Invalid amount: use digits and one comma or point only (e.g. 1234.50)."),
                              palette());
    warn->setWordWrap(true);
    QFont wf = warn->font();
    wf.setPointSizeF(wf.pointSizeF() * 0.85);
    warn->setFont(wf);
    warn->setVisible(false);
    col->addWidget(warn);
    // Built once from the current palette and captured by the handler; a palette change rebuilds
    // the field and so makes a new one.
    const QString errorCss = QStringLiteral("QLineEdit { border: 2px solid %1; border-radius: 4px; padding: 2px; }")
                                 .arg(PessoalColors::error(palette()).name());
    // Connected after the first text has been set, so that building a field does not write to the
    // model. On 1234,50 it passes on 1234.5; on 1,2,3 it marks the field, shows the warning and
    // leaves the model alone until the text reads again.
    connect(edit, &QLineEdit::textChanged, this, [edit, warn, errorCss, onChanged](const QString &text) {
        const std::optional<double> v = FuncionarioDetailFigures::readNumField(text);
        // A text that reads as no number keeps the stored amount; the field says why.
        edit->setProperty("invalid", !v.has_value());
        edit->setStyleSheet(v ? QString() : errorCss);
        warn->setVisible(!v.has_value());
        if (v && onChanged)
            onChanged(*v);
    });
    return box;
}

// The integer twin of _numField, with the same rule that an unreadable text leaves the stored
// value unchanged.
QWidget *FuncionarioDetailPage::_intField(const QString &key, int value, const QString &label,
                                          std::function<void(int)> onChanged)
{
    auto *box = new QWidget;
    QVBoxLayout *col = fieldColumn(box, key, label);
    auto *edit = new QLineEdit(FuncionarioDetailFigures::intFieldText(value), box);
    edit->setObjectName(QStringLiteral("int_") + key);
    edit->setProperty("identity", identity(QStringLiteral("int"), label));
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    col->addWidget(edit);
    auto *warn = fieldWarning(box, key, t("Número inválido.", "Invalid number."), palette());
    warn->setVisible(false);
    col->addWidget(warn);
    // The validator lets only digits through, so a text fails here when the number is too large
    // for an int, such as 99999999999. An emptied field counts as 0 and is stored.
    connect(edit, &QLineEdit::textChanged, this, [edit, warn, onChanged](const QString &text) {
        const std::optional<int> v = FuncionarioDetailFigures::readIntField(text);
        edit->setProperty("invalid", !v.has_value());
        warn->setVisible(!v.has_value());
        if (v && onChanged)
            onChanged(*v);
    });
    return box;
}

// Builds its own row instead of using fieldColumn, because the label stands beside the box and no
// state of a check box needs a warning.
QWidget *FuncionarioDetailPage::_switchField(const QString &key, const QString &label, std::function<void(bool)> onChanged,
                                             bool value)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("field_") + key);
    box->setFixedWidth(kFieldWidth);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 8, 0, 8);
    row->addWidget(PessoalUi::plainLabel(label, box), 1);
    auto *sw = new QCheckBox(box);
    sw->setObjectName(QStringLiteral("switch_") + key);
    // Set before the connection below; the other way round, building a field that starts switched
    // on would call onChanged and edit the employee.
    sw->setChecked(value);
    row->addWidget(sw);
    connect(sw, &QCheckBox::toggled, this, [onChanged](bool on) {
        if (onChanged)
            onChanged(on);
    });
    return box;
}

// The key names the frame and the value label and is also the entry in m_values, so it must be
// unique on the page and equal to the one refreshFigures sets.
QWidget *FuncionarioDetailPage::_valueTile(const QString &key, const QString &label, const QString &value)
{
    auto *tile = new QFrame;
    tile->setObjectName(QStringLiteral("tile_") + key);
    const QColor tint = PessoalColors::tint(PessoalColors::primary(palette()), palette(), 0.12);
    // The selector names this one frame because QLabel is a QFrame too; a plain QFrame rule would
    // also give the labels inside the tile the background and the rounded corners.
    tile->setStyleSheet(QStringLiteral("QFrame#tile_%1 { background: %2; border-radius: 12px; }").arg(key, tint.name()));
    auto *col = new QVBoxLayout(tile);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(4);
    auto *l = PessoalUi::plainLabel(label, tile);
    QFont lf = l->font();
    lf.setBold(true);
    l->setFont(lf);
    l->setWordWrap(true);
    col->addWidget(l);
    auto *v = PessoalUi::plainLabel(value, tile);
    v->setObjectName(QStringLiteral("value_") + key);
    QFont vf = v->font();
    vf.setPointSizeF(vf.pointSizeF() * 1.45);
    vf.setWeight(QFont::Black);
    v->setFont(vf);
    col->addWidget(v);
    // Replaces any earlier entry for the key, so after a rebuild the name leads to the new label.
    m_values[key] = v;
    return tile;
}

} // namespace folvarin
