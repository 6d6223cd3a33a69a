#pragma once

#include "model/app_lang.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace folvarin {

struct ManualNode {
    QString id;
    QString title;
    QString assetPath;
    std::vector<ManualNode> children{};
};

struct ManualSearchResult {
    ManualNode node;
    QString snippet;
    int score = 0;
};

enum class ManualSearchMode { titles, fulltext };

// The 19 chapters in the language's titles and files, in table order.
std::vector<ManualNode> manualTreeFor(AppLang lang);

// What the manual screen holds and does apart from drawing: chapters, texts, search, bookmarks and
// the remembered last chapter. Chapter texts come from the application's resources (":/" + path);
// a test may hand another reader.
class ManualBookState : public QObject
{
    Q_OBJECT
public:
    using Reader = std::function<std::optional<QString>(const QString &assetPath, QString *error)>;

    explicit ManualBookState(AppLang lang, std::optional<QString> initialId = std::nullopt,
                             QObject *parent = nullptr);

    static std::vector<ManualNode> _flatten(const std::vector<ManualNode> &nodes);
    static QString failureText(const QString &assetPath, const QString &error);
    static const char *kBookmarksKey;
    static const char *kLastIdKey;

    void setReader(Reader reader) { m_reader = std::move(reader); }

    // Start-up: bookmarks and last chapter from the preferences, every text read, the current one shown.
    void _initManual();
    void _preloadAllContents();
    void _loadSelected();
    void _select(const ManualNode &node);
    void _next();
    void _prev();
    void _toggleBookmark();
    bool _isBookmarked() const;
    std::optional<ManualNode> _findById(const std::optional<QString> &id) const;
    // Found in the chapters' plain text; each excerpt is Markdown with only the hits in bold.
    std::vector<ManualSearchResult> _computeSearchResults(const QString &query) const;
    // A chapter's text as a reader sees it, its Markdown marks gone.
    static QString plainText(const QString &markdown);
    // Plain text written as Markdown that shows exactly that text.
    static QString escapeMarkdown(const QString &text);
    // The index's title filter.
    bool matchesTitle(const ManualNode &node) const;
    void setLang(AppLang lang);

    AppLang lang() const { return m_lang; }
    QString _query;
    ManualSearchMode _mode = ManualSearchMode::fulltext;
    std::vector<ManualNode> flat;
    std::optional<ManualNode> _current;
    std::optional<QString> _content;
    QMap<QString, QString> _cache;
    QSet<QString> _bookmarks;
    bool _prefs = false;

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> read(const QString &assetPath, QString *error) const;
    const QString &plainOf(const QString &id) const;

    AppLang m_lang;
    std::optional<QString> m_initialId;
    Reader m_reader;
    // The plain text of each cached chapter, with the text it was made from.
    mutable QHash<QString, std::pair<QString, QString>> m_plain;
};

} // namespace folvarin
