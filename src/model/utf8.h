#pragma once

#include <QString>

namespace folvarin {

// Portuguese texts written as UTF-8 literals.
inline QString u(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace folvarin
