#pragma once

#include "model/app_lang.h"
#include "model/carteira_digital_ano.h"
#include "model/funcionario.h"
#include "model/json.h"
#include "model/ordered_map.h"
#include "model/pressuposto_item.h"
#include "model/pressupostos_resumo.h"

#include <QString>

#include <memory>
#include <vector>

namespace folvarin {

using PessoalPorAno = OrderedMap<int, std::vector<FuncionarioPtr>>;
using PressupostosDoAno = OrderedMap<int, std::vector<PressupostoItem>>; // month 1..12 -> items
using PressupostosPorAnoMes = OrderedMap<int, PressupostosDoAno>;
using CarteiraPorAno = OrderedMap<int, CarteiraDigitalAno>;
using PressupostosResumoPorAno = OrderedMap<int, PressupostosResumo>;

// The constructor's named arguments: Cliente(ClienteFields{.id = ..., .nome = ..., .anos = {2026}}).
struct ClienteFields {
    QString id{};
    QString nif{};
    QString nome{};
    QString responsavel{};
    QString email{};
    QString telemovel{};
    QString tipoCliente = QStringLiteral("consultoria");
    AppLang idiomaPreferido = AppLang::pt;
    std::vector<int> anos{};
};

// One client company. Its row fields are set once (an edit builds a new Cliente); the year list
// and the three per-year maps are changed in place by the pages, which all share one object.
// Two objects are the same client when their ids are equal; there is no operator==.
class Cliente
{
public:
    explicit Cliente(ClienteFields fields);
    Cliente(const Cliente &) = delete;
    Cliente &operator=(const Cliente &) = delete;
    Cliente(Cliente &&) = default;
    Cliente &operator=(Cliente &&) = default;

    const QString &id() const { return m_f.id; }
    const QString &nif() const { return m_f.nif; }
    const QString &nome() const { return m_f.nome; }
    const QString &responsavel() const { return m_f.responsavel; }
    const QString &email() const { return m_f.email; }
    const QString &telemovel() const { return m_f.telemovel; }
    const QString &tipoCliente() const { return m_f.tipoCliente; }
    AppLang idiomaPreferido() const { return m_f.idiomaPreferido; }

    std::vector<int> &anos() { return m_f.anos; }
    const std::vector<int> &anos() const { return m_f.anos; }

    PessoalPorAno &pessoalPorAno() { return m_pessoalPorAno; }
    const PessoalPorAno &pessoalPorAno() const { return m_pessoalPorAno; }
    PressupostosPorAnoMes &pressupostosPorAnoMes() { return m_pressupostosPorAnoMes; }
    const PressupostosPorAnoMes &pressupostosPorAnoMes() const { return m_pressupostosPorAnoMes; }
    CarteiraPorAno &carteiraPorAno() { return m_carteiraPorAno; }
    const CarteiraPorAno &carteiraPorAno() const { return m_carteiraPorAno; }
    // Stored budget years whose items are not in memory, as their summary only (read at the start
    // for the cross-client figures); the year's entry leaves it once its items are read.
    PressupostosResumoPorAno &pressupostosResumoPorAno() { return m_pressupostosResumoPorAno; }
    const PressupostosResumoPorAno &pressupostosResumoPorAno() const { return m_pressupostosResumoPorAno; }

    // The row fields as given (e.g. to build an edited copy).
    const ClienteFields &fields() const { return m_f; }

    // The clientes row under `ownerId`: id, owner_id, nome, nif, responsavel, email, telemovel,
    // tipo_cliente, idioma_preferido, anos. Empty contact fields become null; nome never does.
    Json toDb(const QString &ownerId) const;

    // Never fails for an object: missing or odd values get their defaults, and a row without any
    // positive year gets the current local year. The per-year maps start empty.
    static std::shared_ptr<Cliente> fromDb(const Json &row);

private:
    ClienteFields m_f;
    PessoalPorAno m_pessoalPorAno;
    PressupostosPorAnoMes m_pressupostosPorAnoMes;
    CarteiraPorAno m_carteiraPorAno;
    PressupostosResumoPorAno m_pressupostosResumoPorAno;
};

using ClientePtr = std::shared_ptr<Cliente>;

} // namespace folvarin
