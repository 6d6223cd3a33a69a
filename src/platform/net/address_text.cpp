#include "platform/net/address_text.h"

#include "platform/backend/backend_error_text.h"

#include <QRegularExpression>

namespace folvarin {

QString addressText(const QUrl &url)
{
    return maskSecrets(url.toString(QUrl::RemoveUserInfo));
}

QString addressText(const QString &written, int maxChars)
{
    QString text = written.left(16384).trimmed();
    if (text.isEmpty())
        return QStringLiteral("(no address)");
    const QUrl url(text);
    if (url.isValid() && !url.userInfo().isEmpty()) {
        text = addressText(url);
    } else {
        // One that does not parse loses what stands between "//" and an "@" all the same.
        static const QRegularExpression userInfo(QStringLiteral("^([^/?#]*//)[^/?#@]*@"));
        text = maskSecrets(text.replace(userInfo, QStringLiteral("\\1")));
    }
    return shortErrorText(text, maxChars);
}

} // namespace folvarin
