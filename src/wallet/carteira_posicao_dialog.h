#pragma once

#include "model/app_lang.h"
#include "wallet/carteira_form.h"

#include <QDialog>
#include <QHash>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace folvarin {

// The share form and the crypto form: every field of a position, a live tax estimate and the
// optional manual indicators. "Guardar" checks the fields first: a blank symbol or a number that
// does not read marks its field with a message and keeps the dialog open.
class CarteiraPosicaoDialog : public QDialog
{
    Q_OBJECT
public:
    CarteiraPosicaoDialog(bool acao, const CarteiraForm::Input &input, int ano, const QString &title, AppLang lang,
                          QWidget *parent = nullptr);

    bool isAcao() const { return m_acao; }
    // The fields as they stand.
    CarteiraForm::Input input() const;
    // The fields that stopped the last "Guardar" (empty after a save).
    const QStringList &invalid() const { return m_invalid; }
    QString taxText() const;

    void setDataUltimoTrade(const Timestamp &t);
    void setDataVendaFutura(const std::optional<Timestamp> &t);

    // The platform's date picker from 1 January 2000 to 1 January 2100, opened at `initial` (or the
    // nearest allowed day); `done` gets the chosen day at local midnight, or none when dismissed.
    static void _pickDate(QWidget *parent, const QDate &initial, AppLang lang,
                          std::function<void(std::optional<Timestamp>)> done);

private:
    QString t(const char *pt, const char *en) const;
    QLineEdit *numberField(const QString &key, const QString &text);
    QWidget *fieldBox(const QString &label, QLineEdit *edit, const QString &key);
    void setError(const QString &key, const QString &message);
    void updateTax();
    void updateDates();
    void save();

    bool m_acao;
    int m_ano;
    AppLang m_lang;
    CarteiraForm::Input m_start;
    Timestamp m_dataUltimoTrade;
    std::optional<Timestamp> m_dataVendaFutura;
    QStringList m_invalid;

    QLineEdit *m_simbolo = nullptr;
    QLineEdit *m_bolsa = nullptr;
    QLineEdit *m_quantidade = nullptr;
    QLineEdit *m_precoCompra = nullptr;
    QLineEdit *m_precoVenda = nullptr;
    QPushButton *m_dataTrade = nullptr;
    QPushButton *m_dataVenda = nullptr;
    QToolButton *m_clearVenda = nullptr;
    QComboBox *m_sentimento = nullptr;
    QLabel *m_tax = nullptr;
    QCheckBox *m_switch = nullptr;
    QWidget *m_indicators = nullptr;
    QHash<QString, QLineEdit *> m_indicatorFields;
    QHash<QString, QLabel *> m_errors;
    QHash<QString, QLineEdit *> m_fields;
};

} // namespace folvarin
