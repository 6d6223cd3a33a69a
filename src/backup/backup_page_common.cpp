/*
 * Builds the small widgets and texts that the page's cards repeat, and opens the two password
 * prompts for them. The helpers keep no state between calls, but actionButton and showBusy work as
 * a pair: the first leaves the icon's number on the button as a property, and the second reads it
 * back when the work ends. Widgets get their parent at creation or when switchRow gathers them, so
 * Qt deletes them along with it.
 */
#include "backup/backup_page_common.h"

#include "backup/backup_password_dialog.h"
#include "backup/backup_switch.h"
#include "model/timestamp.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace folvarin::backup_page {

namespace {

// A small ring in place of a button's icon while its action runs.
QIcon busyIcon(const QColor &color)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 4);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Angles count in sixteenths of a degree: the arc starts at twelve o'clock (90) and runs 270
    // degrees clockwise, as the minus sign asks, which leaves the upper left quarter open. The 4
    // pixel pen reaches 2 pixels beyond the rectangle, from 3 to 29, so the 32 pixel image does
    // not clip it.
    p.drawArc(QRectF(5, 5, 22, 22), 90 * 16, -270 * 16);
    return QIcon(pm);
}

} // namespace

QString raised(const QString &message)
{
    return QStringLiteral("Exception: ") + message;
}

QString fmtDateTime(const QDateTime &at)
{
    const QDateTime local = at.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // The year goes in as it is and the other numbers are filled to two digits, so texts with
    // four-digit years sort in time order.
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString formatDt(const Timestamp &at)
{
    return at.toLocal().toQDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QLabel *hintLabel(QWidget *parent, const QString &name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    // A palette role instead of a fixed colour lets the hint follow a change of theme.
    l->setForegroundRole(QPalette::PlaceholderText);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 0.92);
    l->setFont(f);
    return l;
}

QLabel *selectableText(QWidget *parent, const QString &name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QHBoxLayout *leftRow(std::initializer_list<QWidget *> widgets)
{
    // The row is made without a parent; the caller has to put it in a layout or widget, which then
    // owns it.
    auto *row = new QHBoxLayout;
    for (QWidget *w : widgets)
        row->addWidget(w);
    row->addStretch(1);
    return row;
}

QPushButton *actionButton(QWidget *parent, const QString &name, QStyle::StandardPixmap icon)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setProperty("restingIcon", int(icon));
    b->setCursor(Qt::PointingHandCursor);
    // Inside a dialog, an auto-default button would be pressed by Enter while it has the focus.
    b->setAutoDefault(false);
    return b;
}

void showBusy(QPushButton *b, bool busy)
{
    b->setEnabled(!busy);
    if (busy)
        b->setIcon(busyIcon(b->palette().color(QPalette::ButtonText)));
    else
        b->setIcon(b->style()->standardIcon(QStyle::StandardPixmap(b->property("restingIcon").toInt())));
}

QWidget *switchRow(QWidget *parent, BackupSwitch *sw, QLabel *title, QLabel *line, QLabel *extra)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    // The labels and the switch may come with another parent or none; from here on the row owns
    // them.
    title->setParent(row);
    line->setParent(row);
    texts->addWidget(title);
    texts->addWidget(line);
    if (extra) {
        extra->setParent(row);
        texts->addWidget(extra);
    }
    h->addLayout(texts, 1);
    sw->setParent(row);
    h->addWidget(sw, 0, Qt::AlignVCenter);
    return row;
}

void _askPasswordDialog(QWidget *parent, AppLang lang, const QString &message, const QString &title,
                        std::function<void(std::optional<QString>)> done)
{
    BackupPasswordDialog::ask(parent, lang == AppLang::pt, title, message, std::move(done));
}

void _askNewPasswordDialog(QWidget *parent, AppLang lang, const QString &message, const QString &title,
                           std::function<void(std::optional<QString>)> done)
{
    BackupPasswordDialog::ask(parent, lang == AppLang::pt, title, message, std::move(done), /*twice=*/true);
}

} // namespace folvarin::backup_page
