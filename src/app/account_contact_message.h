#pragma once

#include "model/json.h"
#include "platform/backend/backend.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace folvarin {

// The contact form's rules without the widgets: the field checks, the request types, the body and
// headers of the "contact-email" call and how its answer reads.
class ContactEmailMessage
{
public:
    ContactEmailMessage() = delete;

    static constexpr int kTimeoutMs = 20000;
    static inline const QString kFunction = QStringLiteral("contact-email");

    struct Fields {
        QString categoria = QStringLiteral("info");
        QString company{};
        QString nif{};
        QString name{};
        QString phone{};
        QString locality{};
        QString email{};
        QString subject{};
        QString message{};
    };

    enum class FieldError { Required, InvalidEmail, NifDigits };
    static QString fieldErrorText(FieldError error, bool isPt);
    static std::optional<FieldError> checkRequired(const QString &text);
    static std::optional<FieldError> checkEmail(const QString &text);
    static std::optional<FieldError> checkNif(const QString &text);
    // The same checks as messages ("Obrigatório.", "Email inválido.", ...), null when they pass.
    static std::optional<QString> _validateRequired(const QString &text, bool isPt);
    static std::optional<QString> _validateEmail(const QString &text, bool isPt);
    static std::optional<QString> _validateNif(const QString &text, bool isPt);

    // "help" gives "Ajuda" / "Help"; any other key "Informações" / "Information".
    static QString _categoriaLabel(const QString &key, bool isPt);

    // Sixteen texts in a fixed order; values trimmed, `website` always empty.
    static Json body(const Fields &fields, bool isPt);
    // Content-Type, and apikey when one is set. The backend client adds the session's token itself
    // (after refreshing it), so a stale copy from here can never win.
    static QList<QPair<QString, QString>> headers(const QString &apiKey);

    // The answer's data reads as success: an object whose `ok` is true, or true itself.
    static bool isSuccess(const Json &data);
    // The first of error, message, details, provider that is not null, as text; empty otherwise.
    static QString detail(const Json &data);

    // "Não foi possível enviar. Tente novamente." plus " (detail)" when there is one.
    static QString notSentText(const QString &detail, bool isPt);
    // "Erro ao enviar. Tente novamente." plus " (reason)" when there is one.
    static QString errorText(const QString &reason, bool isPt);
    static QString sentText(bool isPt);
    // Reasons of the failures that are not an answer.
    static QString missingFieldsReason(); // Portuguese in both languages
    static QString noSessionReason(bool isPt);
    static QString timeoutReason(bool isPt);
    // The reason of a refused call: "HTTP <status>: <data>" for an answer, the time-out's or the
    // client's own message otherwise.
    static QString failureReason(const BackendError &error, bool isPt);
};

} // namespace folvarin
