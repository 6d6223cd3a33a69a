/*
 * Shows a symbol chooser as a sheet at the bottom of the host's window, over a dimmed backdrop,
 * with a search field that refilters the list as the user types. A click on a row, a press outside
 * the sheet, the close button and Escape all end in finish(), which emits the result once and
 * closes the widget. _pickSymbol() is the entry point that turns this signal into a callback, and
 * it goes on to a small text dialog when the user picks the row for typing a symbol. Both steps
 * are asynchronous: the calls return at once and the callback runs later.
 */
#include "wallet/carteira_symbol_picker.h"

#include "platform/ui/dialog_buttons.h"

#include "wallet/carteira_icons.h"
#include "wallet/carteira_symbols.h"
#include "wallet/carteira_texts.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace folvarin {

// The parent is the host's top-level window rather than the host, so the backdrop covers the whole
// window and not just the widget that asked.
CarteiraSymbolPicker::CarteiraSymbolPicker(QWidget *host, const QString &label, const QStringList &symbols,
                                           AppLang lang)
    : QWidget(host->window())
    , m_symbols(symbols)
    , m_lang(lang)
{
    setObjectName(QStringLiteral("symbolPicker"));
    // The picker frees itself through the close() at the end of finish(); callers must not delete
    // it or keep a plain pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);

    m_sheet = new QWidget(this);
    m_sheet->setObjectName(QStringLiteral("symbolSheet"));
    m_sheet->setAttribute(Qt::WA_StyledBackground);
    m_sheet->setStyleSheet(QStringLiteral("QWidget#symbolSheet { background: palette(window); border-top-left-radius: 18px;"
                                          " border-top-right-radius: 18px; }"));
    auto *col = new QVBoxLayout(m_sheet);
    col->setContentsMargins(18, 14, 18, 10);
    col->setSpacing(10);

    auto *head = new QHBoxLayout;
    auto *title = new QLabel(CarteiraTexts::t(lang, "Selecionar ", "Select ") + label, m_sheet);
    title->setObjectName(QStringLiteral("symbolSheetTitle"));
    // Plain text keeps a label that contains markup characters from being rendered as rich text.
    title->setTextFormat(Qt::PlainText);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.35);
    title->setFont(tf);
    head->addWidget(title, 1);
    const QColor fg = palette().color(QPalette::WindowText);
    auto *close = new QToolButton(m_sheet);
    close->setObjectName(QStringLiteral("symbolSheetClose"));
    close->setAutoRaise(true);
    close->setIcon(CarteiraIcons::icon(CarteiraIcons::Close, fg));
    connect(close, &QToolButton::clicked, this, &CarteiraSymbolPicker::dismiss);
    head->addWidget(close);
    col->addLayout(head);

    m_search = new QLineEdit(m_sheet);
    m_search->setObjectName(QStringLiteral("symbolSearch"));
    m_search->setPlaceholderText(CarteiraTexts::t(lang, "Pesquisar…", "Search…"));
    m_search->addAction(CarteiraIcons::icon(CarteiraIcons::Search, fg), QLineEdit::LeadingPosition);
    m_search->setInputMethodHints(Qt::ImhPreferUppercase);
    connect(m_search, &QLineEdit::textChanged, this, &CarteiraSymbolPicker::rebuild);
    col->addWidget(m_search);

    m_list = new QListWidget(m_sheet);
    m_list->setObjectName(QStringLiteral("symbolList"));
    m_list->setStyleSheet(QStringLiteral("QListWidget { border: none; background: transparent; }"
                                         "QListWidget::item { padding: 9px 6px; border-bottom: 1px solid rgba(127,127,127,0.25); }"));
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        choose(item->data(Qt::UserRole).toString());
    });
    col->addWidget(m_list, 1);

    // The search field and the list must both exist by now, since rebuild() reads one and fills
    // the other. This first call runs with an empty query.
    rebuild();
    // The picker is no layout's item, so it watches the window to follow its size. A child added
    // to a window already on screen also needs an explicit show(), and raise() puts it above its
    // siblings.
    host->window()->installEventFilter(this);
    place();
    show();
    raise();
    m_search->setFocus();
}

// Reads the symbols back from the rows in their displayed order, leaving out the row for typing
// one, which is recognised by its stored marker and not by its translated text.
QStringList CarteiraSymbolPicker::shownSymbols() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i) {
        const QString s = m_list->item(i)->data(Qt::UserRole).toString();
        if (s != CarteiraSymbols::otherMarker())
            out << s;
    }
    return out;
}

void CarteiraSymbolPicker::setQuery(const QString &text)
{
    // Going through the field lets textChanged trigger the rebuild, just as typing does; setting
    // the same text again changes nothing.
    m_search->setText(text);
}

void CarteiraSymbolPicker::rebuild()
{
    // clear() deletes the old items, and each new item is appended and owned by the list because
    // the list is passed as its parent.
    m_list->clear();
    for (const QString &s : CarteiraSymbols::filter(m_symbols, m_search->text())) {
        auto *item = new QListWidgetItem(s, m_list);
        item->setData(Qt::UserRole, s);
    }
    // This row is added outside the filter, so a symbol can still be typed when nothing matches
    // the query. Its marker travels through choose() like a symbol and is resolved in
    // _pickSymbol().
    auto *other = new QListWidgetItem(CarteiraIcons::icon(CarteiraIcons::Pencil, palette().color(QPalette::WindowText)),
                                      CarteiraTexts::t(m_lang, "Outro… (escrever)", "Other… (type)"), m_list);
    other->setData(Qt::UserRole, CarteiraSymbols::otherMarker());
}

void CarteiraSymbolPicker::place()
{
    QWidget *w = parentWidget();
    setGeometry(w->rect());
    const int width = qMin(w->width(), 640);
    // The sheet takes 70% of the window's height, at least 360, but never more than the window
    // has. A 1000 x 800 window gives a 640 x 560 sheet at (180, 240); a 400 x 300 window is filled
    // completely.
    const int height = qMin(w->height(), qMax(360, w->height() * 7 / 10));
    m_sheet->setGeometry((w->width() - width) / 2, w->height() - height, width, height);
}

bool CarteiraSymbolPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // The resize is only observed, not consumed, so the window still handles it itself.
    return QWidget::eventFilter(watched, event);
}

void CarteiraSymbolPicker::mousePressEvent(QMouseEvent *event)
{
    // The sheet is a direct child, so its geometry and the event position share the same
    // coordinates. A press on the sheet that its own widgets ignore can arrive here and must not
    // dismiss.
    if (!m_sheet->geometry().contains(event->position().toPoint()))
        dismiss();
    else
        QWidget::mousePressEvent(event);
}

bool CarteiraSymbolPicker::event(QEvent *event)
{
    // Escape closes the sheet, not the page under it (the page's back shortcut waits behind this).
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Accepting the override makes Qt deliver Escape as an ordinary key press instead of
        // firing a shortcut; keyPressEvent() then does the dismissing.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void CarteiraSymbolPicker::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CarteiraSymbolPicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Black at alpha 110 of 255, about 43%, dims the page while leaving it visible; the sheet is a
    // child and paints on top.
    p.fillRect(rect(), QColor(0, 0, 0, 110));
}

void CarteiraSymbolPicker::choose(const QString &symbol)
{
    finish(symbol, true);
}

void CarteiraSymbolPicker::dismiss()
{
    finish(QString(), false);
}

void CarteiraSymbolPicker::finish(const QString &symbol, bool chosen)
{
    // Only the first outcome counts. The flag is set before the signal goes out, so a handler that
    // leads back here cannot cause a second answer.
    if (m_done)
        return;
    m_done = true;
    parentWidget()->removeEventFilter(this);
    // Hiding comes before the signal because the handler runs synchronously and may open the text
    // dialog, which should not appear over the sheet. close() comes last, as it schedules the
    // deletion.
    hide();
    Q_EMIT finished(symbol, chosen);
    close();
}

// The callback gets none on dismissal, the listed symbol on a choice, or whatever the text dialog
// yields.
void CarteiraSymbolPicker::_pickSymbol(QWidget *host, const QString &label, const QStringList &symbols, AppLang lang,
                                       std::function<void(std::optional<QString>)> done)
{
    auto *picker = new CarteiraSymbolPicker(host, label, symbols, lang);
    QPointer<QWidget> guard(host);
    // With the host as context, the connection ends when the host is destroyed, so the callback is
    // not run for a host that is gone.
    connect(picker, &CarteiraSymbolPicker::finished, host, [guard, lang, done](const QString &symbol, bool chosen) {
        if (!chosen) {
            done(std::nullopt);
            return;
        }
        if (symbol != CarteiraSymbols::otherMarker()) {
            done(symbol);
            return;
        }
        _askText(guard, CarteiraTexts::t(lang, "Ex.: BTC / ETH / AAPL", "e.g., BTC / ETH / AAPL"),
                 CarteiraTexts::t(lang, "Introduz o símbolo", "Enter symbol"), lang, done);
    });
}

void CarteiraSymbolPicker::_askText(QWidget *parent, const QString &hint, const QString &title, AppLang lang,
                                    std::function<void(std::optional<QString>)> done)
{
    auto *dlg = new QDialog(parent);
    dlg->setObjectName(QStringLiteral("askTextDialog"));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setModal(true);
    dlg->setWindowTitle(title);
    dlg->setMinimumWidth(360);
    auto *layout = new QVBoxLayout(dlg);
    auto *heading = new QLabel(title, dlg);
    heading->setObjectName(QStringLiteral("askTextTitle"));
    QFont hf = heading->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.2);
    heading->setFont(hf);
    layout->addWidget(heading);
    auto *field = new QLineEdit(dlg);
    field->setObjectName(QStringLiteral("askTextField"));
    field->setPlaceholderText(hint);
    field->setInputMethodHints(Qt::ImhPreferUppercase);
    layout->addWidget(field);
    QDialogButtonBox *buttons = makeDialogButtons(
        dlg,
        {{QStringLiteral("askTextCancel"), CarteiraTexts::t(lang, "Cancelar", "Cancel"), QDialogButtonBox::RejectRole},
         {QStringLiteral("askTextOk"), QStringLiteral("OK"), QDialogButtonBox::AcceptRole}},
        QStringLiteral("askTextOk"), false);
    QPushButton *cancel = dialogButton(buttons, QStringLiteral("askTextCancel"));
    QPushButton *ok = dialogButton(buttons, QStringLiteral("askTextOk"));
    layout->addWidget(buttons);
    connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    // Listening to finished rather than to the buttons also covers Escape and the window's close
    // button, which reject the dialog and yield none. Accepted text is trimmed and upper-cased, "
    // btc " giving "BTC"; a blank field with OK passes an empty string, which is distinct from
    // none.
    connect(dlg, &QDialog::finished, dlg, [field, done](int result) {
        if (result == QDialog::Accepted)
            done(field->text().trimmed().toUpper());
        else
            done(std::nullopt);
    });
    // open() returns immediately and keeps the dialog modal to its window, so code after a call to
    // this function runs before the user has answered.
    dlg->open();
}

} // namespace folvarin
