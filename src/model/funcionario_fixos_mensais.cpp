/*
 * Reads and writes one set of fixed values through the templates shared with Funcionario; input
 * that is no object has no members and gives the defaults.
 */
#include "model/funcionario_fixos_mensais.h"

#include "model/funcionario_reading.h"

namespace folvarin {

Json FuncionarioFixosMensais::toJson() const
{
    Json j = Json::object();
    detail::writeFixos(*this, j);
    return j;
}

std::optional<FuncionarioFixosMensais> FuncionarioFixosMensais::fromJson(const Json &map, QString *error)
{
    using namespace detail;
    FuncionarioFixosMensais f;
    const bool ok = readFixos(map, f, error);
    if (!ok)
        return std::nullopt;
    return f;
}

} // namespace folvarin
