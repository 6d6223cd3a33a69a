#pragma once

#include "platform/backend/backend.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace folvarin {

// How a backend error's text may be shown: short, and with anything that looks like a token or a
// key masked. Every page builds the text it shows from an error through backendErrorText.

// The longest error text shown; a server's whole error page would freeze a message box.
constexpr int kMaxErrorTextChars = 300;

// Masks bearer tokens, JWTs, api keys, "key=value" secrets and the given secrets (the session's
// own tokens, the client key).
QString maskSecrets(const QString &text, const QStringList &secrets = {});

// The text trimmed, its line breaks made blanks, cut after `maxChars` characters with "…".
QString shortErrorText(const QString &text, int maxChars = kMaxErrorTextChars);

// An error page (a proxy's "502 Bad Gateway") as one line of text: "HTTP " and the status, then the
// page's title, or its text without tags when it has none. Null when `body` is no HTML page.
// Neither cut nor masked: the caller does both, as for any other error text.
std::optional<QString> errorPageText(int status, const QString &body);

// The error's message cut short and masked, the session's tokens of `backend` included.
QString backendErrorText(const BackendError &error, const Backend *backend);
QString backendErrorText(const QString &message, const Backend *backend);

} // namespace folvarin
