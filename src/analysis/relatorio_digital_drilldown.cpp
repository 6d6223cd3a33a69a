/*
 * Shows a modal, frameless dialog over the host's window, with a bottom sheet listing the budget
 * items that a callback supplies. The constructor builds the widgets and fills the list once;
 * choosing a type in the combo box stores the filter, refills through fillList and then emits the
 * signal. Placement waits for showEvent, because the sheet's height derives from the host's size.
 * The three mouse handlers share an optional start position, which holds a value only while the
 * handle is being dragged.
 */
#include "analysis/relatorio_digital_drilldown.h"

#include "analysis/relatorio_digital_text.h"
#include "planning/demonstracoes_style.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace folvarin {

namespace {

// The grey bar at the top of the sheet.
class Handle : public QWidget
{
public:
    explicit Handle(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("drillHandle"));
        setFixedHeight(22);
        setCursor(Qt::SizeVerCursor);
        setAttribute(Qt::WA_TransparentForMouseEvents); // the dialog follows the drag
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(DemonstracoesStyle::muted(this));
        // The bar is 40 wide and centred, so it starts 20 left of the middle; a radius of half its
        // height of 5 makes the ends round.
        p.drawRoundedRect(QRectF(width() / 2.0 - 20, 8, 40, 5), 2.5, 2.5);
    }
};

// The sheet itself: the card colour with rounded top corners.
class Panel : public QFrame
{
public:
    explicit Panel(QWidget *parent)
        : QFrame(parent)
    {
        setObjectName(QStringLiteral("drillPanel"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Window));
        // The rectangle extends 20 pixels below the widget, so the lower rounded corners are
        // clipped away and the sheet meets the window's bottom edge square.
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 20), 20, 20);
    }
};

} // namespace

// The parent is the host's top-level window rather than the host itself, so the dialog covers the
// whole window and is deleted with it. With a null host there is no parent and placeOverHost
// leaves the geometry alone.
RelatorioDigitalDrilldown::RelatorioDigitalDrilldown(QWidget *host, const QString &title, AppLang lang,
                                                     std::optional<PressupostoTipo> filtro, Fonte fonte)
    : QDialog(host ? host->window() : nullptr, Qt::FramelessWindowHint | Qt::Dialog)
    , m_host(host ? host->window() : nullptr)
    , m_lang(lang)
    , m_filtro(filtro)
    , m_fonte(std::move(fonte))
{
    setObjectName(QStringLiteral("drilldownSheet"));
    setModal(true);
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing, reject() included, also deletes the dialog: it has to live on the heap, and
    // filtro() or linhas() must be read before it closes.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    m_panel = new Panel(this);
    m_panel->setMaximumWidth(760);
    m_panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The weight of 100 against 1 on either side gives the panel nearly the full width until its
    // maximum applies. In a window 1000 wide it stops at 760 and the two stretches share the other
    // 240, which centres it.
    row->addWidget(m_panel, 100);
    row->addStretch(1);
    outer->addLayout(row);

    auto *lay = new QVBoxLayout(m_panel);
    lay->setContentsMargins(18, 0, 18, 16);
    lay->setSpacing(8);
    m_handle = new Handle(m_panel);
    lay->addWidget(m_handle);

    auto *head = new QHBoxLayout;
    auto *titleLabel = new QLabel(title, m_panel);
    titleLabel->setObjectName(QStringLiteral("drillTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(DemonstracoesStyle::titleMedium(this));
    head->addWidget(titleLabel, 1);
    m_combo = new QComboBox(m_panel);
    m_combo->setObjectName(QStringLiteral("drillFiltro"));
    m_combo->setPlaceholderText(lang == AppLang::pt ? QStringLiteral("Filtrar tipo") : QStringLiteral("Filter type"));
    m_combo->addItem(lang == AppLang::pt ? QStringLiteral("Todos") : QStringLiteral("All"), -1);
    for (PressupostoTipo t : kPressupostoTipos)
        m_combo->addItem(pressupostoTipoName(t), pressupostoTipoIndex(t));
    // Row 0 means every type, so the type with index 3 sits in row 4. This needs kPressupostoTipos
    // to be ordered by pressupostoTipoIndex, as does the lookup in the handler below.
    m_combo->setCurrentIndex(m_filtro ? pressupostoTipoIndex(*m_filtro) + 1 : 0);
    // The activated signal comes from a user's choice only, so setting the initial row above
    // neither refills the list nor emits anything. The list is refilled before filtroEscolhido
    // goes out, so a receiver that calls linhas() gets the new rows.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        const int tipo = m_combo->itemData(index).toInt();
        m_filtro = tipo < 0 ? std::nullopt : std::optional<PressupostoTipo>(kPressupostoTipos[std::size_t(tipo)]);
        fillList();
        Q_EMIT filtroEscolhido(tipo);
    });
    head->addWidget(m_combo);
    lay->addLayout(head);

    auto *scroll = new QScrollArea(m_panel);
    scroll->setObjectName(QStringLiteral("drillScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("drillContent"));
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    scroll->setWidget(content);
    lay->addWidget(scroll, 1);

    fillList();
}

QStringList RelatorioDigitalDrilldown::linhas() const
{
    return m_linhas;
}

// Rebuilds the rows and m_linhas together from a fresh call to the source, so the text form
// matches what is displayed.
void RelatorioDigitalDrilldown::fillList()
{
    // takeAt hands over the layout item but not its widget, so both are disposed of here. The
    // widget is hidden at once because deleteLater keeps it alive until the event loop runs, and
    // it would otherwise still show among the new rows. The trailing stretch has no widget.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_linhas.clear();
    QWidget *content = m_list->parentWidget();
    // An empty std::function would throw when called, so a missing source counts as an empty list.
    const std::vector<PressupostoItem> itens = m_fonte ? m_fonte(m_filtro) : std::vector<PressupostoItem>{};
    const QColor muted = DemonstracoesStyle::muted(this);
    bool first = true;
    for (const PressupostoItem &it : itens) {
        if (!first) {
            auto *line = new QFrame(content);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Plain);
            line->setFixedHeight(1);
            line->setForegroundRole(QPalette::Mid);
            m_list->addWidget(line);
        }
        first = false;
        // Only the part of the ISO text before the "T" is kept, which drops the time of day.
        const QString subtitle = pressupostoTipoName(it.tipo()) + QStringLiteral(" • ")
            + it.criadoEm().toIsoString().section(QLatin1Char('T'), 0, 0);
        const QString valor = RelatorioDigitalTexto::_eur(it.valor());
        auto *row = new QWidget(content);
        row->setObjectName(QStringLiteral("drillRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(4, 6, 4, 6);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *t = new QLabel(it.descricao(), row);
        t->setObjectName(QStringLiteral("drillRowTitle"));
        t->setTextFormat(Qt::PlainText);
        auto *s = new QLabel(subtitle, row);
        s->setObjectName(QStringLiteral("drillRowSubtitle"));
        s->setTextFormat(Qt::PlainText);
        s->setFont(DemonstracoesStyle::bodySmall(this));
        s->setStyleSheet(QStringLiteral("color: %1;").arg(DemonstracoesStyle::css(muted)));
        texts->addWidget(t);
        texts->addWidget(s);
        h->addLayout(texts, 1);
        auto *v = new QLabel(valor, row);
        v->setObjectName(QStringLiteral("drillRowValue"));
        v->setTextFormat(Qt::PlainText);
        h->addWidget(v);
        m_list->addWidget(row);
        m_linhas << it.descricao() + QStringLiteral(" | ") + subtitle + QStringLiteral(" | ") + valor;
    }
    // The dash is a visual placeholder only: m_linhas stays empty when there are no items.
    if (itens.empty()) {
        auto *none = new QLabel(QStringLiteral("—"), content);
        none->setObjectName(QStringLiteral("drillEmpty"));
        none->setStyleSheet(QStringLiteral("color: %1;").arg(DemonstracoesStyle::css(muted)));
        m_list->addWidget(none);
    }
    // Takes up the spare height, so that a short list stays at the top instead of spreading its
    // rows out.
    m_list->addStretch(1);
}

void RelatorioDigitalDrilldown::placeOverHost()
{
    if (!m_host)
        return;
    // A top-level dialog is positioned in screen coordinates, hence the mapping of the host's
    // origin.
    const QRect g(m_host->mapToGlobal(QPoint(0, 0)), m_host->size());
    setGeometry(g);
    // The sheet takes 65% of the host's height but at least 220: a height of 800 gives 520, while
    // 300 would give 195 and is raised to 220.
    m_panel->setFixedHeight(std::max(220, int(g.height() * 0.65)));
}

void RelatorioDigitalDrilldown::showEvent(QShowEvent *event)
{
    placeOverHost();
    QDialog::showEvent(event);
}

void RelatorioDigitalDrilldown::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The translucent black shows the page through only because WA_TranslucentBackground is set;
    // the panel, being a child, is painted over it.
    p.fillRect(rect(), QColor(0, 0, 0, 110));
}

void RelatorioDigitalDrilldown::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QRect panel = m_panel->geometry();
    // A press beside the sheet closes the dialog, and the early return keeps that press from
    // starting a drag.
    if (!panel.contains(pos)) {
        reject();
        return;
    }
    // The handle's own geometry is relative to the panel, so it is mapped to the dialog before
    // being compared with the press position.
    const QRect handle(m_handle->mapTo(this, QPoint(0, 0)), m_handle->size());
    if (handle.contains(pos))
        m_dragStartY = pos.y();
    QDialog::mousePressEvent(event);
}

void RelatorioDigitalDrilldown::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragStartY) {
        const int dy = std::max(0, event->position().toPoint().y() - *m_dragStartY);
        // The sheet rests at height() minus its own height, and clamping dy at 0 stops it from
        // rising above that. With a dialog of 800 and a sheet of 520, dragging down by 50 moves
        // the top from 280 to 330.
        m_panel->move(m_panel->x(), height() - m_panel->height() + dy);
    }
    QDialog::mouseMoveEvent(event);
}

void RelatorioDigitalDrilldown::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragStartY) {
        const int dy = event->position().toPoint().y() - *m_dragStartY;
        m_dragStartY.reset();
        // A drag of more than 80 pixels closes the sheet; exactly 80 still returns it to its
        // place.
        if (dy > 80) {
            reject();
            return;
        }
        // move() went around the layout, which still regards its result as current. It has to be
        // invalidated first, or activate() would leave the sheet where it was dropped.
        layout()->invalidate();
        layout()->activate();
    }
    QDialog::mouseReleaseEvent(event);
}

} // namespace folvarin
