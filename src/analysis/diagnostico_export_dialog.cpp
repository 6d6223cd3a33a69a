/*
 * Asks how to export the diagnosis and exports nothing itself. Each button closes the dialog with
 * its own choice as the result code, which whoever opened it reads to act on.
 */
#include "analysis/diagnostico_export_dialog.h"

#include "analysis/diagnostico_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace folvarin {

DiagnosticoExportDialog::DiagnosticoExportDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("diagnosticoExportDialog"));
    setWindowTitle(QString::fromUtf8("Gerar diagnóstico"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 18, 20, 14);
    col->setSpacing(14);
    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("exportTitle"));
    QFont tf = title->font();
    tf.setBold(true);
    // As a pixel-sized font has no point size, 10 stands in and the title becomes 13 pt.
    tf.setPointSizeF((tf.pointSizeF() > 0 ? tf.pointSizeF() : 10.0) + 3);
    title->setFont(tf);
    col->addWidget(title);
    auto *text = new QLabel(QStringLiteral("Podes copiar o texto para email/PDF, ou guardar um ficheiro .txt."), this);
    text->setObjectName(QStringLiteral("exportText"));
    text->setWordWrap(true);
    col->addWidget(text);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // The leading stretch takes the spare width and keeps the buttons at the right.
    row->addStretch(1);
    const QColor ink = palette().color(QPalette::ButtonText);
    struct Button {
        const char *name;
        const char *label;
        int choice;
        int icon; // -1: none
    };
    const Button buttons[] = {
        {"exportFechar", "Fechar", Fechar, -1},
        {"exportCopiar", "Copiar", Copiar, -1},
        {"exportTxt", "Guardar .txt", GuardarTxt, DiagnosticoIcons::Download},
        {"exportPdf", "Guardar PDF", GuardarPdf, DiagnosticoIcons::Pdf},
    };
    for (const Button &b : buttons) {
        auto *button = new QPushButton(QString::fromUtf8(b.label), this);
        button->setObjectName(QString::fromLatin1(b.name));
        // Buttons in a dialog are auto-default, so Enter could otherwise press one and close the
        // dialog with a choice not meant.
        button->setAutoDefault(false);
        if (b.icon >= 0)
            button->setIcon(DiagnosticoIcons::icon(DiagnosticoIcons::Kind(b.icon), ink, 18));
        // Copied by value because the click comes after the loop and the local array are gone.
        const int choice = b.choice;
        connect(button, &QPushButton::clicked, this, [this, choice] { done(choice); });
        row->addWidget(button);
    }
    // The row was made without a parent; adding it here hands it to the dialog's layout.
    col->addLayout(row);
}

} // namespace folvarin
