/*
 * Lays out a what-if planner for one client and year as cards of KPI figures, inputs and result
 * lines, with the arithmetic left to m_model. The constructor builds the widgets once without
 * captions and files them by string key in hashes; redraw() later looks them up by the same keys
 * to write captions and figures in the current language. An edit travels from the widget through a
 * small store function into the model, then inputChanged() refreshes the page so dependent results
 * follow. Keys must therefore match between construction and redraw(), and the controls must exist
 * before the first refresh.
 */
#include "analysis/future_planner_page.h"

#include "model/formats.h"
#include "planning/demonstracoes_card.h"
#include "planning/demonstracoes_icon.h"
#include "planning/demonstracoes_style.h"
#include "planning/demonstracoes_title_bar.h"
#include "platform/files/csv_file_actions.h"
#include "platform/ui/decimal_field.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/toast.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace folvarin {

namespace {

// Stands in for a figure that has no finite value, such as a payback that is never reached.
const QString kDash = QString::fromUtf8("—");
// Slider positions for the range 0 to 1, so one step is 0.001, a tenth of a percentage point.
// Writing to and reading from a slider must both use this constant.
constexpr int kSliderSteps = 1000;

// A fraction as a percentage with one decimal and a point, in both languages.
QString pct1(double fraction)
{
    // The product is compared with zero because -0.0 == 0 holds, which turns a negative zero into
    // a plain one and avoids "-0.0%". Otherwise 0.1234 becomes 12.34 and prints as "12.3%".
    const double v = fraction * 100;
    return QString::number(v == 0 ? 0.0 : v, 'f', 1) + QLatin1Char('%');
}

// Formats an amount only when it is finite; infinity and NaN both come out as the dash rather than
// as text such as "inf".
QString eurOrDash(double x)
{
    return std::isfinite(x) ? fmtEur(x) : kDash;
}

// Day counts offered by the three working capital boxes. Keep them ascending: setChoice() sorts
// only when it has to add a value that is not listed here.
const QList<int> kDias = {0, 15, 30, 45, 60, 75, 90, 105, 120, 135, 150, 165, 180};

} // namespace

// Builds the whole page in display order, top to bottom. The base class is initialised before
// m_model, so cliente is still intact when the base receives it and may be moved into the model
// afterwards.
FuturePlannerPage::FuturePlannerPage(const Services &services, ClientePtr cliente, int ano, AppLang lang,
                                     const std::optional<FuturePlannerPrefill> &prefill, QWidget *parent)
    : DemonstracoesPage(services, cliente, ano, lang, parent)
    , m_model(std::move(cliente), ano, prefill)
{
    setObjectName(QStringLiteral("futurePlannerPage"));

    // The button gets no parent here; it is handed to the title bar below. With InstantPopup a
    // click opens the menu at once, so the button needs no click handler of its own.
    m_options = new QToolButton;
    m_options->setObjectName(QStringLiteral("plannerOptions"));
    m_options->setText(QString::fromUtf8("⋮"));
    m_options->setAutoRaise(true);
    m_options->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_options);
    menu->setObjectName(QStringLiteral("plannerOptionsMenu"));
    // The order matters: redraw() gives the actions their captions by position, 0 to 2. The data
    // string, not the caption, decides what an action does, so the dispatch does not depend on the
    // language.
    for (const char *value : {"clear", "export", "print"}) {
        QAction *a = menu->addAction(QString());
        a->setObjectName(QStringLiteral("option_") + QLatin1String(value));
        a->setData(QLatin1String(value));
    }
    connect(menu, &QMenu::triggered, this, [this](QAction *a) { runOption(a->data().toString()); });
    m_options->setMenu(menu);
    titleBar()->setTrailing(m_options);

    // Information labels go into m_texts like the others, so that redraw() can fill them by key.
    m_texts.insert(QStringLiteral("intro"), addInfoCard(QStringLiteral("plannerIntro")));

    auto *kpis = new QWidget;
    kpis->setObjectName(QStringLiteral("plannerKpis"));
    // Cards have a fixed width and the flow layout places them, with 12 pixels of spacing in both
    // directions.
    auto *flow = new FlowLayout(kpis, 12, 12);
    flow->addWidget(_kpiCard(QStringLiteral("faturacao"), DemonstracoesIcon::trendUp));
    flow->addWidget(_kpiCard(QStringLiteral("custos"), DemonstracoesIcon::exchange));
    flow->addWidget(_kpiCard(QStringLiteral("rentabilidade"), DemonstracoesIcon::bolt));
    flow->addWidget(_kpiCard(QStringLiteral("margem"), DemonstracoesIcon::percent));
    flow->addWidget(_kpiCard(QStringLiteral("receitaFuncionario"), DemonstracoesIcon::barChart));
    flow->addWidget(_kpiCard(QStringLiteral("solvabilidade"), DemonstracoesIcon::bank));
    column()->addWidget(kpis);

    FuturePlannerModel &m = m_model;
    // Makes the setter for a plain number input. It keeps a raw pointer to a field of m_model,
    // which stays valid because the model is a direct member of the page; holding the model behind
    // a replaceable pointer would leave these setters dangling.
    auto store = [this](double *target) {
        return [this, target](double v) {
            *target = v;
            inputChanged();
        };
    };

    // 1) Hiring.
    QVBoxLayout *s = section(QStringLiteral("contratacao"));
    // The order in which the two arguments are evaluated is unspecified, but it has no effect on
    // the layout, since pair() places them by position.
    pair(s, _numField(QStringLiteral("salarioMensal"), store(&m._salarioMensal)),
         _numField(QStringLiteral("subsidioRefeicao"), store(&m._subsidioRefeicao)));
    pair(s, _numField(QStringLiteral("outrosCustosFixos"), store(&m._outrosCustosFixos)),
         _numField(QStringLiteral("receitaExtra"), store(&m._receitaExtra)));
    // The slider hands over a fraction from 0 to 1, so the model field receives 0.25 for a slider
    // at a quarter of its length.
    s->addWidget(_percentSlider(QStringLiteral("margemContribuicao"), store(&m._margemContribuicao)));
    divider(s);
    // Result lines are only created here. Their captions and values stay empty until redraw()
    // calls setLine() with the same key.
    _line(s, QStringLiteral("custoTotalColaborador"), true);
    _line(s, QStringLiteral("payback"), true);
    note(s, QStringLiteral("contratacaoIndicador"));

    // 2) Growth.
    s = section(QStringLiteral("crescimento"));
    s->addWidget(_percentSlider(QStringLiteral("crescimento"), store(&m._crescimento)));
    s->addWidget(_percentSlider(QStringLiteral("fseVariavelPct"), store(&m._fseVariavelPct)));
    divider(s);
    _line(s, QStringLiteral("faturacaoProjetada"), true);
    _line(s, QStringLiteral("pontoEquilibrio"), true);
    subtitle(s, QStringLiteral("cacMarketing"));
    pair(s, _numField(QStringLiteral("cac"), store(&m._cac)),
         _numField(QStringLiteral("receitaMediaCliente"), store(&m._receitaMediaCliente)));
    s->addWidget(_numField(QStringLiteral("investimentoMarketing"), store(&m._investimentoMarketing)));
    _line(s, QStringLiteral("clientesNovos"), false);
    _line(s, QStringLiteral("investimentoCac"), false);
    _line(s, QStringLiteral("diferencaInvestimento"), false);

    // 3) Year on year.
    s = section(QStringLiteral("yoy"));
    // Six rows, matching the six entries of the array from m_model.yoy() and the six captions in
    // redraw(). All three have to change together.
    for (int i = 0; i < 6; ++i)
        _yoyRow(s, i);

    // 4) Projection and value.
    s = section(QStringLiteral("projecao"));
    // The integer counterpart of store, for the dropdowns. It holds a pointer into m_model under
    // the same lifetime condition.
    auto storeInt = [this](int *target) {
        return [this, target](int v) {
            *target = v;
            inputChanged();
        };
    };
    pair(s, _dropdown(QStringLiteral("horizonteAnos"), {1, 2, 3}, storeInt(&m._horizonteAnos)),
         _numField(QStringLiteral("capexAnual"), store(&m._capexAnual)));
    // The rates are typed in percent and stored within their limits.
    using PercentSetter = void (FuturePlannerModel::*)(double);
    // Goes through a member function of the model instead of writing the field directly, so the
    // conversion and limits apply to each edit. The refresh then passes the stored rate back to
    // the field, which may differ from what was typed.
    auto storePercent = [this](PercentSetter set) {
        return [this, set](double v) {
            (m_model.*set)(v);
            inputChanged();
        };
    };
    pair(s, _numField(QStringLiteral("taxaIrc"), storePercent(&FuturePlannerModel::setTaxaIrcPercent)),
         _numField(QStringLiteral("taxaDesconto"), storePercent(&FuturePlannerModel::setTaxaDescontoPercent)));
    s->addWidget(_numField(QStringLiteral("crescimentoTerminal"),
                           storePercent(&FuturePlannerModel::setCrescimentoTerminalPercent)));
    subtitle(s, QStringLiteral("workingCapital"));
    auto *days = new QHBoxLayout;
    days->setSpacing(12);
    // The equal stretch factors give the three day boxes the same share of the row.
    days->addWidget(_dropdown(QStringLiteral("arDias"), kDias, storeInt(&m._arDias)), 1);
    days->addWidget(_dropdown(QStringLiteral("apDias"), kDias, storeInt(&m._apDias)), 1);
    days->addWidget(_dropdown(QStringLiteral("inventarioDias"), kDias, storeInt(&m._inventarioDias)), 1);
    s->addLayout(days);
    divider(s);
    _line(s, QStringLiteral("valorDcf"), true);
    s->addWidget(_dcfTable());

    // Takes up spare height below the last card, so the cards stay at the top instead of being
    // stretched.
    column()->addStretch(1);
    // Comes last because redraw() uses m_options and m_tableGrid without a null check; both have
    // to be built before the page is filled.
    refresh();
}

// Maps a menu value to its action. The strings must equal the data set on the actions in the
// constructor; a value that matches none of them does nothing.
void FuturePlannerPage::runOption(const QString &value)
{
    if (value == QLatin1String("clear"))
        _limparPlanner();
    else if (value == QLatin1String("export"))
        _exportPlannerCsv();
    else if (value == QLatin1String("print"))
        _imprimirPlannerCsv();
}

// Resets the model first and refreshes second, so the inputs and results on screen are rewritten
// from the cleared parameters. Without the refresh the widgets would keep showing the old entries.
void FuturePlannerPage::_limparPlanner()
{
    m_model._limparPlanner();
    refresh();
    showToast(this, t("Parâmetros a zero.", "Parameters set to zero."));
}

// Takes header and rows straight from the model in the page's language, so the export reflects the
// parameters as currently stored rather than text read back from the widgets.
void FuturePlannerPage::_exportPlannerCsv()
{
    CsvFileActions::exportAndReveal(this, m_services, m_lang, m_model.csvBaseName(),
                                    FuturePlannerModel::csvHeader(m_lang), m_model.csvRows(m_lang));
}

// Passes the same header and rows as the export. The "_print" suffix gives the printed table a
// base name different from the exported one.
void FuturePlannerPage::_imprimirPlannerCsv()
{
    CsvFileActions::print(this, m_services, m_lang, m_model.csvBaseName() + QStringLiteral("_print"),
                          FuturePlannerModel::csvHeader(m_lang), m_model.csvRows(m_lang));
}

// Common end of the store functions. The model must already hold the new value when this runs,
// because the refresh rebuilds the results from it.
void FuturePlannerPage::inputChanged()
{
    refresh();
}

// Starts a card and returns its inner layout, to which the caller adds the rest of the section.
// For the key "yoy" it registers the labels "sectionTitle_yoy" and "sectionNote_yoy", the names
// redraw() uses to fill them.
QVBoxLayout *FuturePlannerPage::section(const QString &key)
{
    QVBoxLayout *inner = nullptr;
    // addCard() hands the inner layout back through the pointer, which is used from the next
    // statement on.
    addCard(&inner, QStringLiteral("section_") + key);
    inner->setSpacing(8);
    auto *title = new QLabel;
    title->setObjectName(QStringLiteral("sectionTitle_") + key);
    title->setFont(DemonstracoesStyle::titleMedium(this));
    title->setWordWrap(true);
    inner->addWidget(title);
    m_texts.insert(QStringLiteral("sectionTitle_") + key, title);
    note(inner, QStringLiteral("sectionNote_") + key);
    return inner;
}

// Adds a wrapped, dimmed explanation. The key is used unchanged both as object name and in
// m_texts, so callers supply a prefix themselves where one is needed.
QLabel *FuturePlannerPage::note(QVBoxLayout *into, const QString &key)
{
    auto *l = new QLabel;
    l->setObjectName(key);
    l->setWordWrap(true);
    l->setFont(DemonstracoesStyle::bodySmall(this));
    // A palette role is used instead of a fixed colour, so the dimmed text follows the palette.
    l->setForegroundRole(QPalette::PlaceholderText);
    into->addWidget(l);
    m_texts.insert(key, l);
    return l;
}

// Adds a small heading within a section. Its entry in m_texts has the prefix "subtitle_", so the
// key "cacMarketing" is filled as "subtitle_cacMarketing".
QLabel *FuturePlannerPage::subtitle(QVBoxLayout *into, const QString &key)
{
    auto *l = new QLabel;
    l->setObjectName(QStringLiteral("subtitle_") + key);
    l->setFont(DemonstracoesStyle::titleSmall(this));
    l->setContentsMargins(0, 6, 0, 0);
    into->addWidget(l);
    m_texts.insert(QStringLiteral("subtitle_") + key, l);
    return l;
}

void FuturePlannerPage::divider(QVBoxLayout *into)
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    // The height exceeds that of the rule itself and leaves some room above and below it.
    line->setFixedHeight(9);
    into->addWidget(line);
}

// Puts two widgets side by side with equal stretch. Adding the row to the section's layout also
// gives both widgets their parent, so the caller has no ownership to settle.
QHBoxLayout *FuturePlannerPage::pair(QVBoxLayout *into, QWidget *left, QWidget *right)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    into->addLayout(row);
    return row;
}

// Builds one KPI card and registers its two labels as a Line under "kpi_" plus the key. The prefix
// keeps cards apart from the result lines, which share m_lines but use bare keys.
QWidget *FuturePlannerPage::_kpiCard(const QString &key, int icon)
{
    auto *card = new DemonstracoesCard;
    card->setObjectName(QStringLiteral("kpi_") + key);
    card->setFixedWidth(240);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    // The icon arrives as an int, so it must be one of the DemonstracoesIcon::Kind values; the
    // cast does not check it.
    row->addWidget(new DemonstracoesIcon(static_cast<DemonstracoesIcon::Kind>(icon), true), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    Line l;
    l.label = new QLabel;
    l.label->setObjectName(QStringLiteral("kpi_") + key + QStringLiteral("_label"));
    l.label->setFont(DemonstracoesStyle::bodySmall(this));
    l.label->setWordWrap(true);
    l.value = new QLabel;
    l.value->setObjectName(QStringLiteral("kpi_") + key + QStringLiteral("_value"));
    l.value->setFont(DemonstracoesStyle::titleMedium(this));
    // Lets the user select a figure with the mouse to copy it.
    l.value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(l.label);
    texts->addWidget(l.value);
    row->addLayout(texts, 1);
    m_lines.insert(QStringLiteral("kpi_") + key, l);
    return card;
}

// Creates a captioned number field and connects its edits to store. Field and caption are kept in
// two hashes under one key, from which setField() updates them together; the returned box holds
// both and still has to be placed in a layout.
QWidget *FuturePlannerPage::_numField(const QString &key, std::function<void(double)> store)
{
    const CaptionedDecimalField f = captionedDecimalField(key, DemonstracoesStyle::bodySmall(this));
    connect(f.field, &DecimalField::valueEdited, this, std::move(store));
    m_fields.insert(key, f.field);
    m_fieldLabels.insert(key, f.caption);
    return f.box;
}

// Builds a slider with a caption above and a percentage beside it. It starts at position 0
// whatever the model holds; setSlider() moves it to the stored value on redraw.
QWidget *FuturePlannerPage::_percentSlider(const QString &key, std::function<void(double)> store)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("sliderBox_") + key);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 4, 0, 0);
    col->setSpacing(2);
    Slider s;
    s.label = new QLabel(box);
    s.label->setObjectName(QStringLiteral("slider_") + key + QStringLiteral("_label"));
    s.label->setFont(DemonstracoesStyle::bodySmall(this));
    auto *row = new QHBoxLayout;
    s.slider = new QSlider(Qt::Horizontal, box);
    s.slider->setObjectName(QStringLiteral("slider_") + key);
    s.slider->setRange(0, kSliderSteps);
    s.pct = new QLabel(box);
    s.pct->setObjectName(QStringLiteral("slider_") + key + QStringLiteral("_pct"));
    // Reserves width for the percentage, so the slider does not change length when the text goes
    // from "5%" to "100%".
    s.pct->setMinimumWidth(48);
    s.pct->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(s.slider, 1);
    row->addWidget(s.pct);
    col->addWidget(s.label);
    col->addLayout(row);
    connect(s.slider, &QSlider::valueChanged, this,
            [store = std::move(store)](int v) { store(double(v) / kSliderSteps); });
    m_sliders.insert(key, s);
    return box;
}

// Builds a captioned box whose items carry their number as data next to the text. No item is
// chosen to match the model here; setChoice() does that on redraw.
QWidget *FuturePlannerPage::_dropdown(const QString &key, QList<int> entries, std::function<void(int)> store)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("choiceBox_") + key);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);
    Choice c;
    c.label = new QLabel(box);
    c.label->setObjectName(QStringLiteral("choice_") + key + QStringLiteral("_label"));
    c.label->setFont(DemonstracoesStyle::bodySmall(this));
    c.box = new QComboBox(box);
    c.box->setObjectName(QStringLiteral("choice_") + key);
    for (int v : entries)
        c.box->addItem(QString::number(v), v);
    // Keeps the regular entries with the box, because setChoice() may add an extra value to the
    // visible list and needs the original one to get back from it.
    c.box->setProperty("entries", QVariant::fromValue(entries));
    col->addWidget(c.label);
    col->addWidget(c.box);
    QComboBox *combo = c.box;
    // activated is sent when the user picks an item and not when code sets the index, so a redraw
    // cannot store a value through it. Picking the current item again does send it, and then
    // merely stores the same number.
    connect(combo, &QComboBox::activated, this, [combo, store = std::move(store)](int index) {
        // The value is copied out before store runs, since the refresh can rebuild the items and
        // shift the indexes. With an extra 37 in the day list, 45 sits at index 4; once 37 is gone
        // it sits at index 3.
        const QVariant v = combo->itemData(index);
        if (v.isValid())
            store(v.toInt());
    });
    m_choices.insert(key, c);
    return box;
}

// Adds a caption and value row. Note the two names: the value label is called "line_" plus the
// key, while m_lines holds the row under the key alone, as setLine() expects.
void FuturePlannerPage::_line(QVBoxLayout *into, const QString &key, bool emphasised)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    Line l;
    l.label = new QLabel;
    l.label->setObjectName(QStringLiteral("line_") + key + QStringLiteral("_label"));
    l.label->setWordWrap(true);
    l.value = new QLabel;
    l.value->setObjectName(QStringLiteral("line_") + key);
    l.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l.value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont f = DemonstracoesStyle::bodyMedium(this);
    if (emphasised)
        f.setWeight(QFont::Bold);
    l.label->setFont(f);
    l.value->setFont(f);
    // Only the caption stretches, so the value keeps its natural width at the right edge.
    row->addWidget(l.label, 1);
    row->addWidget(l.value);
    into->addLayout(row);
    m_lines.insert(key, l);
}

// Adds four labels for one comparison row and files each in m_texts, for instance as
// "yoy_0_anterior". redraw() puts the same names together from the index and the part, so a
// renamed part would stay blank without an error.
void FuturePlannerPage::_yoyRow(QVBoxLayout *into, int index)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    const QString base = QStringLiteral("yoy_%1").arg(index);
    const QStringList parts
        = {QStringLiteral("label"), QStringLiteral("anterior"), QStringLiteral("atual"), QStringLiteral("variacao")};
    for (const QString &part : parts) {
        auto *l = new QLabel;
        l->setObjectName(base + QLatin1Char('_') + part);
        l->setFont(DemonstracoesStyle::bodyMedium(this));
        if (part == QLatin1String("label")) {
            row->addWidget(l, 2);
        } else {
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            l->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // The row divides its spare width 2:2:2:1, with the smallest share for the percentage.
            row->addWidget(l, part == QLatin1String("variacao") ? 1 : 2);
        }
        m_texts.insert(base + QLatin1Char('_') + part, l);
    }
    into->addLayout(row);
}

// Creates the title and an empty grid only. The grid's content depends on the number of projected
// years, so redrawTable() fills it afresh on each redraw.
QWidget *FuturePlannerPage::_dcfTable()
{
    m_table = new QWidget;
    m_table->setObjectName(QStringLiteral("dcfTable"));
    auto *col = new QVBoxLayout(m_table);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(6);
    auto *title = new QLabel(m_table);
    title->setObjectName(QStringLiteral("dcfTitle"));
    title->setFont(DemonstracoesStyle::titleSmall(this));
    m_texts.insert(QStringLiteral("dcfTitle"), title);
    col->addWidget(title);
    m_tableGrid = new QGridLayout;
    m_tableGrid->setHorizontalSpacing(16);
    m_tableGrid->setVerticalSpacing(4);
    col->addLayout(m_tableGrid);
    return m_table;
}

// Rebuilds the table from the projection, one line per year below the header. Replacing the labels
// instead of updating them handles a changed horizon: going from three years to one leaves no old
// lines behind.
void FuturePlannerPage::redrawTable(const std::vector<FuturePlannerRow> &rows)
{
    // takeAt(0) detaches an item and returns null once the grid is empty, which ends the loop. The
    // label belongs to m_table, not to the layout item, so both have to be deleted; deleting just
    // the item would leave the old text on screen.
    while (QLayoutItem *item = m_tableGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Names each cell by position: "dcf_0_2" is the third header and "dcf_1_0" the first year. The
    // year column is aligned left, the amounts right.
    auto cell = [this](int r, int c, const QString &text, bool header) {
        auto *l = new QLabel(text, m_table);
        l->setObjectName(QStringLiteral("dcf_%1_%2").arg(r).arg(c));
        QFont f = DemonstracoesStyle::bodyMedium(this);
        if (header)
            f.setWeight(QFont::Bold);
        l->setFont(f);
        l->setAlignment((c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        if (!header)
            l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_tableGrid->addWidget(l, r, c);
    };
    const QStringList head = {t("Ano", "Year"), t("Receita", "Revenue"), QStringLiteral("FCF"), QStringLiteral("PV")};
    for (int c = 0; c < head.size(); ++c)
        cell(0, c, head.at(c), true);
    // Row 0 holds the header, so data starts at 1.
    int r = 1;
    for (const FuturePlannerRow &row : rows) {
        cell(r, 0, QString::number(row.year), false);
        cell(r, 1, fmtEur(row.rev), false);
        cell(r, 2, fmtEur(row.fcf), false);
        cell(r, 3, fmtEur(row.pv), false);
        ++r;
    }
    // The year column gets one part of the width and each amount column two.
    m_tableGrid->setColumnStretch(0, 1);
    for (int c = 1; c < 4; ++c)
        m_tableGrid->setColumnStretch(c, 2);
}

// Writes one result row or KPI card. An unknown key yields a default Line with null pointers, so
// the call has no effect instead of crashing.
void FuturePlannerPage::setLine(const QString &key, const QString &label, const QString &value)
{
    const Line l = m_lines.value(key);
    if (l.label)
        l.label->setText(label);
    if (l.value)
        l.value->setText(value);
}

// Updates caption and field from the model. The caption also becomes the accessible name, so a
// screen reader announces the field in the current language; shown must already be in the unit the
// user types.
void FuturePlannerPage::setField(const QString &key, const QString &label, double shown)
{
    if (QLabel *l = m_fieldLabels.value(key))
        l->setText(label);
    if (DecimalField *f = m_fields.value(key)) {
        f->setValue(shown);
        f->setAccessibleName(label);
    }
}

void FuturePlannerPage::setSlider(const QString &key, const QString &label, double value)
{
    const Slider s = m_sliders.value(key);
    if (!s.slider)
        return;
    // Limits only what is displayed. A model value of 1.2 puts the slider at its end and shows
    // "100%", while the model keeps 1.2 until the user moves the slider.
    const double shown = std::clamp(value, 0.0, 1.0);
    s.label->setText(label);
    s.slider->setAccessibleName(label);
    {
        // Without the blocker, setValue() would send valueChanged, storing the rounded position
        // and starting another refresh from within the redraw. A model value of 0.3456 would then
        // be overwritten by 0.346, merely by being displayed.
        const QSignalBlocker block(s.slider);
        s.slider->setValue(int(std::lround(shown * kSliderSteps)));
    }
    // Shows whole percents, coarser than the slider itself: positions 346 and 354 both read "35%".
    s.pct->setText(QString::number(shown * 100, 'f', 0) + QLatin1Char('%'));
}

// Selects the model's value in a dropdown and, if needed, changes the item list so that the value
// can be found there.
void FuturePlannerPage::setChoice(const QString &key, const QString &label, int value)
{
    const Choice c = m_choices.value(key);
    if (!c.box)
        return;
    c.label->setText(label);
    c.box->setAccessibleName(label);
    // Covers clear(), addItem() and setCurrentIndex() below, each of which can change the current
    // index and would otherwise announce it.
    const QSignalBlocker block(c.box);
    // A prefill may give receivable days outside the entries: the box shows that value as well.
    QList<int> entries = c.box->property("entries").value<QList<int>>();
    // Works on a copy, so the stored list stays as it was. A value of 37 gives 0, 15, 30, 37, 45
    // and so on; after the user picks 45, the next call starts from the regular list again and 37
    // disappears.
    if (!entries.contains(value)) {
        entries.append(value);
        std::sort(entries.begin(), entries.end());
    }
    QList<int> shown;
    for (int i = 0; i < c.box->count(); ++i)
        shown.append(c.box->itemData(i).toInt());
    // The items are rebuilt only if they differ from the wanted list, which covers both adding an
    // extra value and removing an earlier one.
    if (shown != entries) {
        c.box->clear();
        for (int v : entries)
            c.box->addItem(QString::number(v), v);
    }
    // The lookup succeeds because the value was added above if it was missing. It is needed after
    // a rebuild, since clear() drops the selection.
    c.box->setCurrentIndex(c.box->findData(value));
}

// Writes captions and figures from the model's present state, without changing the model. Since
// captions are set here and not at construction, one pass covers the language as well as the
// numbers.
void FuturePlannerPage::redraw()
{
    const FuturePlannerModel &m = m_model;
    titleBar()->setTitle(titulo(t("Projetar o Futuro", "Future Planner")));
    m_options->setToolTip(t("Opções", "Options"));
    const QList<QAction *> actions = m_options->menu()->actions();
    // Positions follow the order in which the constructor added the actions: clear, export, print.
    actions.at(0)->setText(t("Limpar", "Clear"));
    actions.at(1)->setText(t("Exportar (Excel)", "Export (Excel)"));
    actions.at(2)->setText(t("Imprimir", "Print"));

    // Fills a registered label. A key that is not in m_texts gives a null pointer and is skipped.
    auto text = [this](const QString &key, const QString &value) {
        if (QLabel *l = m_texts.value(key))
            l->setText(value);
    };
    text(QStringLiteral("intro"),
         t("Este relatório muda a pergunta de “o que aconteceu” para “o que aconteceria se…”. Os cálculos são "
           "aproximações e servem para decisão rápida; ajusta os inputs conforme a realidade.",
           "This report shifts from “what happened” to “what would happen if…”. Calculations are approximations for "
           "quick decisions; adjust inputs to your reality."));

    const double receitas = m._anoReceitas(m.ano());
    setLine(QStringLiteral("kpi_faturacao"), t("Faturação (ano)", "Revenue (year)"), fmtEur(receitas));
    setLine(QStringLiteral("kpi_custos"), t("Custos (ano)", "Costs (year)"), fmtEur(m.custos()));
    setLine(QStringLiteral("kpi_rentabilidade"), t("Rentabilidade", "Profit"), fmtEur(m.rentabilidade()));
    setLine(QStringLiteral("kpi_margem"), t("Margem", "Margin"), pct1(m.margem()));
    setLine(QStringLiteral("kpi_receitaFuncionario"), t("Receita / Funcionário", "Revenue / Employee"),
            fmtEur(m.receitaPorFuncionario()));
    setLine(QStringLiteral("kpi_solvabilidade"), t("Solvabilidade (CP/Ativo)", "Solvency (Eq/Assets)"),
            pct1(m._solvabilidadeAtual()));

    // 1) Hiring.
    text(QStringLiteral("sectionTitle_contratacao"),
         t("1) Contratação de Novos Funcionários", "1) Hiring New Employees"));
    text(QStringLiteral("sectionNote_contratacao"),
         t("Objetivo: saber se o custo total do colaborador se paga a si próprio e qual o payback.",
           "Goal: check if the total employee cost pays for itself and the payback time."));
    setField(QStringLiteral("salarioMensal"), t("Salário mensal", "Monthly salary"), m._salarioMensal);
    setField(QStringLiteral("subsidioRefeicao"), t("Subsídio refeição (mês)", "Meal subsidy (month)"),
             m._subsidioRefeicao);
    setField(QStringLiteral("outrosCustosFixos"), t("Outros custos fixos (mês)", "Other fixed costs (month)"),
             m._outrosCustosFixos);
    setField(QStringLiteral("receitaExtra"), t("Receita extra estimada (mês)", "Estimated extra revenue (month)"),
             m._receitaExtra);
    setSlider(QStringLiteral("margemContribuicao"),
              t("Margem de contribuição da receita extra", "Contribution margin of extra revenue"),
              m._margemContribuicao);
    setLine(QStringLiteral("custoTotalColaborador"),
            t("Custo total do colaborador (mês)", "Total employee cost (month)"), fmtEur(m.custoTotalColaborador()));
    // The result is kept in a variable because it is tested before it is printed: a finite 7.25 is
    // shown with one decimal, a value that is not finite as the dash.
    const double payback = m._paybackMeses();
    setLine(QStringLiteral("payback"), t("Payback (meses)", "Payback (months)"),
            std::isfinite(payback) ? QString::number(payback, 'f', 1) : kDash);
    text(QStringLiteral("contratacaoIndicador"),
         t("Indicador: Receita por Funcionário. Se contratar e este indicador baixar, a empresa está menos eficiente.",
           "Indicator: Revenue per FTE. If you hire and this drops, the company is becoming less efficient."));

    // 2) Growth.
    text(QStringLiteral("sectionTitle_crescimento"),
         t("2) Projetar +% de Faturação (Escalabilidade)", "2) Project Revenue Growth (Scalability)"));
    text(QStringLiteral("sectionNote_crescimento"),
         t("Crescer custa dinheiro. O foco é a relação entre investimento e retorno.",
           "Growth costs money. Focus on investment vs return."));
    setSlider(QStringLiteral("crescimento"), t("Crescimento de faturação", "Revenue growth"), m._crescimento);
    setSlider(QStringLiteral("fseVariavelPct"), t("Percentagem de FSE variável", "Variable share of external services"),
              m._fseVariavelPct);
    setLine(QStringLiteral("faturacaoProjetada"), t("Faturação projetada (ano)", "Projected revenue (year)"),
            fmtEur(m.faturacaoProjetada()));
    // Goes through eurOrDash(), unlike the neighbouring amounts, so a break-even without a finite
    // value shows the dash.
    setLine(QStringLiteral("pontoEquilibrio"), t("Ponto de equilíbrio projetado", "Projected break-even"),
            eurOrDash(m.pontoEquilibrioProjetado()));
    text(QStringLiteral("subtitle_cacMarketing"), t("CAC e Marketing", "CAC & Marketing"));
    setField(QStringLiteral("cac"), QString::fromUtf8("CAC (€)"), m._cac);
    setField(QStringLiteral("receitaMediaCliente"), t("Receita média/cliente (ano)", "Avg revenue/client (year)"),
             m._receitaMediaCliente);
    setField(QStringLiteral("investimentoMarketing"), t("Investimento marketing (ano)", "Marketing investment (year)"),
             m._investimentoMarketing);
    setLine(QStringLiteral("clientesNovos"), t("Clientes novos necessários (aprox.)", "New clients needed (approx.)"),
            QString::number(m.clientesNovosNecessarios(), 'f', 0));
    setLine(QStringLiteral("investimentoCac"), t("Investimento estimado pelo CAC", "Estimated spend by CAC"),
            fmtEur(m.investimentoPeloCac()));
    setLine(QStringLiteral("diferencaInvestimento"),
            t("Diferença vs investimento indicado", "Delta vs stated investment"), fmtEur(m.diferencaInvestimento()));

    // 3) Year on year.
    text(QStringLiteral("sectionTitle_yoy"),
         t("3) Ano Passado vs Ano Presente (YoY)", "3) Last Year vs This Year (YoY)"));
    text(QStringLiteral("sectionNote_yoy"),
         t("Não basta vender mais; é preciso saber se vendeu melhor. Inclui análise horizontal (variação) e vertical "
           "(% da receita).",
           "Not just selling more; selling better. Includes horizontal change and vertical (% of revenue) analysis."));
    // Captions are matched to the entries of m.yoy() by index alone, so their order has to follow
    // the model's.
    const QStringList yoyLabels = {t("Proveitos", "Revenue"),         t("CMVMC", "COGS"),
                                   t("FSE", "External services"),     t("Pessoal", "Payroll"),
                                   t("Depreciações", "Depreciation"), t("Outros gastos", "Other expenses")};
    const std::array<FuturePlannerYoy, 6> lines = m.yoy();
    for (int i = 0; i < 6; ++i) {
        const QString base = QStringLiteral("yoy_%1_").arg(i);
        text(base + QStringLiteral("label"), yoyLabels.at(i));
        text(base + QStringLiteral("anterior"), fmtEur(lines[std::size_t(i)].anterior));
        text(base + QStringLiteral("atual"), fmtEur(lines[std::size_t(i)].atual));
        // The change is held as a fraction: 0.08 is shown as "8.0%".
        text(base + QStringLiteral("variacao"), pct1(lines[std::size_t(i)].variacao));
    }

    // 4) Projection.
    text(QStringLiteral("sectionTitle_projecao"),
         t("4) Projetar o Futuro (1 a 3 anos)", "4) Project the Future (1 to 3 years)"));
    text(QStringLiteral("sectionNote_projecao"),
         t("Inclui solvabilidade projetada (simples) e um DCF para estimar valor com base nas projeções.",
           "Includes projected solvency (simple) and a DCF to estimate value from projections."));
    setChoice(QStringLiteral("horizonteAnos"), t("Horizonte (anos)", "Horizon (years)"), m._horizonteAnos);
    setField(QStringLiteral("capexAnual"), t("Capex anual", "Annual capex"), m._capexAnual);
    // The model holds the rates as fractions while the fields work in percent, so 0.21 is shown as
    // 21. The setters connected in the constructor take the percent figure back.
    setField(QStringLiteral("taxaIrc"), t("Taxa IRC efetiva (%)", "Effective tax rate (%)"), m._taxaIrc * 100);
    setField(QStringLiteral("taxaDesconto"), t("Taxa desconto (%)", "Discount rate (%)"), m._taxaDesconto * 100);
    setField(QStringLiteral("crescimentoTerminal"), t("Crescimento terminal (%)", "Terminal growth (%)"),
             m._crescimentoTerminal * 100);
    text(QStringLiteral("subtitle_workingCapital"), t("Working Capital (dias)", "Working Capital (days)"));
    // Set through setChoice() so that a stored day count outside the regular list is still shown.
    setChoice(QStringLiteral("arDias"), QStringLiteral("AR"), m._arDias);
    setChoice(QStringLiteral("apDias"), QStringLiteral("AP"), m._apDias);
    setChoice(QStringLiteral("inventarioDias"), t("Inventário", "Inventory"), m._inventarioDias);
    setLine(QStringLiteral("valorDcf"), t("Valor estimado (DCF)", "Estimated value (DCF)"),
            fmtEur(m._valorEmpresaDCF()));
    text(QStringLiteral("dcfTitle"), t("Projeção (simplificada)", "Projection (simplified)"));
    // Drawn from the same model state as the estimated value above it, so the yearly rows and the
    // total belong to the same parameters.
    redrawTable(m._projecaoDCF());
}

// Tells the base class what to load, using the client and year held there. They are the ones the
// constructor also gave to m_model.
ClienteAnoLoadLine::LoadFn FuturePlannerPage::dataLoad() const
{
    // Last year against this year: the year before is read first.
    return ClienteAnoLoadLine::clienteAnoEAnterior(m_services.loader, m_cliente, m_ano);
}

} // namespace folvarin
