/*
 * Builds a card from a title row above an open body layout and paints its rounded background by
 * hand. Callers fill the body and may put one more widget in the title row; colours are read from
 * the palette at each paint.
 */
#include "backup/backup_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace folvarin {

BackupCard::BackupCard(const QString &objectName, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(objectName);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(18, 14, 18, 16);
    col->setSpacing(10);
    m_titleRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_titleRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(m_titleRow);
    m_title->setObjectName(objectName + QStringLiteral("Title"));
    QFont f = m_title->font();
    f.setPointSizeF(f.pointSizeF() * 1.15);
    f.setWeight(QFont::Bold);
    m_title->setFont(f);
    row->addWidget(m_title, 1);
    col->addWidget(m_titleRow);
    m_body = new QVBoxLayout;
    m_body->setSpacing(8);
    col->addLayout(m_body);
}

void BackupCard::setTitle(const QString &title)
{
    m_title->setText(title);
}

void BackupCard::setTitleAction(QWidget *action)
{
    action->setParent(m_titleRow);
    // The cast holds because the constructor gives the title row a QHBoxLayout. The title has
    // stretch 1 and the action 0, so the action stays at the right edge.
    static_cast<QHBoxLayout *>(m_titleRow->layout())->addWidget(action, 0, Qt::AlignRight | Qt::AlignVCenter);
}

void BackupCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    QColor tint = pal.color(QPalette::Highlight);
    tint.setAlphaF(0.06);
    QColor border = pal.color(QPalette::WindowText);
    border.setAlphaF(0.10);
    QPainterPath path;
    // The half-pixel inset keeps the 1-pixel pen inside the widget: at width 200 the path runs
    // from 0.5 to 199.5 and the stroke covers 0 to 200.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, pal.color(QPalette::Base));
    p.fillPath(path, tint);
    p.setPen(QPen(border, 1));
    p.drawPath(path);
}

} // namespace folvarin
