/*
 * Builds the item form from an existing item or from blank defaults, and turns the fields into a
 * finished item when the user confirms. Parsing, formatting and item building are left to
 * PressupostosItemForm, so this code holds just widgets and the order of the checks. Confirming
 * runs through up to two stops, an unreadable amount and then an unannounced loss of sign, and
 * each leaves the dialog open. Once both are passed the item is stored and the dialog accepted;
 * cancelling leaves the result null.
 */
#include "planning/pressupostos_item_dialog.h"

#include "platform/ui/dialog_buttons.h"

#include "planning/pressupostos_item_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace folvarin {

PressupostosItemDialog::PressupostosItemDialog(AppLang lang, std::optional<PressupostoItem> editing,
                                               std::optional<PressupostoTipo> initialTipo, QWidget *parent)
    : QDialog(parent), m_lang(lang), m_editing(std::move(editing))
{
    setObjectName(QStringLiteral("pressupostosItemDialog"));
    // The editing parameter has been moved from by now, so the constructor body has to ask
    // m_editing whether this is an edit.
    setWindowTitle(m_editing ? t("Editar input", "Edit input") : t("Adicionar input", "Add input"));
    setMinimumWidth(520);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.25);
    title->setFont(f);
    layout->addWidget(title);

    layout->addWidget(new QLabel(t("Tipo", "Type"), this));
    m_tipo = new QComboBox(this);
    m_tipo->setObjectName(QStringLiteral("tipoCombo"));
    const PressupostoTipo pre = PressupostosItemForm::preselected(m_editing ? &*m_editing : nullptr, initialTipo);
    // Each entry carries its type's index as data, which confirm() casts back; the position in the
    // list can't serve, because offeredTypes() leaves a type out. If the preselected type isn't
    // offered, the combo stays on its first entry.
    for (PressupostoTipo tipo : PressupostosItemForm::offeredTypes()) {
        m_tipo->addItem(_tipoLabel(tipo, m_lang), pressupostoTipoIndex(tipo));
        if (tipo == pre)
            m_tipo->setCurrentIndex(m_tipo->count() - 1);
    }
    layout->addWidget(m_tipo);

    layout->addWidget(new QLabel(t("Descrição", "Description"), this));
    m_descricao = new QLineEdit(m_editing ? m_editing->descricao() : QString(), this);
    m_descricao->setObjectName(QStringLiteral("descricaoEdit"));
    layout->addWidget(m_descricao);

    layout->addWidget(new QLabel(t("Valor (€)", "Amount (€)"), this));
    m_valor = new QLineEdit(PressupostosItemForm::amountText(m_editing ? m_editing->valor() : 0.0), this);
    m_valor->setObjectName(QStringLiteral("valorEdit"));
    layout->addWidget(m_valor);
    m_valorError = new QLabel(this);
    m_valorError->setObjectName(QStringLiteral("valorError"));
    m_valorError->setWordWrap(true);
    m_valorError->setStyleSheet(QStringLiteral("color: #e5484d;"));
    m_valorError->hide();
    layout->addWidget(m_valorError);
    // textEdited fires for typing but not for setText, so the message goes as soon as the user
    // starts correcting the amount.
    connect(m_valor, &QLineEdit::textEdited, m_valorError, &QWidget::hide);

    auto *hint = new QLabel(t("Dica: introduz valores positivos. O tipo define onde entra nos mapas "
                              "(DR/Balanço/Fluxo de Caixa).",
                              "Tip: enter positive amounts. Type determines how it flows into statements."),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    QDialogButtonBox *buttons = makeDialogButtons(
        this,
        {{QStringLiteral("dialogCancel"), t("Cancelar", "Cancel"), QDialogButtonBox::RejectRole},
         {QStringLiteral("dialogConfirm"), m_editing ? t("Guardar", "Save") : t("Adicionar", "Add"),
          QDialogButtonBox::AcceptRole}},
        QStringLiteral("dialogConfirm"), false);
    QPushButton *cancel = dialogButton(buttons, QStringLiteral("dialogCancel"));
    QPushButton *ok = dialogButton(buttons, QStringLiteral("dialogConfirm"));
    layout->addWidget(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &PressupostosItemDialog::confirm);
}

QString PressupostosItemDialog::t(const char *pt, const char *en) const
{
    // The literals hold accents and the euro sign, so they are decoded as UTF-8.
    return QString::fromUtf8(m_lang == AppLang::pt ? pt : en);
}

// The item is built only after the amount has passed both checks; an early return leaves m_item as
// it was.
void PressupostosItemDialog::confirm()
{
    const auto valor = PressupostosItemForm::readAmount(m_valor->text());
    if (!valor) {
        // Storing 0 for a figure we could not read would silently change the budget.
        m_valorError->setText(t("Valor inválido. Usa algarismos e uma vírgula para os cêntimos, sem pontos de "
                                "milhar (ex.: 1234,56 ou 1 234,56 €).",
                                "Invalid amount. Use digits and one decimal mark, without thousands "
                                "separators (e.g. 1234.56 or 1 234,56 €)."));
        m_valorError->show();
        // The message label was hidden when the dialog was laid out, so the window has to grow to
        // make room for the wrapped text.
        adjustSize();
        m_valor->setFocus();
        m_valor->selectAll();
        return;
    }
    // A minus sign is dropped (the type carries the direction): say so once before doing it.
    const auto signedValor = PressupostosItemForm::readSignedAmount(m_valor->text());
    // With "-50", the first press finds m_signToldFor empty, shows the note and stops; the second
    // finds the same text and goes on with 50. Changing it to "-60" brings the note back, since
    // the comparison is on the exact text.
    if (signedValor && *signedValor < 0 && m_signToldFor != m_valor->text()) {
        m_signToldFor = m_valor->text();
        m_valorError->setText(PressupostosItemForm::signDroppedNote(*signedValor, m_lang));
        m_valorError->show();
        adjustSize();
        m_valor->setFocus();
        return;
    }
    const auto tipo = static_cast<PressupostoTipo>(m_tipo->currentData().toInt());
    // m_item is set before accept(), so whoever reacts to the accepted signal already finds it in
    // item().
    m_item = PressupostosItemForm::build(m_editing ? &*m_editing : nullptr, tipo, m_descricao->text(), *valor, m_lang);
    accept();
}

} // namespace folvarin
