#pragma once

// Drives the budget page's real widgets in tests (header only: the planning tests link the page).

#include "planning/pressupostos_item_dialog.h"
#include "planning/pressupostos_page.h"
#include "test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace folvarin::test {

template<typename W = QWidget>
W *budgetWidget(QWidget *root, const QString &name)
{
    return root->findChild<W *>(name);
}

// The value shown by a figure of the summary or the preview ("kpiInputsMes", "kpiSaidasYtd", ...).
inline QString budgetKpi(QWidget *page, const QString &key)
{
    auto *l = page->findChild<QLabel *>(key + QStringLiteral("Value"));
    return l ? l->text() : QStringLiteral("<missing %1>").arg(key);
}

inline PressupostosItemDialog *budgetItemDialog(QWidget *page)
{
    for (auto *d : page->findChildren<PressupostosItemDialog *>()) {
        if (d->isVisible())
            return d;
    }
    return nullptr;
}

inline QDialog *budgetChoiceDialog(QWidget *page)
{
    for (auto *d : page->findChildren<QDialog *>(QStringLiteral("pressupostosChoiceDialog"))) {
        if (d->isVisible())
            return d;
    }
    return nullptr;
}

// Types text like keys pressed one by one (non-ASCII characters as text-only key events).
inline void budgetType(QWidget *w, const QString &text)
{
    for (QChar ch : text) {
        if (ch.unicode() < 128)
            QTest::keyClick(w, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Fills the open item dialog; `tipoLabel` empty keeps the preselected type.
inline void budgetFillItem(PressupostosItemDialog *d, const QString &tipoLabel, const QString &descricao,
                           const QString &valor)
{
    if (!tipoLabel.isEmpty()) {
        auto *combo = d->findChild<QComboBox *>(QStringLiteral("tipoCombo"));
        combo->setCurrentIndex(combo->findText(tipoLabel));
    }
    auto *desc = d->findChild<QLineEdit *>(QStringLiteral("descricaoEdit"));
    desc->clear();
    budgetType(desc, descricao);
    auto *val = d->findChild<QLineEdit *>(QStringLiteral("valorEdit"));
    val->selectAll();
    QTest::keyClick(val, Qt::Key_Backspace);
    budgetType(val, valor);
}

inline void budgetClick(QAbstractButton *b)
{
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
}

// Opens the folded blocks so their rows can be clicked like a user would.
inline void budgetUnfold(QWidget *page, const QString &toggleName, const QString &bodyName)
{
    auto *body = page->findChild<QWidget *>(bodyName);
    if (body && body->isHidden())
        budgetClick(page->findChild<QToolButton *>(toggleName));
}

inline QDialog *budgetPasswordDialog(QWidget *page)
{
    for (auto *d : page->findChildren<QDialog *>(QStringLiteral("passwordConfirmationDialog"))) {
        if (d->isVisible())
            return d;
    }
    return nullptr;
}

// Types the password into the open confirmation dialog and confirms.
inline void budgetConfirmPassword(QWidget *page, const QString &password)
{
    QTRY_VERIFY(budgetPasswordDialog(page));
    QDialog *d = budgetPasswordDialog(page);
    budgetType(d->findChild<QLineEdit *>(QStringLiteral("passwordConfirmationField")), password);
    budgetClick(d->findChild<QPushButton *>(QStringLiteral("passwordConfirmationConfirm")));
}

} // namespace folvarin::test
