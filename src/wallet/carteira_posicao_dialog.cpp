/*
 * Builds the modal form for one share or coin position and keeps its text fields, dates and tax
 * estimate in step. Text fields and the sentiment live in their widgets, while the two dates are
 * members that the date buttons merely display. input() gathers both into one CarteiraForm::Input,
 * which feeds the tax preview and the check on saving. Fields and error labels are found through
 * hashes that share the form's keys, so an invalid key leads straight to its field and message.
 * The dialog closes as accepted only after save() finds no invalid field; the caller then reads
 * input().
 */
#include "wallet/carteira_posicao_dialog.h"

#include "platform/ui/dialog_buttons.h"

#include "wallet/carteira_icons.h"
#include "wallet/carteira_indicadores.h"
#include "wallet/carteira_texts.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace folvarin {

namespace {

// The calendar offers days from the first to the last of these, both included, and _pickDate()
// moves its starting day into the same range.
const QDate kFirstDay(2000, 1, 1);
const QDate kLastDay(2100, 1, 1);

// Used for captions, error messages and the indicators' subtitle. Plain text format keeps Qt from
// reading markup in the text, and wrapping lets a long message grow downwards in the fixed-width
// form.
QLabel *small(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    l->setFont(f);
    return l;
}

// Style sheet rules that select on a property are matched when a widget is polished. Changing the
// property alone would leave the old look, so the style is taken off and put on again.
void repolish(QWidget *w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

// Makes a line edit for each definition, enters it in `fields` and lets `box` wrap it with its
// caption and error label. It is a template because the share and coin lists have different types.
template<typename T>
void addIndicators(const std::vector<CarteiraIndicador<T>> &defs, AppLang lang, const CarteiraForm::Input &input,
                   QWidget *grid, QHash<QString, QLineEdit *> &fields, const std::function<QWidget *(const QString &, QLineEdit *, const QString &)> &box)
{
    // Two to a row, 10 px apart; an odd last field has its row to itself.
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(10);
    layout->setVerticalSpacing(10);
    int i = 0;
    for (const auto &d : defs) {
        const QString key = QString::fromLatin1(d.key);
        auto *edit = new QLineEdit(input.indicadores.value(key), grid);
        // The constructor cuts this four-character prefix off again to get the key back, so the
        // two must change together.
        edit->setObjectName(QStringLiteral("ind_") + key);
        fields.insert(key, edit);
        QWidget *w = box(QString::fromUtf8(lang == AppLang::pt ? d.formPt : d.formEn), edit, key);
        // Item 0 goes to row 0, column 0, item 1 to column 1, item 2 to row 1. The thirteenth
        // share indicator has i = 12 and lands in row 6, column 0.
        layout->addWidget(w, i / 2, i % 2, Qt::AlignTop);
        ++i;
    }
    // Equal stretch shares the spare width evenly between the columns.
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
}

} // namespace

// Takes the starting texts from `input`, while `ano` serves to suggest a planned sell date.
// Widgets are created first and updateDates() and updateTax() run near the end, because they read
// widgets from all over the form.
CarteiraPosicaoDialog::CarteiraPosicaoDialog(bool acao, const CarteiraForm::Input &input, int ano, const QString &title,
                                             AppLang lang, QWidget *parent)
    : QDialog(parent)
    , m_acao(acao)
    , m_ano(ano)
    , m_lang(lang)
    , m_start(input)
    , m_dataUltimoTrade(input.dataUltimoTrade)
    , m_dataVendaFutura(input.dataVendaFutura)
{
    setObjectName(acao ? QStringLiteral("acaoFormDialog") : QStringLiteral("criptoFormDialog"));
    setWindowTitle(title);
    setModal(true);
    setFixedWidth(520);
    // The rules select on the properties `invalid`, `fieldError` and `dateRow` and on two object
    // names set elsewhere in this class. Renaming one of those silently drops its style.
    setStyleSheet(QStringLiteral(
        "QLineEdit[invalid=\"true\"] { border: 1px solid #e5484d; border-radius: 4px; }"
        "QLabel[fieldError=\"true\"] { color: #e5484d; }"
        "QFrame#taxBoxFrame { background: rgba(127,127,127,0.10); border-radius: 10px; }"
        "QPushButton[dateRow=\"true\"] { text-align: left; padding: 8px 10px; border: 1px solid rgba(127,127,127,0.35);"
        " border-radius: 6px; background: transparent; }"
        "QPushButton#formSave { background: palette(highlight); color: palette(highlighted-text); border: none;"
        " border-radius: 8px; padding: 8px 18px; font-weight: bold; }"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 16, 18, 14);
    outer->setSpacing(10);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("formTitle"));
    QFont hf = heading->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.25);
    heading->setFont(hf);
    outer->addWidget(heading);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("formScroll"));
    // The content follows the viewport's width, so captions wrap instead of running out of sight;
    // sideways scrolling is off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 6, 0);
    col->setSpacing(12);
    scroll->setWidget(content);
    // The scroll area takes all spare height, which keeps the heading and the buttons in view
    // while the fields scroll.
    outer->addWidget(scroll, 1);

    // addIndicators() is a free function, so it gets the member fieldBox() through this callable.
    auto box = [this](const QString &label, QLineEdit *edit, const QString &key) { return fieldBox(label, edit, key); };

    // 1: the symbol (and the exchange of a share).
    auto *row1 = new QHBoxLayout;
    row1->setSpacing(10);
    m_simbolo = new QLineEdit(input.simbolo, content);
    m_simbolo->setObjectName(QStringLiteral("fieldSimbolo"));
    m_simbolo->setInputMethodHints(Qt::ImhPreferUppercase);
    m_fields.insert(QStringLiteral("simbolo"), m_simbolo);
    row1->addWidget(box(acao ? QStringLiteral("Ticker") : t("Moeda (símbolo)", "Coin (symbol)"), m_simbolo,
                        QStringLiteral("simbolo")), 1, Qt::AlignTop);
    if (acao) {
        // The exchange exists for shares alone, which is why input() tests the pointer. It is not
        // entered in m_fields, as no check can fail on it; setError() therefore passes over its
        // key.
        m_bolsa = new QLineEdit(input.bolsa, content);
        m_bolsa->setObjectName(QStringLiteral("fieldBolsa"));
        m_bolsa->setInputMethodHints(Qt::ImhPreferUppercase);
        row1->addWidget(box(t("Bolsa (opcional)", "Exchange (optional)"), m_bolsa, QStringLiteral("bolsa")), 1, Qt::AlignTop);
    }
    col->addLayout(row1);

    // 2: quantity and buy price.
    auto *row2 = new QHBoxLayout;
    row2->setSpacing(10);
    // The key must be the one invalidFields() reports, or save() could not find the field to mark.
    m_quantidade = numberField(QStringLiteral("quantidade"), input.quantidade);
    m_quantidade->setObjectName(QStringLiteral("fieldQuantidade"));
    m_precoCompra = numberField(QStringLiteral("precoCompra"), input.precoCompra);
    m_precoCompra->setObjectName(QStringLiteral("fieldPrecoCompra"));
    row2->addWidget(box(t("Quantidade", "Quantity"), m_quantidade, QStringLiteral("quantidade")), 1, Qt::AlignTop);
    row2->addWidget(box(t("Preço de compra", "Buy price"), m_precoCompra, QStringLiteral("precoCompra")), 1, Qt::AlignTop);
    col->addLayout(row2);

    // 3 and 4: the dates.
    const QColor fg = palette().color(QPalette::WindowText);
    m_dataTrade = new QPushButton(content);
    m_dataTrade->setObjectName(QStringLiteral("rowDataTrade"));
    m_dataTrade->setProperty("dateRow", true);
    m_dataTrade->setIcon(CarteiraIcons::icon(CarteiraIcons::Calendar, fg));
    m_dataTrade->setCursor(Qt::PointingHandCursor);
    col->addWidget(m_dataTrade);
    // Cancelling the picker gives no date, and the present one stays. This date cannot be emptied,
    // unlike the planned sell date.
    connect(m_dataTrade, &QPushButton::clicked, this, [this] {
        _pickDate(this, m_dataUltimoTrade.toLocal().date(), m_lang, [this](std::optional<Timestamp> picked) {
            if (picked)
                setDataUltimoTrade(*picked);
        });
    });
    auto *row4 = new QHBoxLayout;
    row4->setSpacing(6);
    m_dataVenda = new QPushButton(content);
    m_dataVenda->setObjectName(QStringLiteral("rowDataVenda"));
    m_dataVenda->setProperty("dateRow", true);
    m_dataVenda->setIcon(CarteiraIcons::icon(CarteiraIcons::Calendar, fg));
    m_dataVenda->setCursor(Qt::PointingHandCursor);
    row4->addWidget(m_dataVenda, 1);
    m_clearVenda = new QToolButton(content);
    m_clearVenda->setObjectName(QStringLiteral("clearDataVenda"));
    m_clearVenda->setAutoRaise(true);
    m_clearVenda->setIcon(CarteiraIcons::icon(CarteiraIcons::Clear, fg));
    m_clearVenda->setToolTip(t("Limpar", "Clear"));
    row4->addWidget(m_clearVenda);
    col->addLayout(row4);
    connect(m_dataVenda, &QPushButton::clicked, this, [this] {
        // Without a planned date the calendar opens on the last day of the form's year, for
        // example 31 December 2025 for 2025. That is a suggestion: nothing is stored until a day
        // is accepted.
        const QDate initial = m_dataVendaFutura ? m_dataVendaFutura->toLocal().date() : QDate(m_ano, 12, 31);
        _pickDate(this, initial, m_lang, [this](std::optional<Timestamp> picked) {
            if (picked)
                setDataVendaFutura(picked);
        });
    });
    connect(m_clearVenda, &QToolButton::clicked, this, [this] { setDataVendaFutura(std::nullopt); });

    // 5: the estimated sell price.
    m_precoVenda = numberField(QStringLiteral("precoVendaEstimado"), input.precoVendaEstimado);
    m_precoVenda->setObjectName(QStringLiteral("fieldPrecoVenda"));
    col->addWidget(box(t("Preço de venda estimado (opcional)", "Estimated sell price (optional)"), m_precoVenda,
                       QStringLiteral("precoVendaEstimado")));

    // 6: the sentiment.
    auto *sentBox = new QVBoxLayout;
    sentBox->setSpacing(4);
    sentBox->addWidget(small(t("Sentimento do mercado", "Market sentiment"), content));
    m_sentimento = new QComboBox(content);
    m_sentimento->setObjectName(QStringLiteral("comboSentimento"));
    // Each item carries its enum value as data. Selection and reading back go through that value,
    // so the order shown may change without altering what is saved.
    for (SentimentoMercado s : {SentimentoMercado::bearish, SentimentoMercado::neutral, SentimentoMercado::bullish})
        m_sentimento->addItem(CarteiraTexts::sentimento(s, lang), int(s));
    m_sentimento->setCurrentIndex(m_sentimento->findData(int(input.sentimento)));
    sentBox->addWidget(m_sentimento);
    col->addLayout(sentBox);

    // 7: the tax estimate.
    auto *taxFrame = new QFrame(content);
    taxFrame->setObjectName(QStringLiteral("taxBoxFrame"));
    auto *taxLayout = new QVBoxLayout(taxFrame);
    taxLayout->setContentsMargins(12, 10, 12, 10);
    m_tax = new QLabel(taxFrame);
    m_tax->setObjectName(QStringLiteral("taxBox"));
    m_tax->setTextFormat(Qt::PlainText);
    QFont bf = m_tax->font();
    bf.setBold(true);
    m_tax->setFont(bf);
    taxLayout->addWidget(m_tax);
    col->addWidget(taxFrame);

    // 8 and 9: the indicators behind their switch.
    m_switch = new QCheckBox(t("Indicadores (opcional)", "Indicators (optional)"), content);
    m_switch->setObjectName(QStringLiteral("switchIndicadores"));
    col->addWidget(m_switch);
    // The subtitle sits outside the hidden grid, so it stays visible while the switch is off.
    auto *subtitle = small(acao ? t("Fundamentais + técnica. Podes preencher manualmente ou deixar em branco.",
                                    "Fundamentals + technical. Fill manually or leave blank.")
                                : t("Podes preencher manualmente ou deixar em branco (para integrar API no futuro).",
                                    "Fill manually or leave blank (for future API integration)."),
                           content);
    subtitle->setObjectName(QStringLiteral("switchSubtitle"));
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    col->addWidget(subtitle);
    m_indicators = new QWidget(content);
    m_indicators->setObjectName(QStringLiteral("indicadoresGrid"));
    if (acao)
        addIndicators(carteiraIndicadoresAcao(), lang, input, m_indicators, m_indicatorFields, box);
    else
        addIndicators(carteiraIndicadoresCripto(), lang, input, m_indicators, m_indicatorFields, box);
    // Adds the indicators to the common field map, for example "ind_rsi" under "rsi". From here
    // on, setError() and the loop that clears errors treat them like the other fields.
    for (QLineEdit *e : std::as_const(m_indicatorFields))
        m_fields.insert(e->objectName().mid(4), e);
    // The grid starts hidden even when the position already has indicators. The switch governs
    // visibility alone: hidden values are still returned by input() and still checked on saving.
    m_indicators->setVisible(false);
    col->addWidget(m_indicators);
    col->addStretch(1);
    connect(m_switch, &QCheckBox::toggled, m_indicators, &QWidget::setVisible);

    // Buttons.
    QDialogButtonBox *buttons = makeDialogButtons(
        this,
        {{QStringLiteral("formCancel"), t("Cancelar", "Cancel"), QDialogButtonBox::RejectRole},
         {QStringLiteral("formSave"), t("Guardar", "Save"), QDialogButtonBox::AcceptRole}},
        QStringLiteral("formSave"), false);
    QPushButton *cancel = dialogButton(buttons, QStringLiteral("formCancel"));
    QPushButton *saveButton = dialogButton(buttons, QStringLiteral("formSave"));
    outer->addWidget(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &CarteiraPosicaoDialog::save);

    // textEdited fires for the user's typing and not for setText(). Typing removes the mark from
    // that one field; the others keep theirs until the next save.
    for (QLineEdit *e : std::as_const(m_fields)) {
        const QString key = m_fields.key(e);
        connect(e, &QLineEdit::textEdited, this, [this, key] { setError(key, QString()); });
    }
    updateDates();
    updateTax();

    // The height stays 40 below the parent window's, with 760 as upper and 420 as lower limit. A
    // parent 700 high gives 660, one 400 high gives 420, and without a parent it is 720.
    const int height = parent && parent->window() ? qMin(760, parent->window()->height() - 40) : 720;
    resize(520, qMax(420, height));
}

QString CarteiraPosicaoDialog::t(const char *pt, const char *en) const
{
    return CarteiraTexts::t(m_lang, pt, en);
}

// The text is passed to the constructor before the signal is connected, so filling the form does
// not run updateTax() half-way through construction. Later changes do, whether typed or set by
// code.
QLineEdit *CarteiraPosicaoDialog::numberField(const QString &key, const QString &text)
{
    auto *e = new QLineEdit(text, this);
    // This is a hint for on-screen keyboards and restricts nothing. Letters can still be typed,
    // which is why the text is checked on saving.
    e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_fields.insert(key, e);
    connect(e, &QLineEdit::textChanged, this, &CarteiraPosicaoDialog::updateTax);
    return e;
}

// Wraps a field with its caption above and an error line below, and registers that line under
// `key`. The box takes the field's present parent before the field moves into it; adding the box
// to a layout later places it in the form's content.
QWidget *CarteiraPosicaoDialog::fieldBox(const QString &label, QLineEdit *edit, const QString &key)
{
    auto *w = new QWidget(edit->parentWidget());
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(3);
    auto *caption = small(label, w);
    caption->setObjectName(QStringLiteral("label_") + key);
    l->addWidget(caption);
    edit->setParent(w);
    l->addWidget(edit);
    auto *error = small(QString(), w);
    error->setObjectName(QStringLiteral("error_") + key);
    error->setProperty("fieldError", true);
    // A hidden label takes no room in the layout, so fields without an error stay compact.
    error->hide();
    l->addWidget(error);
    m_errors.insert(key, error);
    return w;
}

// An empty message clears the error; any other shows it and marks the field. A key lacking either
// a label or a field is ignored, so callers may pass every key of m_errors.
void CarteiraPosicaoDialog::setError(const QString &key, const QString &message)
{
    QLabel *error = m_errors.value(key);
    QLineEdit *field = m_fields.value(key);
    if (!error || !field)
        return;
    error->setText(message);
    error->setVisible(!message.isEmpty());
    field->setProperty("invalid", !message.isEmpty());
    repolish(field);
}

// Returns texts exactly as typed, without trimming or parsing. It reads nearly every input widget
// unchecked, so it may be called only once the constructor has made them.
CarteiraForm::Input CarteiraPosicaoDialog::input() const
{
    CarteiraForm::Input in;
    in.simbolo = m_simbolo->text();
    in.bolsa = m_bolsa ? m_bolsa->text() : QString();
    in.quantidade = m_quantidade->text();
    in.precoCompra = m_precoCompra->text();
    in.precoVendaEstimado = m_precoVenda->text();
    in.dataUltimoTrade = m_dataUltimoTrade;
    in.dataVendaFutura = m_dataVendaFutura;
    in.sentimento = SentimentoMercado(m_sentimento->currentData().toInt());
    // Blank indicators are included as empty texts, so each key of the form's list is present.
    for (auto it = m_indicatorFields.cbegin(); it != m_indicatorFields.cend(); ++it)
        in.indicadores.insert(it.key(), it.value()->text());
    return in;
}

QString CarteiraPosicaoDialog::taxText() const
{
    return m_tax->text();
}

// The date can affect the estimate as well as its button, so both are refreshed. The setter below
// follows the same pattern.
void CarteiraPosicaoDialog::setDataUltimoTrade(const Timestamp &ts)
{
    m_dataUltimoTrade = ts;
    updateDates();
    updateTax();
}

void CarteiraPosicaoDialog::setDataVendaFutura(const std::optional<Timestamp> &ts)
{
    m_dataVendaFutura = ts;
    updateDates();
    updateTax();
}

// Rebuilds both button texts from the members, which makes them the one source for the dates
// shown. The clear button is enabled only while there is a planned date to remove.
void CarteiraPosicaoDialog::updateDates()
{
    m_dataTrade->setText(t("Data compra/último trade", "Buy/last trade date") + QStringLiteral("\n")
                         + CarteiraTexts::data(m_dataUltimoTrade));
    m_dataVenda->setText(t("Data futura de venda", "Planned sell date") + QStringLiteral("\n")
                         + (m_dataVendaFutura ? CarteiraTexts::data(*m_dataVendaFutura) : QStringLiteral("—")));
    m_clearVenda->setEnabled(m_dataVendaFutura.has_value());
}

// Three results are kept apart: a blank sell price shows the form's text for no estimate, an
// unreadable number shows a dash, and otherwise the amount appears. Unreadable text is normal
// here, since this runs while a number is being typed.
void CarteiraPosicaoDialog::updateTax()
{
    if (!m_tax || !m_precoVenda)
        return;
    const CarteiraForm::Input in = input();
    if (CarteiraForm::isBlank(in.precoVendaEstimado)) {
        m_tax->setText(CarteiraTexts::impostoForm(std::nullopt, m_lang));
        return;
    }
    const std::optional<double> tax = CarteiraForm::taxPreview(in, m_acao, Timestamp::now());
    m_tax->setText(tax ? CarteiraTexts::impostoForm(tax, m_lang) : t("Imposto (estimativa): —", "Tax (estimate): —"));
}

// Checks the form, marks what is wrong and accepts only an empty list of invalid fields. Old marks
// are cleared first, so a field corrected since the last attempt does not keep its message.
void CarteiraPosicaoDialog::save()
{
    const CarteiraForm::Input in = input();
    m_invalid = CarteiraForm::invalidFields(in, m_acao);
    for (auto it = m_errors.cbegin(); it != m_errors.cend(); ++it)
        setError(it.key(), QString());
    bool hiddenIndicator = false;
    for (const QString &key : std::as_const(m_invalid)) {
        if (key == QLatin1String("simbolo")) {
            setError(key, t("Obrigatório", "Required"));
            continue;
        }
        setError(key, t("Número inválido (ex.: 1234,56)", "Invalid number (e.g. 1234.56)"));
        // Set when any invalid field is an indicator, even if the grid is already open; switching
        // it on again then changes nothing.
        hiddenIndicator = hiddenIndicator || m_indicatorFields.contains(key);
    }
    if (!m_invalid.isEmpty()) {
        // An indicator that stops the save must be seen.
        if (hiddenIndicator)
            m_switch->setChecked(true);
        // Focus goes to the first key in invalidFields() order. The grid has been opened before
        // this, so an indicator is visible when it receives the focus.
        if (QLineEdit *first = m_fields.value(m_invalid.first()))
            first->setFocus();
        return;
    }
    accept();
}

// Opens the calendar and returns at once; the choice arrives later through `done`, with a date
// when accepted and with none when cancelled. The dialog deletes itself after closing, so callers
// have nothing to free.
void CarteiraPosicaoDialog::_pickDate(QWidget *parent, const QDate &initial, AppLang lang,
                                      std::function<void(std::optional<Timestamp>)> done)
{
    auto *dlg = new QDialog(parent);
    dlg->setObjectName(QStringLiteral("datePickerDialog"));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setModal(true);
    auto *layout = new QVBoxLayout(dlg);
    auto *calendar = new QCalendarWidget(dlg);
    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar->setDateRange(kFirstDay, kLastDay);
    // An invalid starting day falls back to today, then the day is moved into the allowed range: 3
    // May 1999 becomes 1 January 2000.
    QDate start = initial.isValid() ? initial : QDate::currentDate();
    start = qBound(kFirstDay, start, kLastDay);
    calendar->setSelectedDate(start);
    layout->addWidget(calendar);
    QDialogButtonBox *buttons = makeDialogButtons(
        dlg,
        {{QStringLiteral("datePickerCancel"), CarteiraTexts::t(lang, "Cancelar", "Cancel"), QDialogButtonBox::RejectRole},
         {QStringLiteral("datePickerOk"), QStringLiteral("OK"), QDialogButtonBox::AcceptRole}},
        QStringLiteral("datePickerOk"), false);
    QPushButton *cancel = dialogButton(buttons, QStringLiteral("datePickerCancel"));
    QPushButton *ok = dialogButton(buttons, QStringLiteral("datePickerOk"));
    layout->addWidget(buttons);
    connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    // Activating a day, by double click or Enter, accepts it just as the OK button does.
    connect(calendar, &QCalendarWidget::activated, dlg, &QDialog::accept);
    // finished is emitted for both acceptance and rejection, so one handler covers all ways out.
    // The calendar is still readable here because Qt defers the dialog's deletion until control is
    // back in the event loop.
    connect(dlg, &QDialog::finished, dlg, [calendar, done](int result) {
        if (!done)
            return;
        if (result != QDialog::Accepted) {
            done(std::nullopt);
            return;
        }
        const QDate d = calendar->selectedDate();
        // Only year, month and day are passed on; the picker offers no time of day.
        done(Timestamp::fromParts(d.year(), d.month(), d.day()));
    });
    dlg->open();
}

} // namespace folvarin
