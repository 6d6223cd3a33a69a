/*
 * Stands in front of the application and lets it appear once the update check allows it. The first
 * show event starts the check, or goes straight to the application when the program is not an
 * installed bundle. Timers and framework callbacks change a few flags and the error text, and
 * redraw() turns that state into either the gate's own screen or the application widget. A run
 * number shared by the callbacks makes late answers harmless, and the retry button starts a new
 * run.
 */
#include "app/update_gate.h"

#include "platform/updates/update_framework.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace folvarin {

namespace {

// A circular arrow around a downward arrow: "an update is being looked for".
QPixmap updateIcon(int size, const QColor &colour, qreal dpr)
{
    // The pixmap is sized in device pixels and then told its ratio, so the drawing below stays in
    // logical units: size 56 at ratio 2 gives 112 pixels, still drawn as 56.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPen pen(colour, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    const QRectF ring(s * 0.14, s * 0.14, s * 0.72, s * 0.72);
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. This one runs
    // from 60 to 360 degrees and leaves the upper right open; the tip below sits at 60 degrees,
    // where the cosine is 0.5 and the sine 0.866.
    p.drawArc(ring, 60 * 16, 300 * 16);
    // Head of the ring's arrow at its open end.
    const QPointF tip(ring.center().x() + ring.width() / 2 * 0.5, ring.top() + ring.height() / 2 * (1 - 0.866));
    p.drawLine(tip, tip + QPointF(-s * 0.14, -s * 0.02));
    p.drawLine(tip, tip + QPointF(-s * 0.02, s * 0.14));
    // The download arrow in the middle.
    const QPointF c = ring.center();
    p.drawLine(QPointF(c.x(), c.y() - s * 0.16), QPointF(c.x(), c.y() + s * 0.14));
    p.drawLine(QPointF(c.x(), c.y() + s * 0.14), QPointF(c.x() - s * 0.1, c.y() + s * 0.04));
    p.drawLine(QPointF(c.x(), c.y() + s * 0.14), QPointF(c.x() + s * 0.1, c.y() + s * 0.04));
    return pm;
}

} // namespace

UpdateGate::UpdateGate(const QString &updateBaseUrl, UpdateFramework *updates, ChildFactory makeChild,
                       QWidget *parent)
    : UpdateGate(updateBaseUrl, updates, std::move(makeChild), Limits{}, parent)
{
}

UpdateGate::UpdateGate(const QString &updateBaseUrl, UpdateFramework *updates, ChildFactory makeChild,
                       Limits limits, QWidget *parent)
    : QWidget(parent)
    , m_updateBaseUrl(updateBaseUrl)
    , m_updates(updates)
    , m_makeChild(std::move(makeChild))
    , m_limits(limits)
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("updateGate"));
    // A program that is not an installed bundle has nothing to check: its application comes as
    // the gate is shown (see showEvent).
    if (_isVelopackInstall())
        redraw();
}

// Called by redraw() when the gate has to show itself, so a program that passes at once never
// builds these widgets. Until then m_screen and m_column must be null, as the tests on them here
// and in resizeEvent() rely on it.
void UpdateGate::buildScreen()
{
    if (m_screen)
        return;
    m_screen = new QWidget(this);
    m_title = new QLabel(m_screen);
    m_message = new QLabel(m_screen);
    m_errorLabel = new QLabel(m_screen);
    m_button = new QPushButton(m_screen);
    m_screen->setObjectName(QStringLiteral("updateGateScreen"));
    m_title->setObjectName(QStringLiteral("updateGateTitle"));
    m_message->setObjectName(QStringLiteral("updateGateMessage"));
    m_errorLabel->setObjectName(QStringLiteral("updateGateError"));
    m_button->setObjectName(QStringLiteral("updateGateButton"));

    // The gate's screen keeps the toolkit's own light look, apart from the application's themes.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        // The factory hands over ownership of the style, so the screen becomes its parent and
        // deletes it. The palette set on the screen passes down to the labels and the button.
        fusion->setParent(m_screen);
        m_screen->setPalette(fusion->standardPalette());
    }
    // A child widget doesn't paint its own background by default; without this the gate behind
    // would show through.
    m_screen->setAutoFillBackground(true);
    m_screen->setLayoutDirection(Qt::LeftToRight);

    auto *column = new QWidget(m_screen);
    m_column = column;
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(0);

    auto *icon = new QLabel(column);
    icon->setObjectName(QStringLiteral("updateGateIcon"));
    icon->setPixmap(updateIcon(56, m_screen->palette().color(QPalette::Highlight), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    col->addWidget(icon);
    col->addSpacing(14);

    QFont titleFont = m_title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    for (QLabel *l : {m_title, m_message, m_errorLabel}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        // Error texts come from the update framework as well; with the default format, a text that
        // looks like HTML would be rendered as such.
        l->setTextFormat(Qt::PlainText);
    }
    QPalette red = m_errorLabel->palette();
    red.setColor(QPalette::WindowText, QColor(0xD3, 0x2F, 0x2F));
    m_errorLabel->setPalette(red);

    col->addWidget(m_title);
    col->addSpacing(10);
    col->addWidget(m_message);
    // The gap is a widget rather than layout spacing so that redraw() can hide it together with
    // the error label.
    m_errorGap = new QWidget(column);
    m_errorGap->setFixedHeight(10);
    col->addWidget(m_errorGap);
    col->addWidget(m_errorLabel);
    col->addSpacing(18);
    col->addWidget(m_button);

    auto *outer = new QVBoxLayout(m_screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    connect(m_button, &QPushButton::clicked, this, &UpdateGate::_checkAndMaybeUpdate);

    m_stack->addWidget(m_screen);
    // The screen may be built after the last resize event, so the width is set here too: 420 in a
    // gate 900 wide, 300 in one of 300.
    m_column->setFixedWidth(qMin(420, width()));
}

QString UpdateGate::_normalizeBase(const QString &text)
{
    // "feed" becomes "feed/" and "feed/" stays. An empty text stays empty, so it fails the address
    // check later instead of turning into a lone slash.
    QString t = text.trimmed();
    if (!t.isEmpty() && !t.endsWith(QLatin1Char('/')))
        t += QLatin1Char('/');
    return t;
}

void UpdateGate::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_column)
        m_column->setFixedWidth(qMin(420, width()));
}

void UpdateGate::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again when a hidden window is shown once more; only the first may start a
    // check.
    if (m_started)
        return;
    m_started = true;
    if (!_isVelopackInstall()) {
        // Built now, at the window's size, and in its first frame: no check screen drawn before it.
        m_checking = false;
        redraw();
        return;
    }
    // After the first frame: the check screen is painted before anything waits.
    QTimer::singleShot(0, this, &UpdateGate::_checkAndMaybeUpdate);
}

bool UpdateGate::_isVelopackInstall() const
{
    return m_updates && m_updates->isInstalledBundle();
}

void UpdateGate::_checkAndMaybeUpdate()
{
    if (m_child)
        return; // once through, the gate never checks again
    // Callbacks of this run carry its number and do nothing once m_run has moved on. If run 1
    // times out, fail() raises m_run to 2 and a retry makes it 3, so a late answer from run 1 is
    // dropped.
    const quint64 run = ++m_run;
    // Clears what an earlier attempt left and redraws first, so a retry shows the checking screen
    // before anything else happens.
    m_checking = true;
    m_mandatory = false;
    m_updating = false;
    m_error.reset();
    redraw();

    const QString base = _normalizeBase(m_updateBaseUrl);
    if (!_isVelopackInstall()) {
        m_checking = false;
        redraw();
        return;
    }
    // Updates replace the program itself: only an https server is trusted for them.
    const QUrl baseUrl(base);
    // QUrl lowercases the scheme, so "HTTPS" passes too. The host is tested separately because an
    // address can be valid without one.
    if (!baseUrl.isValid() || baseUrl.scheme() != QLatin1String("https") || baseUrl.host().isEmpty()) {
        fail(QStringLiteral("O endereço do servidor de atualizações tem de começar por https://."));
        return;
    }

    // The timer is not cancelled when the answer comes; it still fires and finds m_checking false
    // or another run number. Dividing by 1000.0 keeps fractions: 1500 ms reads as 1.5 s.
    QTimer::singleShot(m_limits.checkMs, this, [this, run] {
        if (run == m_run && m_checking)
            fail(QStringLiteral("Tempo esgotado ao verificar atualizações (%1 s).").arg(m_limits.checkMs / 1000.0));
    });
    m_updates->checkForUpdates(base, this, [this, run, base](bool available, const QString &checkError) {
        // The flag is tested along with the number because a successful check keeps the same run:
        // a second answer would otherwise start the update twice.
        if (run != m_run || !m_checking)
            return;
        // The error comes first: with one set, the value of available is not looked at.
        if (!checkError.isEmpty()) {
            fail(checkError);
            return;
        }
        if (!available) {
            m_checking = false;
            redraw();
            return;
        }
        // The flags change before the redraw and before the framework is called, so the update
        // screen is in place and an immediate answer finds m_updating set.
        m_checking = false;
        m_mandatory = true;
        m_updating = true;
        redraw();
        // The time limit for applying starts only now, separate from the one for checking, whose
        // timer may still be pending under the same run number.
        QTimer::singleShot(m_limits.applyMs, this, [this, run] {
            if (run == m_run && m_updating)
                fail(QStringLiteral("Tempo esgotado ao aplicar a atualização (%1 s).").arg(m_limits.applyMs / 1000.0));
        });
        m_updates->applyAndRestart(base, this, [this, run](const QString &applyError) {
            if (run != m_run || !m_updating)
                return;
            if (!applyError.isEmpty()) {
                fail(applyError);
                return;
            }
            // Reached when applying reports no error while the program is still running.
            // m_mandatory stays set, which is the state redraw() words as an update that could not
            // be completed, with a retry.
            m_updating = false;
            redraw();
        });
    });
}

// Ends the current run with a message. Clearing m_mandatory means that a failed update shows the
// same "unavailable" screen as a failed check, with the reason below it. An empty message is
// replaced so that the error label has something to show.
void UpdateGate::fail(const QString &message)
{
    m_checking = false;
    m_mandatory = false;
    m_updating = false;
    m_error = message.isEmpty() ? QStringLiteral("Erro desconhecido.") : message;
    ++m_run; // whatever was still under way no longer counts
    redraw();
}

// Derives what is visible from the flags alone, so callers change the state first and then call
// this. It can be repeated freely: the application widget is made once and the screen's widgets
// are reused.
void UpdateGate::redraw()
{
    if (hasPassed()) {
        if (!m_child && m_makeChild) {
            m_child = m_makeChild(this);
            m_stack->addWidget(m_child);
        }
        if (m_child)
            m_stack->setCurrentWidget(m_child);
        return;
    }

    buildScreen();
    m_stack->setCurrentWidget(m_screen);
    // Checking is tested first and sets no button text, since the button is hidden in that state.
    // The test with m_updating has to precede the one on m_mandatory alone, or a running update
    // would be shown as one to retry.
    if (m_checking) {
        m_title->setText(QStringLiteral("A verificar atualizações..."));
        m_message->setText(QStringLiteral("Só um momento..."));
    } else if (m_mandatory && m_updating) {
        m_title->setText(QStringLiteral("Atualização obrigatória"));
        m_message->setText(QStringLiteral("A atualizar o Folvarin. A aplicação vai fechar para concluir a atualização..."));
        m_button->setText(QStringLiteral("A atualizar..."));
        m_button->setEnabled(false);
    } else if (m_mandatory) {
        m_title->setText(QStringLiteral("Atualização obrigatória"));
        m_message->setText(QStringLiteral("Não foi possível concluir a atualização automática. Tenta novamente."));
        m_button->setText(QStringLiteral("Tentar novamente"));
        m_button->setEnabled(true);
    } else {
        m_title->setText(QStringLiteral("Atualizações indisponíveis"));
        m_message->setText(QStringLiteral("Não foi possível verificar atualizações agora. Verifica a ligação à internet."));
        m_button->setText(QStringLiteral("Tentar novamente"));
        m_button->setEnabled(true);
    }
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    m_errorGap->setVisible(m_error.has_value());
    // Hidden while checking and disabled while updating, so a click can't start a second run over
    // one under way.
    m_button->setVisible(!m_checking);
}

} // namespace folvarin
