#pragma once

#include "model/app_lang.h"

#include <QString>

namespace folvarin {

// Full month name (1 to 12) in the page's language, as the statement pages' month selector
// shows it; an empty text outside that range.
QString demonstracoesNomeMes(int mes, AppLang lang);

} // namespace folvarin
