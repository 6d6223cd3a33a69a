/*
 * Checks a filled-in sign-up form, builds the account metadata from it and picks the text for a
 * refused sign-up. firstProblem() runs the small checks in a fixed order and stops at the first
 * failure, so the user sees one message at a time. userMetadata() does no checking of its own and
 * relies on firstProblem() having returned nothing beforehand. No state is kept between calls.
 */
#include "app/signup_rules.h"

#include <QRegularExpression>

#include <array>

namespace folvarin {

namespace {

// Portuguese university and polytechnic mail domains known to hold back confirmation mail.
const std::array<const char *, 17> kInstitutionalDomains = {
    "ulisboa.pt",        "edu.ulisboa.pt",    "campus.ul.pt",     "tecnico.ulisboa.pt",
    "up.pt",             "fe.up.pt",          "uc.pt",            "student.uc.pt",
    "uminho.pt",         "alunos.uminho.pt",  "ua.pt",            "unl.pt",
    "campus.fct.unl.pt", "iscte-iul.pt",      "ubi.pt",           "uevora.pt",
    "ipp.pt",
};

std::string utf8(const QString &s)
{
    return s.toStdString();
}

} // namespace

bool SignupRules::_looksLikeEmail(const QString &text)
{
    return text.contains(QLatin1Char('@')) && text.contains(QLatin1Char('.')) && text.size() >= 6;
}

bool SignupRules::_isInstitutionalEmail(const QString &email)
{
    // The last @ is taken, so the domain is what follows it even when the part before holds
    // another.
    const qsizetype at = email.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return false;
    const QString domain = email.mid(at + 1).toLower().trimmed();
    // The list matches whole domains, which is why subdomains such as "fe.up.pt" have entries of
    // their own. The patterns below work on parts of the name instead: "x.ac.uk" is caught by
    // ".ac.".
    for (const char *d : kInstitutionalDomains) {
        if (domain == QLatin1String(d))
            return true;
    }
    return domain.endsWith(QLatin1String(".edu")) || domain.contains(QLatin1String(".edu."))
        || domain.contains(QLatin1String(".ac.")) || domain.endsWith(QLatin1String(".ac"))
        || domain.endsWith(QLatin1String(".school")) || domain.contains(QLatin1String(".k12."));
}

// Spaces are dropped wherever they stand, so "123 456 789" passes; what is left must be nine ASCII
// digits. No check digit is worked out.
bool SignupRules::_validateNif(const QString &text)
{
    QString digits;
    for (QChar c : text) {
        if (!c.isSpace())
            digits += c;
    }
    static const QRegularExpression nine(QStringLiteral("^[0-9]{9}$"));
    return nine.match(digits).hasMatch();
}

std::optional<long long> SignupRules::_parseEmployees(const QString &text)
{
    const QString t = text.trimmed();
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (t.isEmpty() || !whole.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The pattern puts no limit on length, so a number too big for long long gets this far and is
    // turned into none by ok.
    const long long n = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

std::optional<QString> SignupRules::firstProblem(const SignupFields &f)
{
    const QString email = f.email.trimmed();
    if (!_looksLikeEmail(email))
        return QStringLiteral("Email inválido.");
    // The password is measured as typed, spaces included, unlike the other fields, which are
    // trimmed first.
    if (f.password.size() < 6)
        return QStringLiteral("A palavra-passe deve ter pelo menos 6 caracteres.");
    if (_isInstitutionalEmail(email))
        return QStringLiteral("Email institucional detetado. Alguns domínios (ex.: universidades/empresas) podem "
                              "bloquear a confirmação. Usa Gmail/Outlook/MSN para garantir que recebes o email.");
    for (const QString *s : {&f.fullName, &f.locality, &f.companyName, &f.companyNif, &f.phone, &f.sector}) {
        if (s->trimmed().isEmpty())
            return QStringLiteral("Preenche todos os campos.");
    }
    // Blank and non-numeric counts such as "12.5" both end here, with the same message as an empty
    // field.
    if (!_parseEmployees(f.employees))
        return QStringLiteral("Preenche todos os campos.");
    if (!_validateNif(f.companyNif.trimmed()))
        return QStringLiteral("NIF inválido (tem de ter 9 dígitos).");
    return std::nullopt;
}

Json SignupRules::userMetadata(const SignupFields &f)
{
    Json m = Json::object();
    m["full_name"] = utf8(f.fullName.trimmed());
    m["locality"] = utf8(f.locality.trimmed());
    m["company_name"] = utf8(f.companyName.trimmed());
    m["company_nif"] = utf8(f.companyNif.trimmed());
    m["phone"] = utf8(f.phone.trimmed());
    m["sector"] = utf8(f.sector.trimmed());
    // The 0 stands in for a count that can't be read, which firstProblem() refuses earlier.
    m["employees_count"] = _parseEmployees(f.employees).value_or(0);
    m["app"] = "folvarin";
    return m;
}

QString SignupRules::refusalText(const BackendError &error)
{
    // The codes are translated only for the embedded store; the same code from elsewhere keeps its
    // own message, as does an unlisted code.
    if (error.fromEmbeddedStore) {
        if (error.code == QLatin1String("validation_failed"))
            return QStringLiteral("Email inválido.");
        if (error.code == QLatin1String("user_already_exists"))
            return QStringLiteral("Este email já está registado. Entra com a tua palavra-passe.");
        if (error.code == QLatin1String("weak_password"))
            return QStringLiteral("A palavra-passe deve ter pelo menos 6 caracteres.");
    }
    return error.message;
}

} // namespace folvarin
