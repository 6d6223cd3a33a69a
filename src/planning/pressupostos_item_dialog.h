#pragma once

#include "model/app_lang.h"
#include "model/pressuposto_item.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace folvarin {

// The dialog that adds or edits one budget item. It stays open, with a message on the amount, while
// the amount cannot be read as a number; on success item() holds what the page stores.
class PressupostosItemDialog : public QDialog
{
    Q_OBJECT
public:
    PressupostosItemDialog(AppLang lang, std::optional<PressupostoItem> editing,
                           std::optional<PressupostoTipo> initialTipo, QWidget *parent = nullptr);

    const std::optional<PressupostoItem> &item() const { return m_item; }

private:
    void confirm();
    QString t(const char *pt, const char *en) const;

    AppLang m_lang;
    std::optional<PressupostoItem> m_editing;
    std::optional<PressupostoItem> m_item;
    QComboBox *m_tipo = nullptr;
    QLineEdit *m_descricao = nullptr;
    QLineEdit *m_valor = nullptr;
    QLabel *m_valorError = nullptr;
    // The negative text the user was told about; pressing again with it unchanged keeps it unsigned.
    QString m_signToldFor;
};

} // namespace folvarin
