#pragma once

#include <QString>

namespace folvarin {

// The legal documents the application carries as Markdown resources: the full Portuguese text
// and a short English summary of each.
class AccountLegalDocs
{
public:
    enum Doc { Privacy, Terms, Dpa };

    AccountLegalDocs() = delete;

    static QString title(Doc doc, bool isPt);
    static QString subtitle(Doc doc, bool isPt);
    // The resource path of a document in one language.
    static QString resourcePath(Doc doc, bool isPt);
    // The document's Markdown; empty when the resource is missing.
    static QString markdown(Doc doc, bool isPt);
};

} // namespace folvarin
