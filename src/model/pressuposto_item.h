#pragma once

#include "model/pressuposto_tipo.h"
#include "model/timestamp.h"

#include <QString>

namespace folvarin {

// The id of the budget item that carries the digital wallet's value: it lives in memory only.
inline constexpr QLatin1StringView kCarteiraAutoItemId("_AUTO_CARTEIRA_VALOR");

// One budget item of a client-year month. Immutable: an edit replaces the item by a new one.
class PressupostoItem
{
public:
    PressupostoItem(QString id, PressupostoTipo tipo, QString descricao, double valor, Timestamp criadoEm)
        : m_id(std::move(id)), m_tipo(tipo), m_descricao(std::move(descricao)), m_valor(valor),
          m_criadoEm(criadoEm)
    {
    }

    const QString &id() const { return m_id; }
    PressupostoTipo tipo() const { return m_tipo; }
    const QString &descricao() const { return m_descricao; }
    double valor() const { return m_valor; }
    const Timestamp &criadoEm() const { return m_criadoEm; }
    // The wallet's automatic item: decided by its id alone.
    bool isCarteiraAuto() const { return m_id == kCarteiraAutoItemId; }

    friend bool operator==(const PressupostoItem &, const PressupostoItem &) = default;

private:
    QString m_id;
    PressupostoTipo m_tipo;
    QString m_descricao;
    double m_valor;
    Timestamp m_criadoEm;
};

} // namespace folvarin
