#pragma once

#include <QString>

namespace folvarin {

// The shape the forms ask of an e-mail address: the trimmed text is something without "@" or white
// space, an "@", then something without them that holds a full stop. White space is any Unicode
// blank (a non-breaking space too), so a pasted address never passes with one inside.
bool isEmailAddress(const QString &text);

} // namespace folvarin
