#pragma once

#include "model/app_lang.h"

#include <QString>

namespace folvarin {

// The checks of the client forms: each returns the message to show under the field, or an
// empty text when the field passes. Texts are trimmed before they are tested.
class ClienteFormRules
{
public:
    static bool _emailValido(const QString &text);
    static bool _apenasLetrasEspacos(const QString &text);

    // `required`: the edit page asks for every field, the create page only for the first two.
    static QString nifError(const QString &text, AppLang lang);
    static QString nomeError(const QString &text, AppLang lang);
    static QString responsavelError(const QString &text, bool required, AppLang lang);
    static QString emailError(const QString &text, bool required, AppLang lang);
    static QString telemovelError(const QString &text, bool required, AppLang lang);

    // What typing or pasting may put in a field: the allowed characters (the fields cut digits to
    // their lengths as they are typed).
    static QString filterDigits(const QString &text);
    static QString filterLetters(const QString &text);

    static constexpr int nifLength = 9;
    static constexpr int telemovelMaxLength = 15;
    static constexpr int telemovelMinLength = 9;
};

} // namespace folvarin
