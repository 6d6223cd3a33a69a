#pragma once

#include "model/funcionario.h"

#include <vector>

namespace folvarin {

// A year's list as its costs count: each employee once by id (the first record wins).
std::vector<const Funcionario *> countedStaff(const std::vector<FuncionarioPtr> &list);

} // namespace folvarin
