#pragma once

#include "model/app_lang.h"

#include <QString>

class QColor;
class QComboBox;
class QFrame;
class QLabel;
class QPalette;
class QToolButton;
class QWidget;

namespace folvarin {

// Pieces the staff list and the employee page are both made of.
class PessoalUi
{
public:
    // Between the parts of a line of facts.
    static QString sep() { return QStringLiteral("  •  "); }
    // "label: value".
    static QString join(const QString &label, const QString &value);
    static QLabel *plainLabel(const QString &text, QWidget *parent);
    // A rounded card in the page's card colours, named `name`.
    static QFrame *card(const QString &name, const QPalette &palette);

    // Back button, title, "save now" and the month box; each named after `prefix` (<prefix>TopBar,
    // <prefix>Back, <prefix>Title, <prefix>SaveNow, <prefix>Month).
    struct TopBar {
        QWidget *bar = nullptr;
        QToolButton *back = nullptr;
        QLabel *title = nullptr;
        QToolButton *save = nullptr;
        QComboBox *month = nullptr;
    };
    static TopBar topBar(const QString &prefix, QWidget *parent);
    // Icons in `fg`, the texts in `lang` and the twelve months with `selMonth` chosen (without a
    // change signal).
    static void refreshTopBar(const TopBar &bar, const QString &title, int selMonth, AppLang lang,
                              const QColor &fg);
};

} // namespace folvarin
