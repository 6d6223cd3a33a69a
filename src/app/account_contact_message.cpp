/*
 * Turns the contact form's raw texts into a JSON request, and the answer or failure back into text
 * for the user. The check functions trim their input and return an error code or nothing; the
 * underscore variants run the same checks and put the code into words through asText and
 * fieldErrorText. body and headers build the request, while isSuccess and detail read the JSON
 * that comes back. The remaining functions word the result, with notSentText and errorText adding
 * a cause in brackets. Everything is static and keeps no state between calls.
 */
#include "app/account_contact_message.h"

#include "app/email_address.h"
#include "model/json_text.h"

namespace folvarin {

QString ContactEmailMessage::fieldErrorText(FieldError error, bool isPt)
{
    switch (error) {
    case FieldError::Required: return isPt ? QStringLiteral("Obrigatório.") : QStringLiteral("Required.");
    case FieldError::InvalidEmail: return isPt ? QStringLiteral("Email inválido.") : QStringLiteral("Invalid email.");
    case FieldError::NifDigits:
        return isPt ? QStringLiteral("NIF deve ter 9 dígitos.") : QStringLiteral("Tax ID must have 9 digits.");
    }
    // The switch has no default label, so a compiler that checks enum switches can point out a new
    // error without a text. A value outside the enum ends here with a null string.
    return {};
}

std::optional<ContactEmailMessage::FieldError> ContactEmailMessage::checkRequired(const QString &text)
{
    if (text.trimmed().isEmpty())
        return FieldError::Required;
    return std::nullopt;
}

std::optional<ContactEmailMessage::FieldError> ContactEmailMessage::checkEmail(const QString &text)
{
    const QString v = text.trimmed();
    // Emptiness is tested before the format, so a blank field reads as Required and not as
    // InvalidEmail.
    if (v.isEmpty())
        return FieldError::Required;
    if (!isEmailAddress(v))
        return FieldError::InvalidEmail;
    return std::nullopt;
}

std::optional<ContactEmailMessage::FieldError> ContactEmailMessage::checkNif(const QString &text)
{
    const QString v = text.trimmed();
    // The tax number is optional: blank input passes, unlike in the other two checks.
    if (v.isEmpty())
        return std::nullopt;
    int digits = 0;
    // Counts ASCII digits and skips everything else, so "123 456 789" and "PT123456789" both reach
    // nine and pass, while "12345678" stops at eight and fails. The number's check digit is not
    // verified.
    for (QChar c : v) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
    }
    if (digits != 9)
        return FieldError::NifDigits;
    return std::nullopt;
}

namespace {

// Carries "passed" over as nullopt, so a caller tests the optional and never has to compare with
// an empty text.
std::optional<QString> asText(std::optional<ContactEmailMessage::FieldError> e, bool isPt)
{
    if (!e)
        return std::nullopt;
    return ContactEmailMessage::fieldErrorText(*e, isPt);
}

} // namespace

std::optional<QString> ContactEmailMessage::_validateRequired(const QString &text, bool isPt)
{
    return asText(checkRequired(text), isPt);
}

std::optional<QString> ContactEmailMessage::_validateEmail(const QString &text, bool isPt)
{
    return asText(checkEmail(text), isPt);
}

std::optional<QString> ContactEmailMessage::_validateNif(const QString &text, bool isPt)
{
    return asText(checkNif(text), isPt);
}

QString ContactEmailMessage::_categoriaLabel(const QString &key, bool isPt)
{
    if (key == QLatin1String("help"))
        return isPt ? QStringLiteral("Ajuda") : QStringLiteral("Help");
    return isPt ? QStringLiteral("Informações") : QStringLiteral("Information");
}

Json ContactEmailMessage::body(const Fields &f, bool isPt)
{
    // The request carries the label in the user's language and not the key: "help" with isPt false
    // is sent as "Help".
    QString category = _categoriaLabel(f.categoria, isPt).trimmed();
    if (category.isEmpty())
        category = QStringLiteral("Ajuda");
    const std::string company = toStd(f.company.trimmed());
    const std::string nif = toStd(f.nif.trimmed());
    const std::string name = toStd(f.name.trimmed());
    const std::string phone = toStd(f.phone.trimmed());
    const std::string locality = toStd(f.locality.trimmed());
    const std::string email = toStd(f.email.trimmed());
    const std::string subject = toStd(f.subject.trimmed());
    const std::string message = toStd(f.message.trimmed());
    Json b = Json::object();
    b["category"] = toStd(category);
    b["company"] = company;
    b["nif"] = nif;
    b["name"] = name;
    b["phone"] = phone;
    b["locality"] = locality;
    b["email"] = email;
    b["subject"] = subject;
    b["message"] = message;
    // Six values go out a second time under Portuguese keys. Both copies come from the same
    // locals, so they cannot differ; a change to one of these fields has to keep both keys.
    b["assunto"] = subject;
    b["mensagem"] = message;
    b["empresa"] = company;
    b["contacto"] = phone;
    b["localidade"] = locality;
    b["nome"] = name;
    b["website"] = "";
    return b;
}

QList<QPair<QString, QString>> ContactEmailMessage::headers(const QString &apiKey)
{
    QList<QPair<QString, QString>> h;
    h.append({QStringLiteral("Content-Type"), QStringLiteral("application/json")});
    // A key made only of spaces counts as none, and the header is then left out instead of being
    // sent blank.
    if (!apiKey.trimmed().isEmpty())
        h.append({QStringLiteral("apikey"), apiKey.trimmed()});
    return h;
}

bool ContactEmailMessage::isSuccess(const Json &data)
{
    if (data.is_boolean())
        return data.get<bool>();
    if (data.is_object()) {
        const auto it = data.find("ok");
        // The type is tested before get, which throws on a value that is not a boolean. {"ok": 1}
        // and {"ok": "true"} therefore read as not successful, as does an object without the key.
        return it != data.end() && it->is_boolean() && it->get<bool>();
    }
    return false;
}

QString ContactEmailMessage::detail(const Json &data)
{
    if (!data.is_object())
        return {};
    // The keys stand in order of preference and null values are passed over: {"error": null,
    // "message": "Limit"} yields the text of "message".
    for (const char *key : {"error", "message", "details", "provider"}) {
        const auto it = data.find(key);
        if (it != data.end() && !it->is_null())
            return jsonToText(*it);
    }
    return {};
}

QString ContactEmailMessage::notSentText(const QString &detail, bool isPt)
{
    QString text = isPt ? QStringLiteral("Não foi possível enviar. Tente novamente.")
                        : QStringLiteral("Could not send. Please try again.");
    // A blank detail adds no empty brackets; "quota" gives "Could not send. Please try again.
    // (quota)".
    if (!detail.trimmed().isEmpty())
        text += QStringLiteral(" (") + detail + u')';
    return text;
}

QString ContactEmailMessage::errorText(const QString &reason, bool isPt)
{
    QString text = isPt ? QStringLiteral("Erro ao enviar. Tente novamente.") : QStringLiteral("Error sending. Please try again.");
    if (!reason.isEmpty())
        text += QStringLiteral(" (") + reason + u')';
    return text;
}

QString ContactEmailMessage::sentText(bool isPt)
{
    return isPt ? QStringLiteral("Mensagem enviada com sucesso.") : QStringLiteral("Message sent successfully.");
}

QString ContactEmailMessage::missingFieldsReason()
{
    return QStringLiteral("Preenche Email, Assunto e Mensagem.");
}

QString ContactEmailMessage::noSessionReason(bool isPt)
{
    return isPt ? QStringLiteral("Sem sessão ativa.") : QStringLiteral("No active session.");
}

QString ContactEmailMessage::timeoutReason(bool isPt)
{
    // The seconds are written into the text, so they must be changed together with kTimeoutMs
    // (20000 ms).
    return isPt ? QStringLiteral("Sem resposta em 20 segundos.") : QStringLiteral("No answer within 20 seconds.");
}

QString ContactEmailMessage::failureReason(const BackendError &error, bool isPt)
{
    // The status is looked at before the code: 403 with the message "denied" reads "HTTP 403:
    // denied". With status 0, a time-out gets the translated sentence and any other failure keeps
    // its own message untranslated.
    if (error.status != 0)
        return QStringLiteral("HTTP ") + QString::number(error.status) + QStringLiteral(": ") + error.message;
    if (error.code == QLatin1String("timeout"))
        return timeoutReason(isPt);
    return error.message;
}

} // namespace folvarin
