#pragma once

#include <QDialog>

namespace folvarin {

// "Gerar diagnóstico": close, copy, save .txt or save PDF. The dialog only reports the choice
// through its result; the page acts once it has closed.
class DiagnosticoExportDialog : public QDialog
{
    Q_OBJECT
public:
    enum Choice { Fechar = 0, Copiar = 10, GuardarTxt, GuardarPdf };

    explicit DiagnosticoExportDialog(QWidget *parent = nullptr);
};

} // namespace folvarin
