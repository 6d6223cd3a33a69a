#pragma once

#include <QString>
#include <QUrl>

namespace folvarin {

// An address as a message or a log line shows it: without the user name and password it may carry,
// and with whatever in it looks like a token or a key masked.
QString addressText(const QUrl &url);

// An address as it was written (a redirect's Location, a setting), shown so, even when it does not
// parse, and cut after `maxChars`; "(no address)" when there is none.
QString addressText(const QString &written, int maxChars = 200);

} // namespace folvarin
