#pragma once

#include "model/app_lang.h"
#include "model/cliente.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace folvarin {

// The five contact fields both client forms share, each with its label, typing filter and the
// message of its last failed check.
class ClienteFormFields : public QWidget
{
    Q_OBJECT
public:
    enum Field { Nif, Nome, Responsavel, Email, Telemovel, FieldCount };

    // `allRequired`: the edit page's rules (every field must be filled in).
    ClienteFormFields(bool allRequired, AppLang lang, QWidget *parent = nullptr);

    void setLang(AppLang lang);
    // Fills the fields without filtering (stored text shows as it is).
    void setValues(const Cliente &cliente);

    QLineEdit *edit(Field field) const { return m_rows[field].edit; }
    // The message under the field now (empty when none is shown).
    QString errorText(Field field) const;
    // Why edits of `field` lost the characters `lost` (empty when they lost none).
    static QString droppedNote(Field field, const QString &lost, AppLang lang);
    // Runs every check, shows the messages; true when all pass.
    bool validate();
    // The five texts, trimmed, in a fresh set of fields.
    ClienteFields values() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyStyle();
    struct Row {
        QLabel *label = nullptr;
        QLineEdit *edit = nullptr;
        QLabel *error = nullptr;
        QString errorPt; // the last check's message in both languages
        QString errorEn;
        QString dropped;   // what the last edit that lost characters lost, until the save button
        QString droppedPt; // and why, said in both languages
        QString droppedEn;
    };
    void setDropped(Field field, const QString &lost);
    void retranslate();
    void showErrors();
    QString check(Field field, AppLang lang) const;

    bool m_allRequired;
    AppLang m_lang;
    bool m_validated = false;
    Row m_rows[FieldCount];
};

} // namespace folvarin
