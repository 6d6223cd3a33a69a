/*
 * Borrows plain pointers to the non-null employees in list order, skipping ids already taken, so
 * the result must not outlive those employees.
 */
#include "dashboard/counted_staff.h"

#include <algorithm>

namespace folvarin {

std::vector<const Funcionario *> countedStaff(const std::vector<FuncionarioPtr> &list)
{
    std::vector<const Funcionario *> out;
    out.reserve(list.size());
    for (const FuncionarioPtr &f : list) {
        if (f && std::none_of(out.begin(), out.end(), [&f](const Funcionario *o) { return o->id == f->id; }))
            out.push_back(f.get());
    }
    return out;
}

} // namespace folvarin
