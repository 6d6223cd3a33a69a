/*
 * Keeps the manual's state and tells listeners through one changed signal whenever it moves.
 * Chapters come from a bilingual table, their texts are read into a cache keyed by chapter id, and
 * the shown text is taken from that cache or read again when the entry is empty. Search works on
 * plain text derived from the same cache, so it finds only what was preloaded. Start-up must run
 * before bookmarks or the last chapter are written to the preferences, because it raises the flag
 * that allows those writes.
 */
#include "help/manual_book.h"

#include "platform/preferences.h"

#include <QFile>
#include <QSettings>
#include <QTextDocument>

#include <algorithm>

namespace folvarin {

// Both keys name values already stored in users' preferences; renaming one makes the stored value
// unreachable.
const char *ManualBookState::kBookmarksKey = "folvarin_manual_bookmarks";
const char *ManualBookState::kLastIdKey = "folvarin_manual_last_id";

std::vector<ManualNode> manualTreeFor(AppLang lang)
{
    struct Row {
        const char *id, *pt, *en, *ptFile, *enFile;
    };
    // The id is the same in both languages and is what bookmarks and the last chapter store, so
    // changing one orphans them. Row order drives next and previous, and breaks ties between
    // search hits.
    static const Row rows[] = {
        {"capa", "Capa", "Cover", "capa.md", "cover.md"},
        {"comecar_10_min", "Começar em 10 minutos", "Start in 10 minutes", "comecar_10_min.md", "start_10_min.md"},
        {"fecho_mensal", "Checklist de fecho mensal", "Month-end close checklist", "fecho_mensal.md", "month_end_close.md"},
        {"intro", "Introdução", "Introduction", "intro.md", "intro_en.md"},
        {"como_funciona", "Como o Folvarin funciona", "How Folvarin works", "como_funciona.md", "how_it_works.md"},
        {"clientes", "Clientes", "Clients", "clientes.md", "clients.md"},
        {"anos", "Anos (Exercícios)", "Years (Exercises)", "anos.md", "years.md"},
        {"carteira", "Carteira", "Portfolio", "carteira.md", "porfolio.md"},
        {"dashboard", "Dashboard", "Dashboard", "dashboard.md", "dashboard_en.md"},
        {"demonstracoes", "Demonstrações", "Demos", "demonstracoes.md", "demos.md"},
        {"diagnostico", "Diagnóstico", "Diagnostics", "diagnostico.md", "diagnostics.md"},
        {"exportacao", "Exportação", "Export", "exportacao.md", "export.md"},
        {"faq", "FAQ", "FAQ", "faq.md", "faq_en.md"},
        {"atalhos", "Atalhos", "Shortcuts", "atalhos.md", "shortcuts.md"},
        {"pressupostos", "Pressupostos", "Assumptions", "pressupostos.md", "assumptions.md"},
        {"pessoal", "Pessoal", "Staff", "pessoal.md", "personal.md"},
        {"projetar_futuro", "Projetar Futuro", "Future projection", "projetar_futuro.md", "future_projection.md"},
        {"relatorio", "Relatório", "Report", "relatorio.md", "report.md"},
        {"simuladores", "Simuladores", "Simulators", "simuladores.md", "simulators.md"},
    };
    const bool en = lang == AppLang::en;
    std::vector<ManualNode> out;
    for (const Row &r : rows) {
        // For the faq row in English this gives the title FAQ and the path
        // assets/manual_en/faq_en.md; in Portuguese the path is assets/manual/faq.md.
        out.push_back({QString::fromUtf8(r.id), QString::fromUtf8(en ? r.en : r.pt),
                       QStringLiteral("assets/") + (en ? QStringLiteral("manual_en/") : QStringLiteral("manual/"))
                           + QString::fromUtf8(en ? r.enFile : r.ptFile)});
    }
    return out;
}

ManualBookState::ManualBookState(AppLang lang, std::optional<QString> initialId, QObject *parent)
    : QObject(parent)
    , m_lang(lang)
    , m_initialId(std::move(initialId))
{
    flat = _flatten(manualTreeFor(lang));
    flat.erase(std::remove_if(flat.begin(), flat.end(), [](const ManualNode &n) { return n.assetPath.isEmpty(); }),
               flat.end());
}

// Hands the list back in its given order without visiting children; the table creates none.
std::vector<ManualNode> ManualBookState::_flatten(const std::vector<ManualNode> &nodes) { return nodes; }

// Builds Markdown, because the result is put in _content and shown in place of the chapter's text.
QString ManualBookState::failureText(const QString &assetPath, const QString &error)
{
    return QStringLiteral("# Capítulo indisponível\n\nNão foi possível carregar:\n\n**") + assetPath
           + QStringLiteral("**\n\n✅ Verifica:\n- se o ficheiro existe em `assets/manual/`\n"
                            "- se o `folvarin_help.qrc` inclui `assets/manual/`\n"
                            "- se os ficheiros não estão como `.md.txt`\n\n**Erro:** ")
           + error + QLatin1Char('\n');
}

std::optional<QString> ManualBookState::read(const QString &assetPath, QString *error) const
{
    // A reader that was set replaces the resources entirely; there is no fallback when it fails.
    if (m_reader)
        return m_reader(assetPath, error);
    QFile f(QStringLiteral(":/") + assetPath);
    if (!f.open(QIODevice::ReadOnly)) {
        // The preload passes null here because it has no use for the reason.
        if (error)
            *error = f.errorString();
        return std::nullopt;
    }
    return QString::fromUtf8(f.readAll());
}

void ManualBookState::_initManual()
{
    // From here on, selecting a chapter or toggling a bookmark is also saved. Before this, both
    // change only memory.
    _prefs = true;
    const std::unique_ptr<QSettings> settings = Preferences::open();
    const QStringList stored = settings->value(QString::fromLatin1(kBookmarksKey)).toStringList();
    _bookmarks = QSet<QString>(stored.begin(), stored.end());
    const QString last = settings->value(QString::fromLatin1(kLastIdKey)).toString();
    // The chapter asked for at construction wins, then the remembered one, then the first of the
    // list. An id the list does not know counts as none, so a stale stored id falls through to the
    // first chapter.
    _current = _findById(m_initialId);
    if (!_current)
        _current = _findById(last.isEmpty() ? std::nullopt : std::optional<QString>(last));
    if (!_current && !flat.empty())
        _current = flat.front();
    // Listeners can already show the bookmarks and current chapter here; its text follows with the
    // signal from _loadSelected.
    Q_EMIT changed();
    _preloadAllContents();
    _loadSelected();
}

void ManualBookState::_preloadAllContents()
{
    // Ids already cached are skipped, so a repeated call reads nothing twice, not even entries
    // left empty by a failed read.
    for (const ManualNode &n : flat) {
        if (_cache.contains(n.id))
            continue;
        // A failed read is stored as an empty text, which _loadSelected takes as a reason to try
        // again.
        _cache.insert(n.id, read(n.assetPath, nullptr).value_or(QString()));
    }
}

void ManualBookState::_loadSelected()
{
    if (!_current)
        return;
    QString text = _cache.value(_current->id);
    QString error;
    // Empty means either a failed preload or a chapter with no text. Reading again tells them
    // apart and obtains the error message the preload dropped; an empty chapter read without
    // failure is shown empty.
    if (text.isEmpty()) {
        const std::optional<QString> again = read(_current->assetPath, &error);
        if (!again) {
            // Not remembered as the last chapter: it was never shown.
            _content = failureText(_current->assetPath, error);
            Q_EMIT changed();
            return;
        }
        text = *again;
    }
    _content = text;
    Q_EMIT changed();
    // Reached only once a text is in place, so the stored id names a chapter that could be shown.
    if (_prefs)
        Preferences::open()->setValue(QString::fromLatin1(kLastIdKey), _current->id);
}

void ManualBookState::_select(const ManualNode &node)
{
    _current = node;
    // Dropping the old text before the signal keeps listeners from pairing the new chapter with
    // the previous one's text. A selection therefore signals twice: once without text, once with
    // text or the failure message.
    _content.reset();
    Q_EMIT changed();
    _loadSelected();
}

void ManualBookState::_next()
{
    if (!_current)
        return;
    for (size_t i = 0; i < flat.size(); ++i) {
        if (flat[i].id == _current->id) {
            if (i + 1 < flat.size())
                _select(flat[i + 1]);
            // The return is essential: _select has just moved _current to the following chapter,
            // so continuing the loop would match it too and run on to the last one. At the last
            // chapter nothing happens; there is no wrap-around.
            return;
        }
    }
}

void ManualBookState::_prev()
{
    if (!_current)
        return;
    // At index 0 the match is found but nothing is selected, so the first chapter stays.
    for (size_t i = 0; i < flat.size(); ++i) {
        if (flat[i].id == _current->id) {
            if (i > 0)
                _select(flat[i - 1]);
            return;
        }
    }
}

bool ManualBookState::_isBookmarked() const { return _current && _bookmarks.contains(_current->id); }

void ManualBookState::_toggleBookmark()
{
    if (!_current)
        return;
    if (_bookmarks.contains(_current->id))
        _bookmarks.remove(_current->id);
    else
        _bookmarks.insert(_current->id);
    Q_EMIT changed();
    if (_prefs) {
        QStringList ids(_bookmarks.begin(), _bookmarks.end());
        // QSet has no dependable order; sorting makes the same bookmarks always store as the same
        // list.
        std::sort(ids.begin(), ids.end());
        Preferences::open()->setValue(QString::fromLatin1(kBookmarksKey), ids);
    }
}

// Returns a copy, so the result stays valid when setLang replaces the list. No id gives no
// chapter.
std::optional<ManualNode> ManualBookState::_findById(const std::optional<QString> &id) const
{
    if (!id)
        return std::nullopt;
    for (const ManualNode &n : flat) {
        if (n.id == *id)
            return n;
    }
    return std::nullopt;
}

bool ManualBookState::matchesTitle(const ManualNode &node) const
{
    // A blank filter lets the whole index through.
    if (_query.trimmed().isEmpty())
        return true;
    return node.title.toLower().contains(_query.toLower());
}

QString ManualBookState::plainText(const QString &markdown)
{
    QTextDocument doc;
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    QString text = doc.toPlainText();
    // A typed query holds ordinary spaces, so the searched text must hold them too.
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    return text;
}

// Marks are escaped wherever they stand, while heading and list openers matter only at the start.
// Only the start of the whole text is checked, not later lines, which is why the search turns an
// excerpt's newlines into spaces first.
QString ManualBookState::escapeMarkdown(const QString &text)
{
    // The marks that change how the text around them reads.
    static const QString marks = QStringLiteral("\\`*_[]<>~|");
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar ch : text) {
        if (marks.contains(ch))
            out += QLatin1Char('\\');
        out += ch;
    }
    // A line that opens like a heading or a list item would read as one.
    qsizetype k = 0;
    while (k < out.size() && out.at(k).isSpace())
        ++k;
    if (k < out.size() && QStringLiteral("#+=-").contains(out.at(k))) {
        out.insert(k, QLatin1Char('\\'));
    } else {
        // Digits followed by a dot or bracket open a numbered list. For "12. Total", k is 0 and d
        // stops at 2, giving "12\. Total"; "12 Total" is left alone.
        qsizetype d = k;
        while (d < out.size() && out.at(d).isDigit())
            ++d;
        if (d > k && d < out.size() && (out.at(d) == QLatin1Char('.') || out.at(d) == QLatin1Char(')')))
            out.insert(d, QLatin1Char('\\'));
    }
    return out;
}

// The reference points into m_plain and may dangle after a later call inserts another chapter, so
// use it before asking for the next.
const QString &ManualBookState::plainOf(const QString &id) const
{
    const QString raw = _cache.value(id);
    auto it = m_plain.find(id);
    // Comparing the source text catches a chapter whose cached text changed under the same id, as
    // after a language switch, and spares the Markdown parsing otherwise.
    if (it == m_plain.end() || it->first != raw)
        it = m_plain.insert(id, {raw, plainText(raw)});
    return it->second;
}

std::vector<ManualSearchResult> ManualBookState::_computeSearchResults(const QString &query) const
{
    std::vector<ManualSearchResult> out;
    const QString q = query.trimmed().toLower();
    // Besides returning nothing for a blank query, this guarantees the bolding loop below moves
    // forward, since it advances by the query's length.
    if (q.isEmpty())
        return out;
    for (const ManualNode &n : flat) {
        const bool titleHit = n.title.toLower().contains(q);
        // Searched as read, so a hit never sits inside a mark and the excerpt shows no marks.
        const QString &text = plainOf(n.id);
        const QString lower = text.toLower();
        const bool contentHit = lower.contains(q);
        if (!titleHit && !contentHit)
            continue;
        QString snippet;
        if (contentHit) {
            const qsizetype len = text.size();
            const qsizetype i = lower.indexOf(q);
            // The window runs from 60 characters before the first hit to 120 after its start, cut
            // to the text. A hit at 100 in 1000 characters gives 40 to 220 with an ellipsis at
            // both ends; a hit at 30 gives 0 to 150 with only the trailing one.
            const qsizetype start = std::clamp<qsizetype>(i - 60, 0, len);
            const qsizetype end = std::clamp<qsizetype>(i + 120, 0, len);
            QString excerpt = text.mid(start, end - start);
            excerpt.replace(QLatin1Char('\n'), QLatin1Char(' '));
            excerpt.replace(QLatin1Char('\t'), QLatin1Char(' '));
            QString bolded;
            qsizetype from = 0;
            for (;;) {
                const qsizetype at = excerpt.indexOf(query, from, Qt::CaseInsensitive);
                if (at < 0)
                    break;
                // Text between hits and the hit itself are escaped separately, so the only live
                // marks are the added asterisks. The hit is written as the query was typed,
                // whatever its case in the chapter.
                bolded += escapeMarkdown(excerpt.mid(from, at - from)) + QStringLiteral("**")
                          + escapeMarkdown(query) + QStringLiteral("**");
                from = at + query.size();
            }
            bolded += escapeMarkdown(excerpt.mid(from));
            snippet = (start > 0 ? QStringLiteral("…") : QString()) + bolded
                      + (end < len ? QStringLiteral("…") : QString());
        } else {
            snippet = m_lang == AppLang::pt ? QStringLiteral("Correspondência no título.")
                                            : QStringLiteral("Match in title.");
        }
        // A hit in both title and text scores 70, title alone 50, text alone 20.
        out.push_back({n, snippet, (titleHit ? 50 : 0) + (contentHit ? 20 : 0)});
    }
    // Stability keeps chapters with equal scores in manual order.
    std::stable_sort(out.begin(), out.end(),
                     [](const ManualSearchResult &a, const ManualSearchResult &b) { return a.score > b.score; });
    if (out.size() > 40)
        out.resize(40);
    return out;
}

void ManualBookState::setLang(AppLang lang)
{
    if (lang == m_lang)
        return;
    m_lang = lang;
    const std::optional<QString> oldId = _current ? std::optional<QString>(_current->id) : std::nullopt;
    flat = _flatten(manualTreeFor(lang));
    // Ids do not change with the language, so without this the preload would find every chapter
    // cached and keep the old language's texts.
    _cache.clear();
    // Keeps the reader on the same chapter, now with the new title and path. With no chapter
    // current, as before start-up, none is chosen and _loadSelected returns at once.
    if (oldId) {
        _current = _findById(oldId);
        if (!_current && !flat.empty())
            _current = flat.front();
    }
    Q_EMIT changed();
    _preloadAllContents();
    _loadSelected();
}

} // namespace folvarin
