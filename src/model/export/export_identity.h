#pragma once

#include "model/export/user_file_context.h"

#include <QString>

namespace folvarin {

// Who produces an exported file or a report.
struct ExportIdentity {
    QString email{};               // trimmed, case kept; empty when nobody is signed in
    bool isMakerAccount = false; // reports of the maker's own account carry the product branding

    // The e-mail, or "(não autenticado)".
    QString author() const;
    // "Autor: " and the author.
    QString authorLine() const;
    // The e-mail as a file-name tag: joe_at_example_com; "autor_desconhecido" when empty.
    QString authorTag() const;
};

ExportIdentity _exportIdentity(const UserFileContext &ctx);

} // namespace folvarin
