/*
 * Makes a new record's id from the clock alone, without a counter.
 */
#include "model/gerar_id.h"

#include <QDateTime>

namespace folvarin {

QString _gerarId()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

} // namespace folvarin
