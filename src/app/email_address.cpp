#include "app/email_address.h"

#include <QRegularExpression>

namespace folvarin {

bool isEmailAddress(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    const QString s = text.trimmed();
    return !s.isEmpty() && re.match(s).hasMatch();
}

} // namespace folvarin
