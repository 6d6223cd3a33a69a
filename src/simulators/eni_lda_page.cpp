/*
 * Builds the comparison page and keeps its widgets in step with the model. Typing in a line edit
 * goes to m_model.setText; the model answers with fieldChanged, and _onChanged copies the text
 * back where it differs and restarts a timer whose end runs redraw. redraw reads page state and
 * model figures afresh, so code that changes _loading, _message or _updatedAt calls it afterwards.
 * buildUi must come first: it creates widgets without translated texts or icons, which retranslate
 * and refreshIcons then fill in through arrays and maps keyed by field or name. Loading and saving
 * finish in callbacks that update the same state and then emit a signal.
 */
#include "simulators/eni_lda_page.h"

#include "platform/ui/elided_label.h"

#include "platform/backend/backend.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "platform/ui/wrapped_text_label.h"
#include "simulators/eni_lda_icons.h"
#include "simulators/eni_lda_report_actions.h"
#include "simulators/eni_lda_saved_row.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace folvarin {

namespace {

using F = EniLdaModel::Field;

// A rounded card in the theme's colours; the error card is the error colour at 35 % opacity.
class Card : public QFrame
{
public:
    // The error flag is fixed for the card's life, since nothing else writes m_error. With no
    // parent given, the card gets one when it is added to a layout that belongs to a widget.
    explicit Card(bool error = false, QWidget *parent = nullptr)
        : QFrame(parent)
        , m_error(error)
    {
    }

protected:
    // Colours are read from the palette at paint time, so a theme change needs no stored colour to
    // be updated here. The error card keeps its fixed red in both light and dark themes.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Base);
        QColor border = palette().color(QPalette::Mid);
        if (m_error) {
            fill = QColor(0xF4, 0x43, 0x36);
            // The opacity has to follow the colour assignment, which would otherwise put it back
            // to opaque.
            fill.setAlphaF(0.35);
            border = Qt::transparent;
        }
        p.setPen(QPen(border, 1));
        p.setBrush(fill);
        // A one pixel pen is centred on the path, so the half pixel inset keeps the whole stroke
        // inside the widget. At a width of 100 the path runs from 0.5 to 99.5 and the stroke
        // covers 0 to 100.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    bool m_error;
};

// The pointers refer to string literals, so the struct can be copied freely and owns nothing. A
// null hint or helpPt means there is none; helpEn must be set wherever helpPt is, because
// retranslate tests just helpPt before passing both to t().
struct FieldText {
    const char *labelPt;
    const char *labelEn;
    const char *hint;   // the same in both languages
    const char *helpPt; // derived fields get the auto-calculated note instead
    const char *helpEn;
};

// _numField takes the hint from here once, while retranslate asks again for labels and help on a
// language change. The switch has no default branch, so a compiler that warns about unhandled enum
// values can point out a new field without texts.
FieldText fieldText(F f)
{
    switch (f) {
    case F::_faturacao: return {"Faturação anual", "Annual revenue", nullptr, nullptr, nullptr};
    case F::_salarios14: return {"Salários (14 meses)", "Salaries (14 months)", nullptr, nullptr, nullptr};
    case F::_ssEmpresa: return {"SS empresa", "Employer social security", nullptr, nullptr, nullptr};
    case F::_renda: return {"Renda (anual)", "Rent (annual)", nullptr, nullptr, nullptr};
    case F::_outros: return {"Outros gastos operacionais (anual)", "Other operating costs (annual)", nullptr, nullptr, nullptr};
    case F::_needMensal: return {"Rendimento líquido mensal (objetivo)", "Net monthly income (target)", nullptr, nullptr, nullptr};
    case F::_eniIrs: return {"IRS anual (estimado)", "Annual income tax (estimate)", nullptr, nullptr, nullptr};
    case F::_eniSs: return {"SS titular (estimado)", "Social security (estimate)", nullptr, nullptr, nullptr};
    // The escape is a non-breaking hyphen, which keeps the compound word on one line.
    case F::_ldaCustoGerente: return {"Custo anual sócio\u2011gerente", "Annual manager cost", nullptr, nullptr, nullptr};
    case F::_ldaIrc: return {"IRC (estimado)", "Corporate tax (estimate)", nullptr, nullptr, nullptr};
    case F::_ldaIrsPessoal: return {"IRS pessoal (estimado)", "Personal income tax (estimate)", nullptr, nullptr, nullptr};
    case F::_crescimento1: return {"Crescimento 1 (%)", "Growth 1 (%)", nullptr, nullptr, nullptr};
    case F::_crescimento2: return {"Crescimento 2 (%)", "Growth 2 (%)", nullptr, nullptr, nullptr};
    case F::_custosCrescimentoPct: return {"Custos no crescimento (%)", "Costs during growth (%)", nullptr, nullptr, nullptr};
    // From here on the hint and help repeat the model's default constants as text, for example
    // 23,75 for kTaxaSsEmpresaPadrao. A changed default has to be changed in the model and in
    // these strings. The hints use a decimal comma, which the model's parser accepts.
    case F::_taxaSsEmpresaPct:
        return {"Taxa SS empresa (%)", "Employer SS rate (%)", "23,75", "Padrão: 23,75%", "Default: 23.75%"};
    case F::_taxaEniIrsPct:
        return {"Taxa IRS ENI (%)", "Sole trader income tax rate (%)", "27,5", "Padrão: 27,5%", "Default: 27.5%"};
    case F::_eniSsMensal:
        return {"SS ENI mensal (€)", "Sole trader social security (monthly €)", "400", "Padrão: 400€/mês",
                "Default: €400/month"};
    case F::_ldaGerenteFactor:
        return {"Multiplicador custo sócio\u2011gerente", "Manager cost multiplier", "1,79", "Padrão: 1,79",
                "Default: 1.79"};
    case F::_taxaIrcPct: return {"Taxa IRC (%)", "Corporate tax rate (%)", "21", "Padrão: 21%", "Default: 21%"};
    case F::_taxaIrsPessoalPct:
        return {"Taxa IRS pessoal (%)", "Personal income tax rate (%)", "8,33", "Padrão: 8,33%", "Default: 8.33%"};
    }
    return {"", "", nullptr, nullptr, nullptr};
}

// The key links a title to the section made by _section under the same name. A key without such a
// section is skipped by retranslate, and a section without an entry here keeps an empty title.
struct SectionText {
    const char *key;
    const char *pt;
    const char *en;
};

// The order here has no effect on the screen; buildForm decides where the sections go.
const SectionText kSections[] = {
    {"estrutura", "Inputs — Estrutura anual (estimada)", "Inputs — Annual structure (estimate)"},
    {"socio", "Inputs — Necessidade do sócio", "Inputs — Partner needs"},
    {"eni", "Inputs — ENI", "Inputs — Sole trader"},
    {"lda", "Inputs — LDA", "Inputs — Ltd"},
    {"crescimento", "Cenários de crescimento", "Growth scenarios"},
    {"resumo", "Resumo automático", "Auto summary"},
    {"preview", "Pré-visualização do relatório", "Report preview"},
};

// The key names the pair of labels made by _kv, so that retranslate can find the caption and
// redraw the figure.
struct KvText {
    const char *key;
    const char *pt;
    const char *en;
};

// The order here is the order of the rows on screen, as buildForm walks this table. The value
// table in redraw must use the same keys, because the labels found through them are used without a
// null check.
const KvText kSummary[] = {
    {"lucroOperacional", "Lucro operacional", "Operating profit"},
    {"eniEncargos", "Encargos ENI", "Sole trader charges"},
    {"ldaImpostosTotais", "Encargos LDA", "Ltd charges"},
    {"poupanca", "Poupança anual (LDA vs ENI)", "Annual savings (Ltd vs sole)"},
    {"eniCapitalAcum", "Acumulação anual ENI", "Annual accumulation (sole)"},
    {"ldaLucroRetido", "Acumulação anual LDA", "Annual accumulation (Ltd)"},
};

// The font comes in by value, so the caller's own font is untouched. It must be sized in points,
// since pointSizeF gives -1 for a font sized in pixels. A 10 point font with factor 1.25 becomes
// 12.5 points.
QFont scaled(QFont f, qreal factor, bool bold = false, int weight = -1)
{
    f.setPointSizeF(f.pointSizeF() * factor);
    if (bold)
        f.setBold(true);
    // Set after bold, so an explicit weight wins if both are given.
    if (weight > 0)
        f.setWeight(QFont::Weight(weight));
    return f;
}

} // namespace

// Any language other than "en", in upper or lower case, gives Portuguese: "EN" is English, while
// an empty text or "en-GB" is Portuguese.
EniVsLdaPage::EniVsLdaPage(const Services &services, const QString &clienteId, const QString &empresaNome,
                           const QString &clienteNome, const QString &clienteEmail, int ano, const QString &lang,
                           QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_cliente{clienteId, empresaNome, clienteNome, clienteEmail, ano}
    , _pt(lang.toLower() != QLatin1String("en"))
{
    setObjectName(QStringLiteral("eniVsLdaPage"));
    // Must exist before buildUi, because the top bar connects its buttons to it and redraw takes
    // the preview text from it.
    m_actions = new EniLdaReportActions(m_services, m_cliente, &m_model, this);
    m_actions->setPt(_pt);
    connect(m_actions, &EniLdaReportActions::message, this, &EniVsLdaPage::showMessage);

    // Single shot together with a restart on each change turns a burst of typing into one redraw
    // after the last key.
    _debounce.setSingleShot(true);
    _debounce.setInterval(kRedrawDebounceMs);
    connect(&_debounce, &QTimer::timeout, this, &EniVsLdaPage::redraw);

    buildUi();
    // Connected after buildUi, when the edits that _onChanged looks up are in place. The start
    // texts need no signal, as _numField copies them from the model.
    connect(&m_model, &EniLdaModel::fieldChanged, this, &EniVsLdaPage::_onChanged);
    if (m_services.ui)
        connect(m_services.ui, &UiState::langChanged, this, [this](AppLang l) { setLang(l == AppLang::pt); });
    retranslate();
    refreshIcons();
    redraw();
    // Comes last because it redraws at once and may finish straight away when there is no session.
    _load();
}

EniVsLdaPage::~EniVsLdaPage()
{
    // A redraw due now would read fields being taken apart.
    _debounce.stop();
    // The page's members are destroyed before the QWidget base drops its connections and child
    // widgets, so the model's signals are cut by hand while both ends are still whole.
    disconnect(&m_model, nullptr, this, nullptr);
}

// The literals hold accented letters and are decoded as UTF-8. The choice is made at the time of
// the call, so text already stored in a label or in _message keeps its language until it is set
// again.
QString EniVsLdaPage::t(const char *pt, const char *en) const
{
    return QString::fromUtf8(_pt ? pt : en);
}

// An unchanged language returns early and costs no redraw. The report actions are told before
// redraw, since the preview is built by them and has to come out in the new language.
void EniVsLdaPage::setLang(bool pt)
{
    if (pt == _pt)
        return;
    _pt = pt;
    m_actions->setPt(pt);
    retranslate();
    redraw();
}

// Short notices from this page and from the report actions both end here. A failed load uses
// _message and its card instead, which stays on the form until it is reset.
void EniVsLdaPage::showMessage(const QString &text)
{
    showToast(this, text);
}

// ---- layout ----

void EniVsLdaPage::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildTopBar());

    // redraw picks the pane by index, so the order of adding matters: the loading pane is 0 and
    // the form is 1.
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("eniLdaBody"));
    auto *loadingPane = new QWidget(m_stack);
    auto *loadingLayout = new QVBoxLayout(loadingPane);
    auto *progress = new QProgressBar(loadingPane);
    progress->setObjectName(QStringLiteral("loadingIndicator"));
    // An equal minimum and maximum of 0 makes the bar show a moving busy indicator instead of a
    // percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(progress, 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    m_stack->addWidget(loadingPane);

    m_scroll = new QScrollArea(m_stack);
    m_scroll->setObjectName(QStringLiteral("eniLdaScroll"));
    // Lets the form follow the width of the viewport, so its rows stretch instead of staying at
    // their preferred size.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(buildForm());
    m_stack->addWidget(m_scroll);
    outer->addWidget(m_stack, 1);
}

// The buttons leave here without icons or tooltips. They are stored in m_actionButtons under their
// object names, and retranslate and refreshIcons find them there, so a new button needs an entry
// in both.
QWidget *EniVsLdaPage::buildTopBar()
{
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("eniLdaTopBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 12, 8);
    row->setSpacing(4);

    m_back = new QToolButton(bar);
    m_back->setObjectName(QStringLiteral("eniLdaBack"));
    m_back->setAutoRaise(true);
    m_back->setIconSize(QSize(22, 22));
    // The stack is looked up at the click, so the page can be built before it is placed in one.
    // Outside a stack the button does nothing.
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (PageStack *stack = PageStack::of(this))
            stack->pop();
    });
    PageStack::markBackButton(m_back);
    row->addWidget(m_back);

    m_title = new ElidedLabel(bar);
    m_title->setObjectName(QStringLiteral("eniLdaTitle"));
    // Plain text shows a company name with characters such as < or & exactly as written, with no
    // reading as markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(scaled(font(), 1.25, true));
    m_title->setText(QStringLiteral("ENI vs LDA • ") + m_cliente.empresaNome + QStringLiteral(" • ")
                     + QString::number(m_cliente.ano));
    row->addWidget(m_title, 1);

    // Takes a member function of the report actions without parameters; the checked flag of
    // clicked is dropped. Capturing by reference is fine because the helper is used just within
    // this method, and the connection itself keeps copies of m_actions and run.
    auto action = [&](const QString &name, void (EniLdaReportActions::*run)()) {
        auto *b = new QToolButton(bar);
        b->setObjectName(name);
        b->setAutoRaise(true);
        b->setIconSize(QSize(22, 22));
        connect(b, &QToolButton::clicked, m_actions, run);
        m_actionButtons.insert(name, b);
        row->addWidget(b);
    };
    action(QStringLiteral("actionCopy"), &EniLdaReportActions::_copyReport);
    action(QStringLiteral("actionPrint"), &EniLdaReportActions::_printReport);
    action(QStringLiteral("actionEmail"), &EniLdaReportActions::_emailReport);
    action(QStringLiteral("actionPdf"), &EniLdaReportActions::_savePdfLocal);
    action(QStringLiteral("actionAttach"), &EniLdaReportActions::_savePdfAsAttachment);

    // Built apart from the helper because its slot belongs to the page, not to the report actions.
    auto *clear = new QToolButton(bar);
    clear->setObjectName(QStringLiteral("actionClear"));
    clear->setAutoRaise(true);
    clear->setIconSize(QSize(22, 22));
    connect(clear, &QToolButton::clicked, this, &EniVsLdaPage::_clearAll);
    m_actionButtons.insert(clear->objectName(), clear);
    row->addWidget(clear);

    m_saveButton = new QPushButton(bar);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setCursor(Qt::PointingHandCursor);
    m_saveButton->setIconSize(QSize(18, 18));
    connect(m_saveButton, &QPushButton::clicked, this, &EniVsLdaPage::_save);
    row->addSpacing(6);
    row->addWidget(m_saveButton);
    return bar;
}

// Returns the card for the caller to place and hands its layout back through content, so fields
// added there land below the title. content must not be null, as it is written without a check.
QFrame *EniVsLdaPage::_section(const QString &key, QVBoxLayout **content)
{
    auto *card = new Card(false);
    card->setObjectName(QStringLiteral("section_") + key);
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(16, 14, 16, 16);
    v->setSpacing(10);
    auto *title = new QLabel(card);
    title->setObjectName(QStringLiteral("sectionTitle_") + key);
    title->setTextFormat(Qt::PlainText);
    title->setFont(scaled(font(), 1.05, false, QFont::Black));
    v->addWidget(title);
    m_sectionTitles.insert(key, title);
    *content = v;
    return card;
}

// Creates the label, edit and help line for one field and files them under the field's enum value.
// Each field must pass through here once before retranslate, which uses the labels of all twenty
// without a null check.
QWidget *EniVsLdaPage::_numField(F f, bool enabled)
{
    const QString key = QString::fromLatin1(EniLdaModel::info(f).documentKey);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("box_") + key);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);
    auto *label = new QLabel(box);
    label->setObjectName(QStringLiteral("label_") + key);
    label->setTextFormat(Qt::PlainText);
    label->setFont(scaled(font(), 0.9));
    label->setForegroundRole(QPalette::PlaceholderText);
    v->addWidget(label);
    auto *edit = new QLineEdit(box);
    edit->setObjectName(QStringLiteral("field_") + key);
    edit->setText(m_model.text(f));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // buildForm passes false for the six derived fields: the model computes them, so the user can
    // read but not type them.
    edit->setEnabled(enabled);
    edit->setMinimumHeight(32);
    if (const char *hint = fieldText(f).hint)
        edit->setPlaceholderText(QString::fromUtf8(hint));
    // textEdited reports the user's typing and stays silent on setText. When _onChanged writes a
    // text into the edit, nothing goes back to the model and no loop arises.
    connect(edit, &QLineEdit::textEdited, this, [this, f](const QString &text) { m_model.setText(f, text); });
    v->addWidget(edit);
    auto *help = new QLabel(box);
    help->setObjectName(QStringLiteral("help_") + key);
    help->setTextFormat(Qt::PlainText);
    help->setFont(scaled(font(), 0.8));
    help->setForegroundRole(QPalette::PlaceholderText);
    v->addWidget(help);
    m_edits[size_t(f)] = edit;
    m_fieldLabels[size_t(f)] = label;
    m_fieldHelp[size_t(f)] = help;
    return box;
}

// Equal stretch gives the cells the same share of the width. Top alignment keeps the edits level
// when one cell has a visible help line and its neighbour has none.
QWidget *EniVsLdaPage::row(std::initializer_list<QWidget *> cells)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    for (QWidget *c : cells)
        h->addWidget(c, 1, Qt::AlignTop);
    return w;
}

// Both labels start empty: retranslate fills the caption and redraw the figure, each by key. A
// repeated key would replace the earlier labels in the maps and leave that row without updates.
QWidget *EniVsLdaPage::_kv(const QString &key, bool divider)
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    if (divider) {
        auto *line = new QFrame(w);
        line->setFrameShape(QFrame::HLine);
        line->setForegroundRole(QPalette::Mid);
        v->addWidget(line);
    }
    auto *h = new QHBoxLayout;
    h->setSpacing(12);
    auto *label = new QLabel(w);
    label->setObjectName(QStringLiteral("kvLabel_") + key);
    label->setTextFormat(Qt::PlainText);
    auto *value = new QLabel(w);
    value->setObjectName(QStringLiteral("kv_") + key);
    value->setTextFormat(Qt::PlainText);
    value->setFont(scaled(font(), 1.0, true));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    h->addWidget(label, 1);
    h->addWidget(value);
    v->addLayout(h);
    m_kvLabels.insert(key, label);
    m_kvValues.insert(key, value);
    return w;
}

// The header is one checkable button with labels laid out inside it, so a click anywhere on it
// opens or closes the body. The six rate fields exist from the start even while hidden, which lets
// loading and retranslation reach them.
QWidget *EniVsLdaPage::_advancedAssumptionsTile()
{
    auto *card = new Card(false);
    card->setObjectName(QStringLiteral("advancedTile"));
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(16, 10, 16, 12);
    v->setSpacing(10);

    m_advancedToggle = new QToolButton(card);
    m_advancedToggle->setObjectName(QStringLiteral("advancedToggle"));
    m_advancedToggle->setAutoRaise(true);
    m_advancedToggle->setCheckable(true);
    m_advancedToggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_advancedToggle->setCursor(Qt::PointingHandCursor);
    auto *head = new QHBoxLayout(m_advancedToggle);
    head->setContentsMargins(4, 6, 4, 6);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_advancedTitle = new QLabel(m_advancedToggle);
    m_advancedTitle->setObjectName(QStringLiteral("advancedTitle"));
    m_advancedTitle->setFont(scaled(font(), 1.05, false, QFont::Black));
    m_advancedSubtitle = new QLabel(m_advancedToggle);
    m_advancedSubtitle->setObjectName(QStringLiteral("advancedSubtitle"));
    m_advancedSubtitle->setFont(scaled(font(), 0.9));
    m_advancedSubtitle->setForegroundRole(QPalette::PlaceholderText);
    m_advancedSubtitle->setWordWrap(true);
    for (QLabel *l : {m_advancedTitle, m_advancedSubtitle}) {
        l->setTextFormat(Qt::PlainText);
        // Without this the labels lying over the button would receive the mouse themselves; now
        // hover and clicks reach the button beneath.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(l);
    }
    head->addLayout(texts, 1);
    m_advancedArrow = new QLabel(m_advancedToggle);
    m_advancedArrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    head->addWidget(m_advancedArrow);
    v->addWidget(m_advancedToggle);

    m_advancedBody = new QWidget(card);
    m_advancedBody->setObjectName(QStringLiteral("advancedBody"));
    auto *body = new QVBoxLayout(m_advancedBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    body->addWidget(row({_numField(F::_taxaSsEmpresaPct), _numField(F::_taxaIrcPct)}));
    body->addWidget(row({_numField(F::_taxaEniIrsPct), _numField(F::_taxaIrsPessoalPct)}));
    body->addWidget(row({_numField(F::_eniSsMensal), _numField(F::_ldaGerenteFactor)}));
    auto *foot = new QHBoxLayout;
    m_resetButton = new QPushButton(m_advancedBody);
    m_resetButton->setObjectName(QStringLiteral("resetDefaults"));
    m_resetButton->setFlat(true);
    m_resetButton->setCursor(Qt::PointingHandCursor);
    connect(m_resetButton, &QPushButton::clicked, this, &EniVsLdaPage::_resetAssumptionsToDefaults);
    foot->addWidget(m_resetButton);
    foot->addStretch(1);
    m_advancedNote = new QLabel(m_advancedBody);
    m_advancedNote->setObjectName(QStringLiteral("advancedNote"));
    m_advancedNote->setTextFormat(Qt::PlainText);
    m_advancedNote->setFont(scaled(font(), 0.85));
    m_advancedNote->setForegroundRole(QPalette::PlaceholderText);
    foot->addWidget(m_advancedNote);
    body->addLayout(foot);
    // Matches the unchecked state of the toggle, whose signal comes with the first change and not
    // at start.
    m_advancedBody->setVisible(false);
    v->addWidget(m_advancedBody);

    connect(m_advancedToggle, &QToolButton::toggled, this, [this](bool open) {
        // Stored before refreshIcons, which reads it to choose the arrow's direction.
        m_advancedOpen = open;
        m_advancedBody->setVisible(open);
        refreshIcons();
    });
    return card;
}

// The sections are placed in the order of the statements below. Together with the advanced tile
// they create all twenty fields, which retranslate relies on.
QWidget *EniVsLdaPage::buildForm()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("eniLdaForm"));
    auto *centre = new QHBoxLayout(content);
    centre->setContentsMargins(16, 12, 16, 24);
    auto *columnHost = new QWidget(content);
    // Keeps the lines readable on a wide window: the column grows with the page up to this width
    // and no further.
    columnHost->setMaximumWidth(1040);
    centre->addWidget(columnHost, 1);
    auto *col = new QVBoxLayout(columnHost);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    m_messageCard = new Card(true, columnHost);
    m_messageCard->setObjectName(QStringLiteral("messageCard"));
    auto *mrow = new QHBoxLayout(m_messageCard);
    mrow->setContentsMargins(14, 12, 14, 12);
    mrow->setSpacing(10);
    m_messageIcon = new QLabel(m_messageCard);
    mrow->addWidget(m_messageIcon, 0, Qt::AlignTop);
    m_messageText = new QLabel(m_messageCard);
    m_messageText->setObjectName(QStringLiteral("messageText"));
    m_messageText->setTextFormat(Qt::PlainText);
    m_messageText->setWordWrap(true);
    mrow->addWidget(m_messageText, 1);
    // Stays in the layout for good; redraw shows or hides it according to _message.
    col->addWidget(m_messageCard);

    m_savedLine = new QLabel(columnHost);
    m_savedLine->setObjectName(QStringLiteral("savedLine"));
    m_savedLine->setTextFormat(Qt::PlainText);
    m_savedLine->setFont(scaled(font(), 0.85));
    col->addWidget(m_savedLine);

    // Each call of _section points this at the new section's layout, so the lines after a call
    // fill that section until the next one.
    QVBoxLayout *in = nullptr;
    col->addWidget(_section(QStringLiteral("estrutura"), &in));
    in->addWidget(row({_numField(F::_faturacao), _numField(F::_salarios14)}));
    in->addWidget(row({_numField(F::_ssEmpresa, false), _numField(F::_renda)}));
    in->addWidget(_numField(F::_outros));

    col->addWidget(_section(QStringLiteral("socio"), &in));
    in->addWidget(_numField(F::_needMensal));

    col->addWidget(_section(QStringLiteral("eni"), &in));
    in->addWidget(row({_numField(F::_eniIrs, false), _numField(F::_eniSs, false)}));

    col->addWidget(_section(QStringLiteral("lda"), &in));
    in->addWidget(row({_numField(F::_ldaCustoGerente, false), _numField(F::_ldaIrc, false)}));
    in->addWidget(_numField(F::_ldaIrsPessoal, false));

    col->addWidget(_advancedAssumptionsTile());

    col->addWidget(_section(QStringLiteral("crescimento"), &in));
    in->addWidget(row({_numField(F::_crescimento1), _numField(F::_crescimento2)}));
    in->addWidget(_numField(F::_custosCrescimentoPct));

    col->addWidget(_section(QStringLiteral("resumo"), &in));
    in->setSpacing(8);
    for (const KvText &kv : kSummary) {
        const QString key = QString::fromLatin1(kv.key);
        // The savings row gets a line above it, which sets the charges apart from the savings and
        // the yearly accumulation.
        in->addWidget(_kv(key, key == QLatin1String("poupanca")));
    }

    col->addWidget(_section(QStringLiteral("preview"), &in));
    m_preview = new WrappedTextLabel;
    m_preview->setObjectName(QStringLiteral("reportPreview"));
    m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QFont mono(QStringLiteral("Consolas"));
    // If the named font is not installed, the hint asks for another fixed-width font instead of a
    // proportional one.
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSizeF(font().pointSizeF() * 0.85);
    m_preview->setFont(mono);
    in->addWidget(m_preview);
    // Takes up the spare height, so the cards keep their natural size at the top when the window
    // is tall.
    col->addStretch(1);
    return content;
}

// ---- texts and looks ----

void EniVsLdaPage::retranslate()
{
    // The names must match those given in buildTopBar, since the lookup result is used unchecked.
    // The accessible name gives screen readers a text for buttons that show just an icon.
    const auto tip = [this](const QString &name, const char *pt, const char *en) {
        m_actionButtons.value(name)->setToolTip(t(pt, en));
        m_actionButtons.value(name)->setAccessibleName(t(pt, en));
    };
    tip(QStringLiteral("actionCopy"), "Copiar relatório", "Copy report");
    tip(QStringLiteral("actionPrint"), "Imprimir", "Print");
    tip(QStringLiteral("actionEmail"), "Email", "Email");
    tip(QStringLiteral("actionPdf"), "Gerar PDF", "Generate PDF");
    tip(QStringLiteral("actionAttach"), "Guardar como anexo", "Save as attachment");
    tip(QStringLiteral("actionClear"), "Limpar", "Clear");
    m_saveButton->setText(t("Guardar", "Save"));
    m_back->setToolTip(t("Voltar", "Back"));

    for (const SectionText &s : kSections) {
        if (QLabel *l = m_sectionTitles.value(QString::fromLatin1(s.key)))
            l->setText(t(s.pt, s.en));
    }
    for (const EniLdaModel::FieldInfo &fi : EniLdaModel::fields()) {
        const FieldText ft = fieldText(fi.field);
        const size_t i = size_t(fi.field);
        m_fieldLabels[i]->setText(t(ft.labelPt, ft.labelEn));
        QString help;
        // The note for derived fields comes before any help text. A rate shows its default, such
        // as "Default: 21%", and a field with neither ends with an empty text.
        if (fi.kind == EniLdaModel::Kind::Derived)
            help = t("Calculado automaticamente", "Auto-calculated");
        else if (ft.helpPt)
            help = t(ft.helpPt, ft.helpEn);
        m_fieldHelp[i]->setText(help);
        // An empty help line is hidden, so it takes no height below the edit.
        m_fieldHelp[i]->setVisible(!help.isEmpty());
    }
    // This hint differs between the languages, so it is set here on each change of language and
    // not in _numField.
    m_edits[size_t(F::_custosCrescimentoPct)]->setPlaceholderText(t("0 = custos fixos", "0 = fixed costs"));
    for (const KvText &kv : kSummary)
        m_kvLabels.value(QString::fromLatin1(kv.key))->setText(t(kv.pt, kv.en));
    m_advancedTitle->setText(t("Ajustes avançados", "Advanced settings"));
    m_advancedSubtitle->setText(t("Ajusta as taxas/assunções usadas nos cálculos automáticos.",
                                  "Adjust the rates/assumptions used in auto-calculations."));
    m_resetButton->setText(t("Repor valores padrão", "Reset defaults"));
    m_advancedNote->setText(t("Valores aproximados. Confirma com contabilista.",
                              "Approximate values. Confirm with an accountant."));
}

// Icons are drawn as pixmaps in fixed colours, so they do not follow the theme by themselves. This
// runs again after a palette change and when the advanced tile opens or closes.
void EniVsLdaPage::refreshIcons()
{
    const QColor fg = palette().color(QPalette::WindowText);
    // Passed on so that the pixmaps can suit the screen's scale, for example 44 real pixels for a
    // 22 pixel icon at a ratio of 2.
    const qreal dpr = devicePixelRatioF();
    m_back->setIcon(EniLdaIcons::pixmap(EniLdaIcons::Back, fg, 22, dpr));
    const std::pair<const char *, EniLdaIcons::Kind> icons[] = {
        {"actionCopy", EniLdaIcons::CopyAll}, {"actionPrint", EniLdaIcons::Print},
        {"actionEmail", EniLdaIcons::Email},  {"actionPdf", EniLdaIcons::Pdf},
        {"actionAttach", EniLdaIcons::Attach}, {"actionClear", EniLdaIcons::Sweep},
    };
    for (const auto &[name, kind] : icons)
        m_actionButtons.value(QString::fromLatin1(name))->setIcon(EniLdaIcons::pixmap(kind, fg, 22, dpr));

    const QColor accent = palette().color(QPalette::Highlight);
    const QColor onAccent = palette().color(QPalette::HighlightedText);
    m_saveButton->setIcon(EniLdaIcons::pixmap(EniLdaIcons::Save, onAccent, 18, dpr));
    // The colours are written into the style sheet as text, so it has to be rebuilt with the
    // icons. A factor of 112 makes the hover colour 12 % brighter than the accent.
    m_saveButton->setStyleSheet(QStringLiteral("QPushButton#saveButton{background:%1;color:%2;border:none;"
                                               "border-radius:18px;padding:8px 18px;font-weight:600;}"
                                               "QPushButton#saveButton:hover{background:%3;}")
                                    .arg(accent.name(), onAccent.name(), accent.lighter(112).name()));
    m_resetButton->setIcon(EniLdaIcons::pixmap(EniLdaIcons::Refresh, accent, 18, dpr));
    m_advancedToggle->setStyleSheet(QStringLiteral("QToolButton#advancedToggle{border:none;background:transparent;}"
                                                   "QToolButton#advancedToggle:hover{background:%1;border-radius:8px;}")
                                        .arg(palette().color(QPalette::AlternateBase).name()));
    m_resetButton->setStyleSheet(QStringLiteral("QPushButton#resetDefaults{color:%1;border:none;padding:6px 8px;}")
                                     .arg(accent.name()));
    m_messageIcon->setPixmap(EniLdaIcons::pixmap(EniLdaIcons::Error, fg, 22, dpr));
    m_advancedArrow->setPixmap(
        EniLdaIcons::pixmap(m_advancedOpen ? EniLdaIcons::ExpandLess : EniLdaIcons::ExpandMore, fg, 22, dpr));
}

void EniVsLdaPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change can reach the widget before buildUi has made the buttons; the test on
    // m_saveButton skips that case, and the constructor draws the icons later.
    if (event->type() == QEvent::PaletteChange && m_saveButton)
        refreshIcons();
}

// ---- state ----

void EniVsLdaPage::_onChanged(int field)
{
    // The field shows every keystroke at once; the summary and the preview wait for a pause.
    QLineEdit *edit = m_edits[size_t(field)];
    const QString text = m_model.text(EniLdaModel::Field(field));
    // For the field being typed in, both texts already agree and the edit is left alone, as
    // setText would move the cursor to the end. Derived, loaded and cleared fields differ and are
    // written here.
    if (edit && edit->text() != text)
        edit->setText(text);
    // Starting a running timer begins its wait again. One keystroke may change several derived
    // fields, and their signals still lead to a single redraw.
    _debounce.start();
}

// Rebuilds what depends on state from scratch, so it can be called at any time after buildUi and
// repeated without harm. The line edits are not touched here; _onChanged looks after them.
void EniVsLdaPage::redraw()
{
    ++m_redraws;
    m_stack->setCurrentIndex(_loading ? 0 : 1);
    m_messageCard->setVisible(_message.has_value());
    m_messageText->setText(_message.value_or(QString()));
    if (_updatedAt) {
        // Sixteen characters keep the date, a space and the time to the minute: 10 + 1 + 5.
        // Seconds and whatever follows are cut off.
        m_savedLine->setText(t("Guardado às ", "Saved at ")
                             + _updatedAt->toIsoString().replace(QLatin1Char('T'), QLatin1Char(' ')).left(16));
    }
    m_savedLine->setVisible(_updatedAt.has_value());

    // Computed anew from the model's current texts, so no cached figure can lag behind. The keys
    // are those of kSummary.
    const std::pair<const char *, double> values[] = {
        {"lucroOperacional", m_model._lucroOperacional()}, {"eniEncargos", m_model._eniEncargos()},
        {"ldaImpostosTotais", m_model._ldaImpostosTotais()}, {"poupanca", m_model._poupanca()},
        {"eniCapitalAcum", m_model._eniCapitalAcum()},     {"ldaLucroRetido", m_model._ldaLucroRetido()},
    };
    for (const auto &[key, v] : values)
        m_kvValues.value(QString::fromLatin1(key))->setText(EniLdaModel::_eur(v));
    // The report is built with the present time, so its text can differ between redraws even if no
    // field changed. chopped(1) drops the last character for display and needs a text of at least
    // one character.
    m_preview->setText(m_actions->build(Timestamp::now()).text.chopped(1));
}

void EniVsLdaPage::_load()
{
    // Set and redrawn before the request, so the busy pane covers the form until the answer comes
    // and _save does nothing meanwhile.
    _loading = true;
    _message.reset();
    redraw();
    // A missing backend is treated like a missing session: both end in the message below, with the
    // form shown at its current texts.
    const auto session = m_services.backend ? m_services.backend->currentSession() : std::nullopt;
    if (!session || session->userId.isEmpty()) {
        _loading = false;
        _message = t("Sessão inválida. Faz login novamente.", "Invalid session. Please sign in again.");
        redraw();
        Q_EMIT loadFinished();
        return;
    }
    // The figures are keyed by user, client and year, so another year of the same client has a row
    // of its own.
    EniLdaSavedRow::load(m_services.backend, session->userId, m_cliente.clienteId, m_cliente.ano, this,
                         [this](Result<EniLdaSavedRow::Loaded> r) {
                             if (r.ok()) {
                                 // A result whose data is not an object leaves the fields as they
                                 // are. Otherwise each stored key goes through the model, whose
                                 // signals fill the edits through _onChanged.
                                 if (r.value.data.is_object())
                                     m_model._fromJson(r.value.data);
                                 _updatedAt = r.value.updatedAt;
                             } else {
                                 // A failed load does not block the page: the card appears above
                                 // the form, which can still be filled in and saved.
                                 _message = t("Não foi possível carregar os dados guardados. (Se for a primeira vez, ignora.)",
                                              "Could not load saved data. (If first time, ignore.)");
                             }
                             // Cleared before redraw, which would otherwise keep the busy pane.
                             // The direct redraw also spares the user the timer's wait, and
                             // loadFinished comes after it so that listeners meet the final
                             // screen.
                             _loading = false;
                             redraw();
                             Q_EMIT loadFinished();
                         });
}

void EniVsLdaPage::_save()
{
    if (_loading)
        return; // no form on screen yet
    // Removes a message left over from loading even if this save then fails; the outcome of a save
    // is told by a toast.
    _message.reset();
    redraw();
    const auto session = m_services.backend ? m_services.backend->currentSession() : std::nullopt;
    if (!session || session->userId.isEmpty()) {
        showMessage(t("Sessão inválida. Faz login novamente.", "Invalid session. Please sign in again."));
        Q_EMIT saveFinished(false);
        return;
    }
    // The row takes the model's texts as they stand at the click. What is typed while the request
    // is under way stays out of it and needs another save.
    const Json row = EniLdaSavedRow::buildRow(session->userId, m_cliente.clienteId, m_cliente.ano, m_model._toJson(),
                                              Timestamp::now());
    EniLdaSavedRow::save(m_services.backend, row, this, [this](Result<Unit> r) {
        if (r.ok()) {
            // Shows when the answer arrived, which can be slightly later than the time put in the
            // row. After a failure the earlier time stays, as it still describes the last known
            // stored state.
            _updatedAt = Timestamp::now();
            redraw();
            showMessage(t("Guardado.", "Saved."));
        } else {
            showMessage(t("Falha ao guardar. Verifica permissões/tabela.", "Save failed. Check table/policies."));
        }
        Q_EMIT saveFinished(r.ok());
    });
}

// Affects the screen alone: the stored row stays until the next save. The saved time goes too,
// because the emptied form no longer matches what was stored.
void EniVsLdaPage::_clearAll()
{
    m_model._clearAll();
    _message.reset();
    _updatedAt.reset();
    // Needed although the model's changes start the timer: _message and _updatedAt are page state
    // that sends no signal, and a form that was already empty would start no timer.
    redraw();
}

void EniVsLdaPage::_resetAssumptionsToDefaults()
{
    // No redraw is called here, as no page state changes. Rates whose text changes are signalled
    // by the model, and the summary follows after the usual pause.
    m_model._resetAssumptionsToDefaults();
}

} // namespace folvarin
