/*
 * Shows two vehicle cost scenarios side by side, lets the user edit them, and displays the taxes,
 * costs and yearly values worked out from them. The constructor builds the widgets once, mostly
 * without text, and registers many under string keys; redraw() fills them through setText(),
 * setField() and setRow() with the same keys. Input runs the other way: a widget's signal reaches
 * edit(), setScenario() or editInPlace(), which changes m_model and then calls refresh(). Results
 * are not kept on the page, as the model computes them again at each redraw. A new field therefore
 * needs both a builder call and a matching redraw call.
 */
#include "simulators/simuladores_veiculos_page.h"

#include "model/formats.h"
#include "planning/demonstracoes_card.h"
#include "planning/demonstracoes_icon.h"
#include "planning/demonstracoes_style.h"
#include "planning/demonstracoes_title_bar.h"
#include "platform/files/csv_file_actions.h"
#include "platform/ui/decimal_field.h"
#include "platform/ui/toast.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace folvarin {

namespace {

// Stands in for the total devaluation when the model returns no value for it.
const QString kDash = QString::fromUtf8("—");
// A slider holds whole numbers only, so a share between 0 and 1 is kept as thousandths: position
// 655 means 0.655, and one step is a tenth of a percentage point.
constexpr int kSliderSteps = 1000;

// Starts the widget keys of one scenario, so one builder and one redraw function can serve both:
// "kmAno" becomes "a_kmAno" for 0 and "b_kmAno" for any other value. Builder and redraw must form
// the key alike, or the lookup finds nothing.
QString prefix(int w)
{
    return w == 0 ? QStringLiteral("a_") : QStringLiteral("b_");
}

} // namespace

// Builds the page from top to bottom: title bar buttons, goal, the two scenario cards, the better
// total, the company comparison and the advanced card. m_namesLang starts as the language the
// model was created with, so the first redraw renames nothing unless m_lang differs from it.
SimuladoresVeiculosPage::SimuladoresVeiculosPage(const Services &services, ClientePtr cliente, int ano, AppLang lang,
                                                 QWidget *parent)
    : DemonstracoesPage(services, std::move(cliente), ano, lang, parent)
    , m_model(lang)
    , m_namesLang(lang)
{
    setObjectName(QStringLiteral("simuladoresVeiculosPage"));

    auto *actions = new QWidget;
    auto *actionsRow = new QHBoxLayout(actions);
    actionsRow->setContentsMargins(0, 0, 0, 0);
    actionsRow->setSpacing(4);
    m_advancedButton = new QToolButton(actions);
    m_advancedButton->setObjectName(QStringLiteral("advancedButton"));
    m_advancedButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_advancedButton->setAutoRaise(true);
    connect(m_advancedButton, &QToolButton::clicked, this, [this] { setAvancado(!m_avancado); });
    m_options = new QToolButton(actions);
    m_options->setObjectName(QStringLiteral("simOptions"));
    m_options->setText(QString::fromUtf8("⋮"));
    m_options->setAutoRaise(true);
    m_options->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_options);
    // The order of these entries is tied to redraw(), which sets their texts by position 0, 1 and
    // 2. The data string is what runOption() compares, so it must stay the same in every language.
    for (const char *value : {"clear", "export", "print"}) {
        QAction *a = menu->addAction(QString());
        a->setObjectName(QStringLiteral("option_") + QLatin1String(value));
        a->setData(QLatin1String(value));
    }
    connect(menu, &QMenu::triggered, this, [this](QAction *a) { runOption(a->data().toString()); });
    m_options->setMenu(menu);
    actionsRow->addWidget(m_advancedButton);
    actionsRow->addWidget(m_options);
    titleBar()->setTrailing(actions);

    // Goal.
    QVBoxLayout *inner = nullptr;
    // The card's layout comes back through `inner`, which later cards reuse. Whatever belongs in a
    // card must be added before the next addCard() call.
    addCard(&inner, QStringLiteral("goalCard"));
    label(inner, QStringLiteral("goalTitle"))->setFont(DemonstracoesStyle::titleSmall(this));
    label(inner, QStringLiteral("goalText"), true);

    // The two scenarios.
    auto *cards = new QWidget;
    cards->setObjectName(QStringLiteral("scenarioCards"));
    auto *cardsRow = new QHBoxLayout(cards);
    cardsRow->setContentsMargins(0, 0, 0, 0);
    cardsRow->setSpacing(12);
    cardsRow->addWidget(_scenarioCard(A), 1, Qt::AlignTop);
    cardsRow->addWidget(_scenarioCard(B), 1, Qt::AlignTop);
    column()->addWidget(cards);

    // The better total.
    addCard(&inner, QStringLiteral("bestCard"));
    auto *bestRow = new QHBoxLayout;
    bestRow->setSpacing(12);
    bestRow->addWidget(new DemonstracoesIcon(DemonstracoesIcon::scale, true));
    auto *bestText = new QVBoxLayout;
    label(bestText, QStringLiteral("best"))->setFont(DemonstracoesStyle::titleSmall(this));
    bestRow->addLayout(bestText, 1);
    inner->addLayout(bestRow);

    // Company vehicle against a personal one.
    addCard(&inner, QStringLiteral("companyCard"));
    label(inner, QStringLiteral("companyTitle"))->setFont(DemonstracoesStyle::titleSmall(this));
    label(inner, QStringLiteral("companyText"), true);
    auto *cols = new QHBoxLayout;
    cols->setSpacing(16);
    cols->addWidget(_empresaVsPessoalCol(A), 1, Qt::AlignTop);
    cols->addWidget(_empresaVsPessoalCol(B), 1, Qt::AlignTop);
    inner->addLayout(cols);

    column()->addWidget(_advancedSettings());
    // Starts closed, in step with m_avancado; from then on redrawAdvanced() sets the visibility
    // from that flag.
    m_advanced->hide();

    column()->addStretch(1);
    // Comes last because the redraw functions use m_advanced, m_yearsToggle and the card widgets
    // without null checks, so all of them must exist by then.
    refresh();
}

// Changes only the flag. The card's visibility, the button's icon and the tip in each scenario
// card all follow from it in the redraw functions.
void SimuladoresVeiculosPage::setAvancado(bool on)
{
    m_avancado = on;
    refresh();
}

// Dispatches on the untranslated data string of the menu entry. A value that matches none of the
// three does nothing.
void SimuladoresVeiculosPage::runOption(const QString &value)
{
    if (value == QLatin1String("clear"))
        _limparSimulador();
    else if (value == QLatin1String("export"))
        _exportSimCsv();
    else if (value == QLatin1String("print"))
        _imprimirSimCsv();
}

// Closes the advanced card as well as resetting the model, which gets the current language for the
// names it writes. The toast comes after the refresh, so it appears over the cleared page. Whether
// the year table is unfolded is left as it was.
void SimuladoresVeiculosPage::_limparSimulador()
{
    m_avancado = false;
    m_model._limparSimulador(m_lang);
    refresh();
    showToast(this, t("Parâmetros limpos.", "Parameters cleared."));
}

void SimuladoresVeiculosPage::_exportSimCsv()
{
    // The rows are computed from the model at this moment, so the export holds the current edits.
    // The base name is formed from the client's name and the page's year.
    CsvFileActions::exportAndReveal(this, m_services, m_lang, VeiculoSimModel::csvBaseName(m_cliente->nome(), m_ano),
                                    m_model.csvHeader(m_lang), m_model._simRows(m_model.ra(), m_model.rb(), m_lang));
}

void SimuladoresVeiculosPage::_imprimirSimCsv()
{
    // Takes the same header and rows as the export, but adds "_print" to the base name so that the
    // two outputs are named apart.
    CsvFileActions::print(this, m_services, m_lang,
                          VeiculoSimModel::csvBaseName(m_cliente->nome(), m_ano) + QStringLiteral("_print"),
                          m_model.csvHeader(m_lang), m_model._simRows(m_model.ra(), m_model.rb(), m_lang));
}

// Replaces the whole input of one scenario and redraws. edit() ends here too, as do the energy and
// detailed expenses controls, whose new input is put together by the model.
void SimuladoresVeiculosPage::setScenario(Which w, const VeiculoSimInput &s)
{
    scenario(w) = s;
    refresh();
}

// Applies the change to a copy and stores it in one assignment, so the stored scenario is not
// touched while `change` is still running.
void SimuladoresVeiculosPage::edit(Which w, const std::function<void(VeiculoSimInput &)> &change)
{
    VeiculoSimInput c = scenario(w).copy();
    change(c);
    setScenario(w, c);
}

// For changes that write to the model directly, such as the advanced setters that reach both
// scenarios. The refresh afterwards is what makes the other fields and the results follow.
void SimuladoresVeiculosPage::editInPlace(const std::function<void()> &change)
{
    change();
    refresh();
}

// Creates an empty label and registers it, so setText() with the same key can fill it later.
// `small` picks only the starting font; callers use the returned pointer to set another font or a
// paler colour. A key used twice would leave the first label without updates.
QLabel *SimuladoresVeiculosPage::label(QVBoxLayout *into, const QString &key, bool small)
{
    auto *l = new QLabel;
    l->setObjectName(key);
    l->setWordWrap(true);
    l->setFont(small ? DemonstracoesStyle::bodySmall(this) : DemonstracoesStyle::bodyMedium(this));
    into->addWidget(l);
    m_texts.insert(key, l);
    return l;
}

void SimuladoresVeiculosPage::divider(QVBoxLayout *into)
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    // Taller than the line itself, which leaves some space above and below it.
    line->setFixedHeight(9);
    into->addWidget(line);
}

// Adds a captioned number field and keeps the field and its caption under one key for setField().
// `store` gets the number in the unit the user sees, so for a percentage field it receives 20, not
// 0.2.
DecimalField *SimuladoresVeiculosPage::_numField(QVBoxLayout *into, const QString &key,
                                                 std::function<void(double)> store)
{
    const CaptionedDecimalField f = captionedDecimalField(key, DemonstracoesStyle::bodySmall(this));
    connect(f.field, &DecimalField::valueEdited, this, std::move(store));
    m_fields.insert(key, f.field);
    m_fieldLabels.insert(key, f.caption);
    into->addWidget(f.box);
    return f.field;
}

// Adds a captioned combo box without entries; redrawCard() supplies them through fillCombo(),
// because their texts depend on the language. The caption is kept by key, while the box itself is
// returned for the caller to hold.
QComboBox *SimuladoresVeiculosPage::_dropdown(QVBoxLayout *into, const QString &key,
                                              std::function<void(const QVariant &)> store)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("choiceBox_") + key);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);
    auto *caption = new QLabel(box);
    caption->setObjectName(QStringLiteral("choice_") + key + QStringLiteral("_label"));
    caption->setFont(DemonstracoesStyle::bodySmall(this));
    auto *combo = new QComboBox(box);
    combo->setObjectName(QStringLiteral("choice_") + key);
    col->addWidget(caption);
    col->addWidget(combo);
    // `activated` is sent only for a choice made by the user, not when code changes the index, so
    // filling the box cannot write back into the model.
    connect(combo, &QComboBox::activated, this, [combo, store = std::move(store)](int index) {
        // An entry without a value keeps the stored one.
        const QVariant v = combo->itemData(index);
        if (v.isValid())
            store(v);
    });
    m_comboLabels.insert(key, caption);
    into->addWidget(box);
    return combo;
}

// Adds a caption at the left and a bold value at the right, both filled later by setRow(). The
// caption takes the spare width and wraps, so the amount stays on one line, and the value can be
// selected with the mouse for copying.
void SimuladoresVeiculosPage::_resultLine(QVBoxLayout *into, const QString &key)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    Row r;
    r.label = new QLabel;
    r.label->setObjectName(QStringLiteral("row_") + key + QStringLiteral("_label"));
    r.label->setWordWrap(true);
    r.label->setFont(DemonstracoesStyle::bodyMedium(this));
    r.value = new QLabel;
    r.value->setObjectName(QStringLiteral("row_") + key);
    r.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    r.value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont f = DemonstracoesStyle::bodyMedium(this);
    f.setWeight(QFont::DemiBold);
    r.value->setFont(f);
    row->addWidget(r.label, 1);
    row->addWidget(r.value);
    into->addLayout(row);
    m_rows.insert(key, r);
}

// Builds the inputs and results of one scenario. Every slot captures `w` by value, so it still
// knows its scenario long after this function has returned. Pointers that redrawCard() needs
// directly go into m_cards; number fields, captions and result lines are reached by key.
QWidget *SimuladoresVeiculosPage::_scenarioCard(Which w)
{
    const QString p = prefix(w);
    Card &c = m_cards[std::size_t(w)];
    auto *card = new DemonstracoesCard;
    card->setObjectName(QStringLiteral("scenarioCard_") + p.left(1));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);

    c.title = new QLabel;
    c.title->setObjectName(p + QStringLiteral("title"));
    c.title->setFont(DemonstracoesStyle::titleMedium(this));
    col->addWidget(c.title);

    _numField(col, p + QStringLiteral("precoComIva"),
              [this, w](double v) { edit(w, [v](VeiculoSimInput &s) { s.precoComIva = v; }); });

    auto *pair = new QHBoxLayout;
    pair->setSpacing(12);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    c.lugares = _dropdown(left, p + QStringLiteral("lugares"), [this, w](const QVariant &v) {
        edit(w, [n = v.toInt()](VeiculoSimInput &s) { s.lugares = n; });
    });
    // Goes through the model, which returns a complete input for the new energy, whereas the seats
    // and VAT regime boxes set one field through edit().
    c.energia = _dropdown(right, p + QStringLiteral("energia"), [this, w](const QVariant &v) {
        setScenario(w, VeiculoSimModel::withEnergia(scenario(w), TipoEnergia(v.toInt())));
    });
    pair->addLayout(left, 1);
    pair->addLayout(right, 1);
    col->addLayout(pair);

    _numField(col, p + QStringLiteral("emissoesCo2"),
              [this, w](double v) { edit(w, [v](VeiculoSimInput &s) { s.emissoesCo2 = v; }); });
    _numField(col, p + QStringLiteral("despesasAnuais"),
              [this, w](double v) { edit(w, [v](VeiculoSimInput &s) { s.despesasAnuais = v; }); });

    auto *switchRow = new QHBoxLayout;
    auto *switchTexts = new QVBoxLayout;
    switchTexts->setSpacing(0);
    c.detalhadas = new QCheckBox;
    c.detalhadas->setObjectName(p + QStringLiteral("detalhadas"));
    c.detalhadasSub = new QLabel;
    c.detalhadasSub->setObjectName(p + QStringLiteral("detalhadasSub"));
    c.detalhadasSub->setWordWrap(true);
    c.detalhadasSub->setFont(DemonstracoesStyle::bodySmall(this));
    c.detalhadasSub->setForegroundRole(QPalette::PlaceholderText);
    switchTexts->addWidget(c.detalhadas);
    switchTexts->addWidget(c.detalhadasSub);
    switchRow->addLayout(switchTexts, 1);
    col->addLayout(switchRow);
    // `clicked` comes from the user only. The setChecked() call in redrawCard() does not send it,
    // so a redraw cannot start another change.
    connect(c.detalhadas, &QCheckBox::clicked, this,
            [this, w](bool on) { setScenario(w, VeiculoSimModel::withDespesasDetalhadas(scenario(w), on)); });

    // Holds the expense lines and their total in one widget, so that redrawCard() can show or hide
    // them together.
    c.detalhe = new QWidget;
    c.detalhe->setObjectName(p + QStringLiteral("detalhe"));
    auto *det = new QVBoxLayout(c.detalhe);
    det->setContentsMargins(0, 0, 0, 0);
    det->setSpacing(8);
    using Field = double VeiculoSimInput::*;
    // Pairs each key with the member it edits, so one loop can build all five fields. The keys
    // must match those that redrawCard() passes to setField().
    const std::pair<const char *, Field> lines[] = {
        {"combustivelAno", &VeiculoSimInput::combustivelAno}, {"segurosAno", &VeiculoSimInput::segurosAno},
        {"manutencaoAno", &VeiculoSimInput::manutencaoAno},   {"portagensAno", &VeiculoSimInput::portagensAno},
        {"outrosAno", &VeiculoSimInput::outrosAno},
    };
    for (const auto &[key, member] : lines) {
        // `member` is a structured binding, which C++17 does not let a lambda capture by its plain
        // name, hence the copy made with an initialiser.
        _numField(det, p + QLatin1String(key), [this, w, member = member](double v) {
            edit(w, [v, member](VeiculoSimInput &s) { s.*member = v; });
        });
    }
    c.total = new QLabel;
    c.total->setObjectName(p + QStringLiteral("detalheTotal"));
    c.total->setAlignment(Qt::AlignCenter);
    QFont tf = DemonstracoesStyle::bodyMedium(this);
    tf.setWeight(QFont::DemiBold);
    c.total->setFont(tf);
    det->addWidget(c.total);
    col->addWidget(c.detalhe);

    auto *kmRow = new QHBoxLayout;
    kmRow->setSpacing(12);
    auto *kmCol = new QVBoxLayout;
    auto *regCol = new QVBoxLayout;
    _numField(kmCol, p + QStringLiteral("kmAno"),
              [this, w](double v) { edit(w, [v](VeiculoSimInput &s) { s.kmAno = v; }); });
    c.regime = _dropdown(regCol, p + QStringLiteral("regimeIva"), [this, w](const QVariant &v) {
        edit(w, [r = v.toInt()](VeiculoSimInput &s) { s.regimeIva = RegimeIvaEmpresa(r); });
    });
    kmRow->addLayout(kmCol, 1);
    kmRow->addLayout(regCol, 1);
    col->addLayout(kmRow);

    c.usoLabel = new QLabel;
    c.usoLabel->setObjectName(p + QStringLiteral("usoLabel"));
    c.usoLabel->setFont(DemonstracoesStyle::bodySmall(this));
    c.uso = new QSlider(Qt::Horizontal);
    c.uso->setObjectName(p + QStringLiteral("uso"));
    c.uso->setRange(0, kSliderSteps);
    c.usoPct = new QLabel;
    c.usoPct->setObjectName(p + QStringLiteral("usoPct"));
    c.usoPct->setAlignment(Qt::AlignRight);
    col->addWidget(c.usoLabel);
    col->addWidget(c.uso);
    col->addWidget(c.usoPct);
    // Unlike the other controls, `valueChanged` also fires when code moves the slider, which is
    // why redrawCard() blocks its signals. Here position 250 is stored as 0.25.
    connect(c.uso, &QSlider::valueChanged, this,
            [this, w](int v) { edit(w, [v](VeiculoSimInput &s) { s.usoProfissional = double(v) / kSliderSteps; }); });

    divider(col);
    // Only the lines and their order are fixed here; redrawCard() writes the caption and amount
    // for each of these keys.
    for (const char *key : {"ivaCompraDedutivel", "ivaDespesasDedutivel", "poupancaIrc", "tributacaoAutonoma",
                            "custoLiquidoAnual", "custoTotalHorizonte"})
        _resultLine(col, p + QLatin1String(key));

    c.tip = new QLabel;
    c.tip->setObjectName(p + QStringLiteral("tip"));
    c.tip->setWordWrap(true);
    c.tip->setFont(DemonstracoesStyle::bodySmall(this));
    c.tip->setForegroundRole(QPalette::PlaceholderText);
    col->addWidget(c.tip);
    return card;
}

// Builds one scenario's column in the company comparison. Its rows have keys of their own, because
// two of them repeat figures of the scenario card and m_rows keeps a single row for each key.
QWidget *SimuladoresVeiculosPage::_empresaVsPessoalCol(Which w)
{
    const QString p = prefix(w);
    auto *box = new QWidget;
    box->setObjectName(p + QStringLiteral("companyCol"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 6, 0, 0);
    col->setSpacing(4);
    QLabel *name = label(col, p + QStringLiteral("companyName"));
    QFont f = name->font();
    f.setBold(true);
    name->setFont(f);
    for (const char *key : {"vantagemAno", "vantagemIvaCompra", "vantagemIvaDespesas", "vantagemHorizonte"})
        _resultLine(col, p + QLatin1String(key));
    label(col, p + QStringLiteral("companyNote"), true)->setForegroundRole(QPalette::PlaceholderText);
    return box;
}

// Builds one scenario's column of measures in the advanced card, to be filled by redrawAdvanced().
// The scenario name is repeated on top, as this column is far from the card it belongs to.
QWidget *SimuladoresVeiculosPage::metricsCol(Which w)
{
    const QString p = prefix(w);
    auto *box = new QWidget;
    box->setObjectName(p + QStringLiteral("metricsCol"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    QLabel *name = label(col, p + QStringLiteral("metricsName"));
    QFont f = name->font();
    f.setWeight(QFont::ExtraBold);
    name->setFont(f);
    for (const char *key : {"depAno", "depMes", "residualUsado", "desvTotal", "custoMensal", "custoKm"})
        _resultLine(col, p + QLatin1String(key));
    return box;
}

// Builds the advanced card from small local helpers: one lays out two columns, one makes a field
// that writes to both scenarios, and one makes a pair of fields with a scenario each. The helpers
// exist only while the card is built, so what a connected slot needs later is captured by value.
QWidget *SimuladoresVeiculosPage::_advancedSettings()
{
    m_advanced = new DemonstracoesCard;
    m_advanced->setObjectName(QStringLiteral("advancedCard"));
    auto *col = new QVBoxLayout(m_advanced);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);
    label(col, QStringLiteral("advancedTitle"))->setFont(DemonstracoesStyle::titleMedium(this));

    // One row of two columns.
    auto row = [col](const std::function<void(QVBoxLayout *)> &left, const std::function<void(QVBoxLayout *)> &right) {
        auto *h = new QHBoxLayout;
        h->setSpacing(12);
        auto *l = new QVBoxLayout;
        auto *r = new QVBoxLayout;
        left(l);
        // An empty function leaves the right column blank, yet the column is still added, so the
        // left field keeps its half of the width.
        if (right)
            right(r);
        h->addLayout(l, 1);
        h->addLayout(r, 1);
        col->addLayout(h);
    };
    // A field written into both scenarios through the model's setter.
    using BothSetter = void (VeiculoSimModel::*)(double);
    // Returns a builder for a field whose edits go through `set`. The member pointer is copied
    // into the slot, because `both` is gone by the time the user types.
    auto both = [this](BothSetter set) {
        return [this, set](QVBoxLayout *into, const QString &key) {
            _numField(into, key, [this, set](double v) { editInPlace([this, set, v] { (m_model.*set)(v); }); });
        };
    };
    // Capturing by reference is enough here, since row() runs both lambdas before this one
    // returns.
    auto bothRow = [&](const QString &left, BothSetter setLeft, const QString &right, BothSetter setRight) {
        row([&](QVBoxLayout *l) { both(setLeft)(l, left); }, [&](QVBoxLayout *r) { both(setRight)(r, right); });
    };
    bothRow(QStringLiteral("taxaIrc"), &VeiculoSimModel::setTaxaIrcPct, QStringLiteral("taxaIva"),
            &VeiculoSimModel::setTaxaIvaPct);
    bothRow(QStringLiteral("anosDetencao"), &VeiculoSimModel::setAnosDetencao, QStringLiteral("anosAmortizacao"),
            &VeiculoSimModel::setAnosAmortizacao);
    bothRow(QStringLiteral("limiteCombustao"), &VeiculoSimModel::setLimiteCombustao, QStringLiteral("limiteEletrico"),
            &VeiculoSimModel::setLimiteEletrico);
    // Added straight to the card's column, without row(), so this field takes the full width.
    const auto plugIn = both(&VeiculoSimModel::setLimitePlugIn);
    plugIn(col, QStringLiteral("limitePlugIn"));
    divider(col);

    // A field per scenario: A at the left, B at the right.
    using ScenarioSetter = std::function<void(VeiculoSimInput &, double)>;
    // `key` is captured by reference because it is used only while the two fields are built.
    // `store` is copied, since the slot calls it at each later edit. The scenario is looked up at
    // that time too, so no reference to an input is kept.
    auto perScenario = [&](const QString &key, const ScenarioSetter &store) {
        auto field = [this, &key, store](QVBoxLayout *into, Which w) {
            _numField(into, prefix(w) + key,
                      [this, store, w](double v) { editInPlace([this, store, w, v] { store(scenario(w), v); }); });
        };
        row([&](QVBoxLayout *l) { field(l, A); }, [&](QVBoxLayout *r) { field(r, B); });
    };
    perScenario(QStringLiteral("taxaTa"), &VeiculoSimModel::setTaxaTaPct);
    perScenario(QStringLiteral("desvalorizacao"), &VeiculoSimModel::setDesvalorizacaoPct);

    // The pointer goes into m_autoResidual under the scenario's index, where redrawAdvanced()
    // fetches it to set the text and the tick.
    auto autoResidual = [this](QVBoxLayout *into, Which w) {
        const QString p = prefix(w);
        auto *check = new QCheckBox;
        check->setObjectName(p + QStringLiteral("usarResidualAuto"));
        into->addWidget(check);
        label(into, p + QStringLiteral("usarResidualAutoSub"), true)->setForegroundRole(QPalette::PlaceholderText);
        connect(check, &QCheckBox::clicked, this,
                [this, w](bool on) { editInPlace([this, w, on] { scenario(w).usarResidualAuto = on; }); });
        m_autoResidual[std::size_t(w)] = check;
    };
    row([&](QVBoxLayout *l) { autoResidual(l, A); }, [&](QVBoxLayout *r) { autoResidual(r, B); });
    // These literal keys must equal prefix(w) + "autoRes", which redrawAdvanced() uses to fill the
    // two labels.
    row([&](QVBoxLayout *l) { label(l, QStringLiteral("a_autoRes")); },
        [&](QVBoxLayout *r) { label(r, QStringLiteral("b_autoRes")); });
    perScenario(QStringLiteral("ivaDedutivelDespesas"), &VeiculoSimModel::setIvaDedutivelDespesasPct);
    // Writes the manual residual only. The field is disabled while the automatic one is in use, so
    // the last manual amount stays stored and returns when the box is unticked.
    perScenario(QStringLiteral("residual"), [](VeiculoSimInput &s, double v) { s.residualManual = v; });

    divider(col);
    label(col, QStringLiteral("metricsTitle"))->setFont(DemonstracoesStyle::titleSmall(this));
    auto *metrics = new QHBoxLayout;
    metrics->setSpacing(16);
    metrics->addWidget(metricsCol(A), 1, Qt::AlignTop);
    metrics->addWidget(metricsCol(B), 1, Qt::AlignTop);
    col->addLayout(metrics);

    col->addWidget(_yearByYearTable());
    label(col, QStringLiteral("advancedNote"), true)->setForegroundRole(QPalette::PlaceholderText);
    return m_advanced;
}

// Builds a table that unfolds below a toggle button. Headings and rows are left to redrawYears(),
// as both depend on the model and the language; only the five columns are fixed here.
QWidget *SimuladoresVeiculosPage::_yearByYearTable()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("yearByYear"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(6);
    m_yearsToggle = new QToolButton(box);
    m_yearsToggle->setObjectName(QStringLiteral("yearByYearToggle"));
    m_yearsToggle->setCheckable(true);
    m_yearsToggle->setAutoRaise(true);
    m_yearsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_yearsToggle->setArrowType(Qt::RightArrow);
    col->addWidget(m_yearsToggle);
    m_yearsBody = new QWidget(box);
    m_yearsBody->setObjectName(QStringLiteral("yearByYearBody"));
    auto *body = new QVBoxLayout(m_yearsBody);
    body->setContentsMargins(0, 0, 0, 0);
    label(body, QStringLiteral("yearByYearText"), true);
    m_years = new QTableWidget(0, 5, m_yearsBody);
    m_years->setObjectName(QStringLiteral("yearByYearTable"));
    m_years->verticalHeader()->hide();
    m_years->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_years->setSelectionMode(QAbstractItemView::NoSelection);
    m_years->setFocusPolicy(Qt::NoFocus);
    m_years->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The table never scrolls vertically, so redrawYears() has to make it tall enough for all its
    // rows.
    m_years->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Columns share the width; below their minimum the table scrolls sideways.
    m_years->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // With five columns the limit is reached at 5 × 120 = 600 pixels of table width.
    m_years->horizontalHeader()->setMinimumSectionSize(120);
    body->addWidget(m_years);
    col->addWidget(m_yearsBody);
    // Matches the unchecked button and its right arrow. The body is hidden before the handler
    // below is connected, so the first state has to be set by hand.
    m_yearsBody->hide();
    connect(m_yearsToggle, &QToolButton::toggled, this, [this](bool open) {
        m_yearsToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_yearsBody->setVisible(open);
    });
    return box;
}

// Looks the row up by key and writes both texts. An unknown key gives a Row without labels and
// nothing happens, so a mistyped key shows up as a blank line on the page rather than as an error.
void SimuladoresVeiculosPage::setRow(const QString &key, const QString &label, const QString &value)
{
    const Row r = m_rows.value(key);
    if (r.label)
        r.label->setText(label);
    if (r.value)
        r.value->setText(value);
}

// Writes the caption, the state and the value of one number field. `shown` is in display units, so
// the caller converts a stored share to a percentage first. A key that was never registered is
// ignored.
void SimuladoresVeiculosPage::setField(const QString &key, const QString &label, double shown, bool enabled)
{
    if (QLabel *l = m_fieldLabels.value(key))
        l->setText(label);
    if (DecimalField *f = m_fields.value(key)) {
        // The caption is a separate label, so the field is given the same text as its accessible
        // name for screen readers.
        f->setAccessibleName(label);
        f->setEnabled(enabled);
        f->setValue(shown);
    }
}

void SimuladoresVeiculosPage::setText(const QString &key, const QString &value)
{
    if (QLabel *l = m_texts.value(key))
        l->setText(value);
}

// Brings a combo box in line with the entries and the current value without telling the page,
// since the signals are blocked until the function returns.
void SimuladoresVeiculosPage::fillCombo(QComboBox *box, const QList<QPair<QString, QVariant>> &entries,
                                        const QVariant &current)
{
    const QSignalBlocker block(box);
    bool same = box->count() == entries.size();
    for (int i = 0; same && i < entries.size(); ++i)
        same = box->itemText(i) == entries.at(i).first && box->itemData(i) == entries.at(i).second;
    // Rebuilds the list only if a text, a value or the count differs, as after a language switch.
    // Otherwise the entries stay and only the selection is updated.
    if (!same) {
        box->clear();
        for (const auto &[text, value] : entries)
            box->addItem(text, value);
    }
    // findData() gives -1 for a value that is not on the list, which leaves the box with no
    // selection. With seats stored as 4 and only 2 and 5 on offer, the box is blank and the stored
    // 4 is kept.
    box->setCurrentIndex(box->findData(current));
}

// Writes one scenario into its card and its company column. The results are computed once at the
// top from the input being shown, so the figures in both places belong to the same state.
void SimuladoresVeiculosPage::redrawCard(Which w)
{
    const QString p = prefix(w);
    const VeiculoSimInput &s = scenario(w);
    const VeiculoSimResultado r = VeiculoSimModel::_calcular(s);
    Card &c = m_cards[std::size_t(w)];
    c.title->setText(s.nomeCenario);
    setField(p + QStringLiteral("precoComIva"), t("Preço aquisição (c/ IVA)", "Purchase price (VAT incl.)"),
             s.precoComIva);

    if (QLabel *l = m_comboLabels.value(p + QStringLiteral("lugares")))
        l->setText(t("Lugares", "Seats"));
    fillCombo(c.lugares, {{QStringLiteral("2"), 2}, {QStringLiteral("5"), 5}}, s.lugares);
    if (QLabel *l = m_comboLabels.value(p + QStringLiteral("energia")))
        l->setText(t("Energia", "Energy"));
    // Each entry carries the enum value as an int, which the dropdown's slot converts back. The
    // list is rebuilt at each redraw because its labels follow the language.
    QList<QPair<QString, QVariant>> energias;
    for (TipoEnergia e : kTiposEnergia)
        energias.append({tipoEnergiaLabel(e, m_lang), int(e)});
    fillCombo(c.energia, energias, int(s.energia));

    setField(p + QStringLiteral("emissoesCo2"), t("Emissões CO₂ (g/km)", "CO₂ emissions (g/km)"), s.emissoesCo2);
    // With detailed expenses on, this field shows the model's total and is locked, because the
    // lines below decide it. With 1000 and 500 as the only lines, it would read 1500, like the
    // total label under them.
    setField(p + QStringLiteral("despesasAnuais"), t("Despesas anuais (c/ IVA)", "Annual expenses (VAT incl.)"),
             VeiculoSimModel::despesas(s), !s.usarDespesasDetalhadas);
    c.detalhadas->setText(t("Usar despesas detalhadas (opcional)", "Use detailed expenses (optional)"));
    c.detalhadas->setChecked(s.usarDespesasDetalhadas);
    c.detalhadasSub->setText(t("Se ativo, o total anual é a soma das linhas abaixo.",
                               "If enabled, annual total is the sum of the lines below."));
    c.detalhe->setVisible(s.usarDespesasDetalhadas);
    setField(p + QStringLiteral("combustivelAno"), t("Combustível / Energia (ano)", "Fuel / Energy (year)"),
             s.combustivelAno);
    setField(p + QStringLiteral("segurosAno"), t("Seguros (ano)", "Insurances (year)"), s.segurosAno);
    setField(p + QStringLiteral("manutencaoAno"), t("Manutenção / Reparações (ano)", "Maintenance / Repairs (year)"),
             s.manutencaoAno);
    setField(p + QStringLiteral("portagensAno"), t("Portagens (ano)", "Tolls (year)"), s.portagensAno);
    setField(p + QStringLiteral("outrosAno"), t("Outros (ano)", "Other (year)"), s.outrosAno);
    c.total->setText(QStringLiteral("Total: ") + _eur(VeiculoSimModel::despesas(s)));

    setField(p + QStringLiteral("kmAno"), t("Km/ano", "Km/year"), s.kmAno);
    if (QLabel *l = m_comboLabels.value(p + QStringLiteral("regimeIva")))
        l->setText(t("Regime IVA", "VAT regime"));
    QList<QPair<QString, QVariant>> regimes;
    for (RegimeIvaEmpresa reg : kRegimesIva)
        regimes.append({regimeIvaLabel(reg, m_lang), int(reg)});
    fillCombo(c.regime, regimes, int(s.regimeIva));

    // A stored share outside the range is drawn at the nearest end and is not corrected in the
    // model: 1.2 shows as 100%.
    const double uso = std::clamp(s.usoProfissional, 0.0, 1.0);
    c.usoLabel->setText(t("Uso profissional", "Business use"));
    {
        // Without the blocker, moving the slider would send `valueChanged`, store the rounded
        // share and start another refresh in the middle of this one. A stored 0.7777 gives
        // position 778 and would turn into 0.778 just by being drawn.
        const QSignalBlocker block(c.uso);
        c.uso->setValue(int(std::lround(uso * kSliderSteps)));
    }
    c.usoPct->setText(QString::number(uso * 100, 'f', 0) + QLatin1Char('%'));

    setRow(p + QStringLiteral("ivaCompraDedutivel"), t("IVA dedutível (compra)", "Deductible VAT (purchase)"),
           _eur(r.ivaCompraDedutivel));
    setRow(p + QStringLiteral("ivaDespesasDedutivel"),
           t("IVA dedutível (despesas/ano)", "Deductible VAT (expenses/year)"), _eur(r.ivaDespesasDedutivel));
    setRow(p + QStringLiteral("poupancaIrc"), t("Poupança IRC (ano)", "CIT savings (year)"), _eur(r.poupancaIrc));
    setRow(p + QStringLiteral("tributacaoAutonoma"), t("Tributação Autónoma (ano)", "Autonomous Tax (year)"),
           _eur(r.tributacaoAutonoma));
    setRow(p + QStringLiteral("custoLiquidoAnual"), t("Custo líquido (ano)", "Net cost (year)"),
           _eur(r.custoLiquidoAnual));
    setRow(p + QStringLiteral("custoTotalHorizonte"), t("Custo total (horizonte)", "Total cost (horizon)"),
           _eur(r.custoTotalHorizonte));
    c.tip->setText(
        t("Dica: Ativa “Avançado” para ajustar TA, limites de amortização e IRC efetivo conforme as tabelas atuais.",
          "Tip: Enable “Advanced” to adjust TA, depreciation limits and effective CIT based on current tables."));
    // The tip tells the user to turn on the advanced mode, so it has no purpose once that is on.
    c.tip->setVisible(!m_avancado);

    // Company against personal.
    setText(p + QStringLiteral("companyName"), s.nomeCenario);
    setRow(p + QStringLiteral("vantagemAno"), t("Vantagem fiscal líquida (ano)", "Net tax advantage (year)"),
           _eur(VeiculoSimModel::vantagemFiscalAno(s)));
    // The same figure as the card's purchase VAT line, written again under this column's own key.
    setRow(p + QStringLiteral("vantagemIvaCompra"), t("IVA dedutível (compra)", "Deductible VAT (purchase)"),
           _eur(r.ivaCompraDedutivel));
    setRow(p + QStringLiteral("vantagemIvaDespesas"),
           t("IVA dedutível (despesas/ano)", "Deductible VAT (expenses/year)"), _eur(r.ivaDespesasDedutivel));
    setRow(p + QStringLiteral("vantagemHorizonte"),
           t("Vantagem fiscal total (horizonte)", "Net tax advantage (horizon)"),
           _eur(VeiculoSimModel::vantagemFiscalHorizonte(s)));
    setText(p + QStringLiteral("companyNote"),
            t("Se for veículo pessoal: não há dedução de IVA nem custos na empresa, e não existe TA.",
              "If personal vehicle: no VAT/expense deductions in the company and no TA."));
}

// Fills the advanced card even while it is hidden, so opening it shows current values at once.
void SimuladoresVeiculosPage::redrawAdvanced()
{
    m_advanced->setVisible(m_avancado);
    const VeiculoSimInput &a = m_model.a;
    setText(QStringLiteral("advancedTitle"),
            t("Parâmetros Avançados (aplicam a ambos)", "Advanced Parameters (apply to both)"));
    // The shared parameters are read from this one input, since their setters write to both. If a
    // whole scenario were set with a different rate, the field would still show only this input's.
    // Rates are stored as shares and shown as percentages, so 0.2 appears as 20.
    setField(QStringLiteral("taxaIrc"), t("Taxa IRC efetiva (%)", "Effective CIT rate (%)"), a.taxaIrc * 100);
    setField(QStringLiteral("taxaIva"), t("IVA (%)", "VAT (%)"), a.taxaIva * 100);
    setField(QStringLiteral("anosDetencao"), t("Anos detenção", "Holding years"), a.anosDetencao);
    setField(QStringLiteral("anosAmortizacao"), t("Anos amortização", "Depreciation years"), a.anosAmortizacao);
    setField(QStringLiteral("limiteCombustao"), t("Limite combustão (base)", "ICE limit (base)"), a.limiteCombustao);
    setField(QStringLiteral("limiteEletrico"), t("Limite elétrico (base)", "EV limit (base)"), a.limiteEletrico);
    setField(QStringLiteral("limitePlugIn"), t("Limite plug\u2011in (base)", "Plug\u2011in limit (base)"),
             a.limitePlugIn);

    // Both scenarios go through the same lines, with only the key prefix and the letter in the
    // captions changing. The letter is fixed, so these captions stay put when a scenario is
    // renamed.
    for (Which w : {A, B}) {
        const QString p = prefix(w);
        const QString letter = w == A ? QStringLiteral("A") : QStringLiteral("B");
        const VeiculoSimInput &s = scenario(w);
        setField(p + QStringLiteral("taxaTa"), t("TA cenário ", "TA scenario ") + letter + QStringLiteral(" (%)"),
                 s.taxaTa * 100);
        setField(p + QStringLiteral("desvalorizacao"),
                 t("Desvalorização ", "Devaluation ") + letter + t(" (%/ano)", " (%/yr)"), s.desvalorizacaoAno * 100);
        QCheckBox *check = m_autoResidual[std::size_t(w)];
        check->setText(t("Usar residual automático", "Use auto residual"));
        check->setChecked(s.usarResidualAuto);
        setText(p + QStringLiteral("usarResidualAutoSub"),
                t("Calculado pela desvalorização", "Calculated from devaluation"));
        setText(p + QStringLiteral("autoRes"),
                t("Residual auto ", "Auto residual ") + letter + QStringLiteral(": ")
                    + _eur(VeiculoSimModel::_residualAuto(s)));
        // The model already returns this one as a percentage, so it is passed on without the
        // factor of 100 used for the rates above.
        setField(p + QStringLiteral("ivaDedutivelDespesas"),
                 t("IVA dedutível despesas ", "Deductible VAT on expenses ") + letter + QStringLiteral(" (%)"),
                 VeiculoSimModel::ivaDedutivelDespesasPct(s));
        // Shows the residual in use, whichever way it is obtained, and can be edited only when the
        // automatic one is off. The automatic amount has its own label above, so both can be
        // compared while a manual one applies.
        setField(p + QStringLiteral("residual"), QStringLiteral("Residual ") + letter + QString::fromUtf8(" (€)"),
                 VeiculoSimModel::residualUsado(s), !s.usarResidualAuto);

        const VeiculoSimResultado r = VeiculoSimModel::_calcular(s);
        setText(p + QStringLiteral("metricsName"), s.nomeCenario);
        setRow(p + QStringLiteral("depAno"), t("Depreciação fiscal (ano)", "Fiscal depreciation (yr)"),
               _eur(r.amortizacaoAnual));
        setRow(p + QStringLiteral("depMes"), t("Depreciação fiscal (mês)", "Fiscal depreciation (mo)"),
               _eur(r.amortizacaoAnual / 12));
        setRow(p + QStringLiteral("residualUsado"), t("Residual usado", "Residual used"),
               _eur(VeiculoSimModel::residualUsado(s)));
        // The model may return no percentage, and then the row shows a dash instead of a
        // misleading 0. A value of 45 is written as "45.0 %".
        const std::optional<double> desv = VeiculoSimModel::desvalorizacaoTotalPct(s);
        setRow(p + QStringLiteral("desvTotal"), t("Desvalorização total estimada", "Estimated total devaluation"),
               desv ? QString::number(*desv, 'f', 1) + QStringLiteral(" %") : kDash);
        setRow(p + QStringLiteral("custoMensal"), t("Custo mensal equivalente", "Equivalent monthly cost"),
               _eur(VeiculoSimModel::custoMensalEq(s)));
        // A cost per kilometre needs a distance; when the model returns none, the row asks the
        // user to fill in the yearly kilometres.
        const std::optional<double> km = VeiculoSimModel::custoKm(s);
        setRow(p + QStringLiteral("custoKm"), t("Custo por km", "Cost per km"),
               km ? VeiculoSimModel::_fmtNumCsv(*km, m_lang, 3) + QStringLiteral(" €/km")
                  : t("— (define km/ano)", "— (set km/year)"));
    }
    setText(QStringLiteral("metricsTitle"),
            t("Depreciação, desvalorização e métricas", "Depreciation, devaluation & metrics"));
    redrawYears();
    setText(QStringLiteral("advancedNote"),
            t("Nota: Este simulador é uma aproximação para apoiar decisão. Confirma sempre as tabelas atuais (TA, "
              "limites e dedutibilidades) no Portal das Finanças/AT.",
              "Note: This simulator is an approximation to support decisions. Always confirm current tables (TA, "
              "limits and deductibility) with the Tax Authority."));
}

// Rewrites the whole table from the model: headings, one row per entry of anoAno(), and then the
// height that fits them. It runs while the table is folded too, so unfolding only has to show it.
void SimuladoresVeiculosPage::redrawYears()
{
    m_yearsToggle->setText(t("Tabela ano-a-ano (mercado vs contabilístico)", "Year-by-year table (market vs book)"));
    setText(QStringLiteral("yearByYearText"),
            t("Mercado = preço × (1 - taxa de desvalorização)^ano. Contabilístico = base fiscal s/IVA (limitada) "
              "menos amortização acumulada.",
              "Market = price × (1 - devaluation rate)^year. Book = fiscal base excl. VAT (capped) minus "
              "accumulated depreciation."));
    const QString sep = QString::fromUtf8(" • ");
    const QString market = t("Mercado", "Market");
    const QString book = t("Contab.", "Book");
    // The headings contain the scenario names, so they are set again at each redraw. Their order
    // must match that of `cells` below: the year, then market and book value for one scenario and
    // for the other.
    m_years->setHorizontalHeaderLabels({t("Ano", "Year"), m_model.a.nomeCenario + sep + market,
                                        m_model.a.nomeCenario + sep + book, m_model.b.nomeCenario + sep + market,
                                        m_model.b.nomeCenario + sep + book});
    const std::vector<VeiculoAnoValores> rows = m_model.anoAno();
    // Set before the cells, because setItem() needs an existing row. When the table gets shorter,
    // Qt removes the surplus rows along with their items.
    m_years->setRowCount(int(rows.size()));
    // Negative zero compares equal to 0 and is swapped for plain 0.0, so it cannot bring a minus
    // sign into the text.
    auto money = [](double x) { return QString::number(x == 0 ? 0.0 : x, 'f', 2) + QString::fromUtf8(" €"); };
    for (int i = 0; i < int(rows.size()); ++i) {
        const VeiculoAnoValores &v = rows[std::size_t(i)];
        const QStringList cells
            = {QString::number(v.ano), money(v.mercadoA), money(v.contabA), money(v.mercadoB), money(v.contabB)};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            item->setTextAlignment((c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one it replaces, so repeated
            // redraws do not pile up items.
            m_years->setItem(i, c, item);
        }
    }
    // Adds the heading, the rows, the frame at both edges and room for the sideways scroll bar,
    // which is counted even when it is not showing. With a heading of 25, five rows of 30, a frame
    // of 1 and a bar of 15, the height is 25 + 150 + 2 + 15 = 192. The hidden vertical header
    // still supplies the row height.
    const int height = m_years->horizontalHeader()->sizeHint().height()
        + m_years->verticalHeader()->defaultSectionSize() * int(rows.size()) + 2 * m_years->frameWidth()
        + m_years->horizontalScrollBar()->sizeHint().height();
    m_years->setFixedHeight(height);
}

// Writes all texts in the current language and all values from the model. It creates no page
// widgets, so it can run after each edit.
void SimuladoresVeiculosPage::redraw()
{
    // A language switch renames the scenario that still has its default name.
    if (m_namesLang != m_lang) {
        // Has to come before the drawing, since the cards, the table headings and the best total
        // line all print the names. Recording the language afterwards makes the renaming happen
        // once per switch, not at each redraw.
        m_model.renameDefaults(m_namesLang, m_lang);
        m_namesLang = m_lang;
    }
    titleBar()->setTitle(t("Simuladores Veículos", "Vehicle Simulators"));
    m_advancedButton->setText(t("Avançado", "Advanced"));
    // The arrow shows what a click will do: fold the card away when it is open, unfold it when it
    // is closed.
    m_advancedButton->setIcon(
        style()->standardIcon(m_avancado ? QStyle::SP_TitleBarShadeButton : QStyle::SP_TitleBarUnshadeButton));
    m_options->setToolTip(t("Opções", "Options"));
    // Relies on the constructor's order of clear, export and print; a menu entry added between
    // them would shift these texts to the wrong actions.
    const QList<QAction *> actions = m_options->menu()->actions();
    actions.at(0)->setText(t("Limpar", "Clear"));
    actions.at(1)->setText(t("Exportar (Excel)", "Export (Excel)"));
    actions.at(2)->setText(t("Imprimir", "Print"));

    setText(QStringLiteral("goalTitle"), t("Objetivo", "Goal"));
    setText(QStringLiteral("goalText"),
            t("Comparar dois cenários (ex.: Diesel vs Elétrico) e perceber impacto fiscal: IVA, IRC "
              "(amortizações/despesas) e Tributação Autónoma (TA). As taxas/limites podem variar — usa o modo "
              "Avançado para ajustar.",
              "Compare two scenarios (e.g., Diesel vs Electric) and estimate tax impact: VAT, CIT "
              "(depreciation/expenses) and Autonomous Tax (TA). Rates/limits vary — use Advanced to adjust."));
    redrawCard(A);
    redrawCard(B);
    // The model picks the better scenario and only its name is shown here; the totals themselves
    // are in the two cards.
    setText(QStringLiteral("best"),
            t("Melhor custo total (horizonte): ", "Best total cost (horizon): ") + m_model.melhorCenario().nomeCenario);
    setText(QStringLiteral("companyTitle"), t("Veículo na empresa vs pessoal", "Company vehicle vs personal"));
    setText(QStringLiteral("companyText"),
            t("Vantagem fiscal líquida (ano) = Poupança IRC − Tributação Autónoma (TA). O IVA dedutível entra como "
              "benefício imediato.",
              "Net tax advantage (year) = CIT savings − Autonomous Tax (TA). Deductible VAT is an immediate benefit."));
    redrawAdvanced();
}

} // namespace folvarin
