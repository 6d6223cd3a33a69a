#pragma once

#include "model/funcionario.h"

#include <vector>

namespace folvarin {

// A year's list as its costs count: `fn` gets each employee once by id (the first record wins), in
// list order. Nothing is allocated: lists are a handful of employees.
template<typename Fn>
void forEachCountedStaff(const std::vector<FuncionarioPtr> &list, Fn &&fn)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Funcionario *f = list[i].get();
        if (!f)
            continue;
        bool repeated = false;
        for (std::size_t j = 0; j < i && !repeated; ++j)
            repeated = list[j] && list[j]->id == f->id;
        if (!repeated)
            fn(*f);
    }
}

} // namespace folvarin
