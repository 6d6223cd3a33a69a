/*
 * Builds and refreshes the widgets that several staff pages share. topBar creates the bar's
 * widgets once, without icons, title text or months, and returns pointers to them; refreshTopBar
 * then fills them in and can be called again whenever language, colours, title or month change.
 * Signals are left to the caller to connect.
 */
#include "planning/pessoal_ui.h"

#include "platform/ui/elided_label.h"

#include "platform/ui/page_stack.h"

#include "planning/pessoal_colors.h"
#include "planning/pessoal_icons.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

namespace folvarin {

QString PessoalUi::join(const QString &label, const QString &value)
{
    return label + QStringLiteral(": ") + value;
}

QLabel *PessoalUi::plainLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // By default a QLabel guesses the format, so text that looks like HTML would be rendered as
    // markup instead of shown as typed.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QFrame *PessoalUi::card(const QString &name, const QPalette &palette)
{
    auto *c = new QFrame;
    c->setObjectName(name);
    // The #name selector keeps the border and background on this frame: QLabel is a QFrame too, so
    // a bare QFrame rule would also box the labels inside the card. The colours are written in as
    // text, so a later palette change does not reach an existing card.
    c->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                         .arg(name, PessoalColors::cardBackground(palette).name(),
                              PessoalColors::cardBorder(palette).name()));
    // The card has no parent yet; the caller must put it into a layout or give it one.
    return c;
}

PessoalUi::TopBar PessoalUi::topBar(const QString &prefix, QWidget *parent)
{
    TopBar b;
    b.bar = new QWidget(parent);
    b.bar->setObjectName(prefix + QStringLiteral("TopBar"));
    b.bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(b.bar);
    row->setContentsMargins(8, 0, 16, 0);
    row->setSpacing(8);
    b.back = new QToolButton(b.bar);
    b.back->setObjectName(prefix + QStringLiteral("Back"));
    b.back->setAutoRaise(true);
    b.back->setIconSize(QSize(22, 22));
    b.back->setFixedSize(40, 40);
    PageStack::markBackButton(b.back);
    row->addWidget(b.back);
    b.title = new ElidedLabel(b.bar);
    b.title->setObjectName(prefix + QStringLiteral("Title"));
    QFont tf = b.title->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.35);
    tf.setWeight(QFont::DemiBold);
    b.title->setFont(tf);
    // The stretch of 1 gives the title the spare width, which pushes the save button and the month
    // box to the right edge.
    row->addWidget(b.title, 1);
    b.save = new QToolButton(b.bar);
    b.save->setObjectName(prefix + QStringLiteral("SaveNow"));
    b.save->setAutoRaise(true);
    b.save->setIconSize(QSize(22, 22));
    row->addWidget(b.save);
    b.month = new QComboBox(b.bar);
    b.month->setObjectName(prefix + QStringLiteral("Month"));
    b.month->setFrame(false);
    row->addWidget(b.month);
    return b;
}

void PessoalUi::refreshTopBar(const TopBar &bar, const QString &title, int selMonth, AppLang lang, const QColor &fg)
{
    const bool pt = lang == AppLang::pt;
    bar.back->setIcon(PessoalIcons::icon(PessoalIcons::Back, fg));
    bar.save->setIcon(PessoalIcons::icon(PessoalIcons::Save, fg));
    bar.save->setToolTip(pt ? QStringLiteral("Guardar agora") : QStringLiteral("Save now"));
    bar.title->setText(title);
    // Clearing, refilling and selecting would each emit index changes that a connected page would
    // take for the user's choice. The block lasts until the function returns.
    const QSignalBlocker block(bar.month);
    bar.month->clear();
    const QString mes = pt ? QString::fromUtf8("Mês") : QStringLiteral("Month");
    for (int m = 1; m <= 12; ++m)
        bar.month->addItem(mes + QLatin1Char(' ') + QString::number(m), m);
    // Months start at 1 and indexes at 0: selMonth 3 selects index 2, whose item data is 3.
    bar.month->setCurrentIndex(selMonth - 1);
}

} // namespace folvarin
