#pragma once

#include <QString>

namespace folvarin {

// The id of a new record (a client, a wallet position): the current time in whole milliseconds
// since the epoch, as decimal digits. Two calls within one millisecond give the same text.
QString _gerarId();

} // namespace folvarin
