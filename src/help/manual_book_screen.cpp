/*
 * Builds the help page, whose cards open a book-like reader for the manual, and the reader itself.
 * The reader keeps its query, search mode, bookmarks and current chapter in one ManualBookState;
 * typing and clicks change that state, and redraw then refills the widgets from it. Chapter
 * Markdown goes through prepareMarkdown before the chapter browser lays it out, and the images
 * left in it come back through chapterImage. The help page holds no manual state: it rebuilds its
 * cards on a language or theme change and pushes a new reader on the page stack for a click.
 */
#include "help/manual_book_screen.h"

#include "help/help_icons.h"
#include "platform/ui/app_bar.h"
#include "platform/ui/app_logo.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/shell_icons.h"
#include "platform/ui/tinted_card.h"
#include "platform/ui/ui_state.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace folvarin {

namespace {

// An unset property reads as 0, so a plain paragraph gives 0 and a quote inside a quote gives 2.
// The callers test for more than 0 and so treat nested quotes as one run.
int quoteLevel(const QTextBlock &block)
{
    return block.blockFormat().intProperty(QTextFormat::BlockQuoteLevel);
}

// The chapter text: block quotes drawn under the text as call-out boxes (a tint of the theme's
// primary colour, a thick bar of it on the left, rounded corners), images from the application's
// own assets only.
class ChapterBrowser : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;

protected:
    // The document asks here for each picture it lays out. The limit is the viewport's width less
    // 40, but at least 120: a viewport 600 wide allows 560, one 100 wide still allows 120.
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (type != QTextDocument::ImageResource)
            return QTextBrowser::loadResource(type, name);
        return ManualBookScreen::chapterImage(name.toString(), qMax(120, viewport()->width() - 40));
    }

public:
    // The chapter's Markdown shown, its call-outs set apart from the text around them.
    void showChapter(const QString &markdown)
    {
        // This replaces the whole document, so the margins added below start from the importer's
        // own values and do not pile up from one chapter to the next.
        setMarkdown(markdown);
        QTextCursor cursor(document());
        for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
            // A run of quoted blocks is one call-out: a block opens it when the block before is
            // missing or unquoted, and closes it when the same holds after. A step from level 1 to
            // level 2 does neither, and a quote of a single block does both.
            const bool quoted = quoteLevel(b) > 0;
            const bool opens = quoted && (!b.previous().isValid() || quoteLevel(b.previous()) <= 0);
            const bool closes = quoted && (!b.next().isValid() || quoteLevel(b.next()) <= 0);
            if (!opens && !closes)
                continue;
            // The block's own format is copied and changed, because setBlockFormat replaces the
            // format whole: a fresh one would lose the quote level that paintCallouts looks for.
            // The added space keeps neighbouring text off the box, which is drawn larger than its
            // blocks.
            QTextBlockFormat f = b.blockFormat();
            if (opens)
                f.setTopMargin(f.topMargin() + kCalloutPadding);
            if (closes)
                f.setBottomMargin(f.bottomMargin() + kCalloutPadding);
            cursor.setPosition(b.position());
            cursor.setBlockFormat(f);
        }
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The boxes go first so that the text lands on top of them. paintCallouts has its own
        // painter on the viewport, which must be finished when it returns, since the base class
        // opens another on the same widget.
        paintCallouts(event->rect());
        QTextBrowser::paintEvent(event);
    }

private:
    // Only the call-outs in the part a paint exposes (viewport coordinates): a caret's blink or a
    // scroll step repaints a strip, and walks the few blocks in it rather than the whole chapter.
    void paintCallouts(const QRect &exposed)
    {
        // Colours are read from the palette at paint time, so a theme change needs a repaint but
        // no new layout of the chapter.
        QTextDocument *doc = document();
        QAbstractTextDocumentLayout *layout = doc->documentLayout();
        const QColor primary = palette().color(QPalette::Highlight);
        QColor tint = primary;
        tint.setAlphaF(0.12);
        // Where a block's lines stand (its bounding rectangle starts left of its margin).
        auto linesRect = [layout](const QTextBlock &block) {
            // Left and width come from the laid-out lines, moved to the block's place in the
            // document; top and height come from the block's rectangle.
            const QRectF r = layout->blockBoundingRect(block);
            const QRectF lines = block.layout()->boundingRect();
            return QRectF(r.left() + lines.left(), r.top(), lines.width(), r.height());
        };
        // The layout works in document coordinates and the paint event in viewport ones. The
        // scroll offset is added to the exposed area here and taken off again by the painter's
        // translation, so the boxes are computed in document coordinates throughout.
        const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
        // A box stands out of its blocks by its padding: blocks that near the area count too.
        const QRectF area = QRectF(exposed).translated(scroll).adjusted(0, -2 * kCalloutPadding, 0, 2 * kCalloutPadding);
        // A fuzzy hit gives the nearest text position even where the point is in a margin. With no
        // position at all the walk starts at the first block, which costs time but misses nothing.
        const int top = layout->hitTest(QPointF(0, area.top()), Qt::FuzzyHit);
        QTextBlock from = top < 0 ? doc->begin() : doc->findBlock(top);
        // A call-out that begins above the area is drawn from its first block.
        while (quoteLevel(from) > 0 && from.previous().isValid() && quoteLevel(from.previous()) > 0)
            from = from.previous();
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-scroll);
        // The walk ends at the first block that starts below the area. The inner loop moves b on
        // to the last block of a run, so the step here goes on after the box just drawn.
        for (QTextBlock b = from; b.isValid() && layout->blockBoundingRect(b).top() <= area.bottom(); b = b.next()) {
            if (quoteLevel(b) <= 0)
                continue;
            // One box for a run of quoted blocks, its bar where the outermost quote's indent starts.
            const qreal outerIndent = b.blockFormat().leftMargin() * (quoteLevel(b) - 1) / quoteLevel(b);
            // b is still the run's first block here, and outerIndent was taken from it. It is the
            // part of the left margin owed to the inner levels: at level 2 with a margin of 80 it
            // is 80 * 1 / 2 = 40, at level 1 it is 0. Taking it off puts the bar at the outermost
            // quote even when the run opens with a nested one.
            QRectF box = linesRect(b);
            while (b.next().isValid() && quoteLevel(b.next()) > 0) {
                b = b.next();
                box = box.united(linesRect(b));
            }
            // For a level 1 quote the box starts 12 + 4 = 16 left of the text, leaving the padding
            // between bar and words. Above and below it grows by half the padding, 6, which is
            // inside the 24 by which the area was widened. Edges are rounded to whole pixels so
            // that they stay sharp.
            const QRectF rect(QPointF(qRound(box.left() - outerIndent - kCalloutPadding - kCalloutBar),
                                      qRound(box.top() - kCalloutPadding / 2)),
                              QPointF(qRound(box.right() + kCalloutPadding), qRound(box.bottom() + kCalloutPadding / 2)));
            QPainterPath path;
            path.addRoundedRect(rect, kCalloutRadius, kCalloutRadius);
            p.fillPath(path, tint);
            // Clipping to the rounded path cuts the bar's left corners to the same curve as the
            // box. The clip has to be undone before the next box, which lies outside it.
            p.save();
            p.setClipPath(path);
            p.fillRect(QRectF(rect.left(), rect.top(), kCalloutBar, rect.height()), primary);
            p.restore();
        }
    }

    // These are in document units. The padding is used twice: showChapter adds it to the margins
    // at both ends of a call-out, and paintCallouts grows the box by it sideways and by half of it
    // up and down.
    static constexpr qreal kCalloutBar = 4;
    static constexpr qreal kCalloutPadding = 12;
    static constexpr qreal kCalloutRadius = 8;
};

// A search result: the chapter's title over its excerpt, the hits in bold. The item's own text is
// the same without marks, for whoever reads the list as text.
class ResultDelegate : public QStyledItemDelegate
{
public:
    // The list's entries already use UserRole for the chapter's id and UserRole + 1 for the kind
    // of entry, so the Markdown takes the next one.
    static constexpr int kMarkdownRole = Qt::UserRole + 2;
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString markdown = index.data(kMarkdownRole).toString();
        // Chapters, bookmarks and labels carry no Markdown and keep the standard drawing; sizeHint
        // makes the same choice, so a row is measured the way it is drawn.
        if (markdown.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // With the text removed the style draws just the row's background and selection. If it
        // stayed, the plain text would show through under the formatted one.
        opt.text.clear();
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
        QTextDocument doc;
        fill(doc, opt, markdown, area.width());
        QAbstractTextDocumentLayout::PaintContext context;
        const bool selected = opt.state & QStyle::State_Selected;
        // A document draws with the palette of its paint context, not the item's. The selection's
        // colour wins; otherwise the item's own foreground, set for the current chapter, replaces
        // the normal text colour.
        context.palette.setColor(QPalette::Text, selected ? opt.palette.color(QPalette::HighlightedText)
                                                          : opt.palette.color(QPalette::Text));
        if (const QVariant fg = index.data(Qt::ForegroundRole); fg.canConvert<QBrush>() && !selected)
            context.palette.setColor(QPalette::Text, fg.value<QBrush>().color());
        painter->save();
        // The document draws from its own origin, so the painter is moved to the text area first
        // and the clip is given in the moved coordinates. Text that is longer than the row is cut
        // there instead of running into the next one.
        painter->translate(area.topLeft());
        painter->setClipRect(QRect(QPoint(0, 0), area.size()));
        doc.documentLayout()->draw(painter, context);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString markdown = index.data(kMarkdownRole).toString();
        if (markdown.isEmpty())
            return QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const auto *view = qobject_cast<const QAbstractItemView *>(opt.widget);
        // The height depends on where the lines wrap, so a width has to be fixed first: the list's
        // viewport less 12, never under 80. A viewport of 300 gives 288.
        const int width = qMax(80, (view ? view->viewport()->width() : opt.rect.width()) - 12);
        QTextDocument doc;
        fill(doc, opt, markdown, width);
        // The height is rounded up so that the last line is not cut, then given 4 more: a document
        // 37.2 high makes a row of 38 + 4 = 42.
        return QSize(width, int(std::ceil(doc.size().height())) + 4);
    }

private:
    // Used for both measuring and painting: font, margin or dialect set in one place alone would
    // wrap the text differently and make the row's height wrong. The width is set last, on the
    // finished content.
    static void fill(QTextDocument &doc, const QStyleOptionViewItem &opt, const QString &markdown, int width)
    {
        doc.setDefaultFont(opt.font);
        doc.setDocumentMargin(2);
        doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
        doc.setTextWidth(width);
    }
};

} // namespace

// Copies the text over in pieces: what lies between two images unchanged, and for each image
// whatever its address allows. The result is what the browser is given, so an image dropped here
// is never asked for in loadResource.
QString ManualBookScreen::prepareMarkdown(const QString &markdown)
{
    // Group 1 is the alternative text, group 2 the address up to a blank or the closing bracket; a
    // title after the address is matched but not captured. In ![Map](assets/map.png "Plan") they
    // are Map and assets/map.png. The expression is static, so it is compiled once.
    static const QRegularExpression image(QStringLiteral(R"(!\[([^\]]*)\]\(([^)\s]*)[^)]*\))"));
    QString out;
    qsizetype from = 0;
    for (auto it = image.globalMatch(markdown); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += markdown.mid(from, m.capturedStart() - from);
        const QString address = m.captured(2);
        // An image under assets/ stays as written, title included. One with a full web address
        // leaves its alternative text in italics, so "Map" becomes *Map*. With no such text, or
        // with another relative address, nothing is put in its place.
        if (address.startsWith(QLatin1String("assets/")))
            out += m.captured(0);
        else if (address.contains(QLatin1String("://")) && !m.captured(1).isEmpty())
            out += QStringLiteral("*") + m.captured(1) + QStringLiteral("*"); // no request: the alternative text
        from = m.capturedEnd();
    }
    // The text after the last image, or the whole text when there was none.
    out += markdown.mid(from);
    return out;
}

QImage ManualBookScreen::chapterImage(const QString &address, int maxWidth)
{
    // An image for every address: a missing or refused one is one transparent pixel, because the
    // text document reads the address from the current folder when it gets none.
    QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    // The logo is known by the end of its address and comes from appLogo(), so it needs no
    // resource file of that name under assets/.
    const bool logo = address.endsWith(QLatin1String("assets/logo.png"));
    const QString clean = logo ? QStringLiteral("assets/logo.png") : QDir::cleanPath(address);
    // Both forms must start with assets/. The address alone is not enough, since assets/../map.png
    // cleans to map.png and is refused, while assets/a/../map.png cleans to assets/map.png and
    // passes. The ":/" put in front further down makes it a Qt resource path, not one on the disk.
    if (!address.startsWith(QLatin1String("assets/")) || !clean.startsWith(QLatin1String("assets/")))
        return blank;
    QImage image = logo ? appLogo() : QImage(QStringLiteral(":/") + clean);
    if (image.isNull())
        return blank;
    // The logo is brought to a fixed height, enlarged if need be: 288 with a limit of 560, but 120
    // with a limit of 120. Other images are only ever shrunk: with a limit of 560 a width of 800
    // becomes 560 and a width of 300 stays.
    if (logo)
        image = image.scaledToHeight(qMin(288, maxWidth), Qt::SmoothTransformation);
    else if (image.width() > maxWidth)
        image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
    return image;
}

// Builds the widgets without texts or icons, which redraw and paintIcons put in. The state is
// connected to redraw once the widgets exist, because redraw uses them without checking for null.
ManualBookScreen::ManualBookScreen(const Services &services, AppLang lang, std::optional<QString> initialId,
                                   QWidget *parent)
    : QWidget(parent)
    , m_state(lang, std::move(initialId))
{
    setObjectName(QStringLiteral("manualBookScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_bar = new AppBar(QString(), true, this);
    m_star = new QToolButton;
    m_star->setObjectName(QStringLiteral("manualBookmark"));
    m_star->setAutoRaise(true);
    connect(m_star, &QToolButton::clicked, this, [this] { m_state._toggleBookmark(); });
    m_bar->addTrailing(m_star);
    auto *list = new QToolButton;
    // redraw finds this button again by its object name and uses the result unchecked, so the two
    // names have to change together.
    list->setObjectName(QStringLiteral("manualBookmarks"));
    list->setAutoRaise(true);
    list->setText(QStringLiteral("☰"));
    connect(list, &QToolButton::clicked, this, [this] { openBookmarksDialog(); });
    m_bar->addTrailing(list);
    outer->addWidget(m_bar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 12);
    body->setSpacing(10);
    outer->addLayout(body, 1);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("manualSearch"));
    m_searchIcon = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_searchIcon->setObjectName(QStringLiteral("manualSearchIcon"));
    // Not the field's own clear button, which a query of blanks would show too.
    m_clearSearch = m_search->addAction(QIcon(), QLineEdit::TrailingPosition);
    // Triggering it clears the field, which emits textChanged, so the query and the list follow by
    // the same path as typing.
    m_clearSearch->setObjectName(QStringLiteral("manualSearchClear"));
    connect(m_clearSearch, &QAction::triggered, m_search, &QLineEdit::clear);
    // The query is stored straight into the state, so the redraw is asked for here; the chips
    // below do the same with the mode.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_state._query = text;
        redraw();
    });
    body->addWidget(m_search);
    auto *chips = new QHBoxLayout;
    m_titlesChip = new QPushButton(this);
    m_titlesChip->setObjectName(QStringLiteral("manualChipTitles"));
    m_contentChip = new QPushButton(this);
    m_contentChip->setObjectName(QStringLiteral("manualChipContent"));
    for (QPushButton *b : {m_titlesChip, m_contentChip}) {
        // A click toggles a checkable button by itself. redraw then sets both chips from the mode,
        // so clicking the active one leaves it checked and exactly one is on.
        b->setCheckable(true);
        b->setAutoExclusive(false);
        chips->addWidget(b);
    }
    chips->addStretch(1);
    connect(m_titlesChip, &QPushButton::clicked, this, [this] {
        m_state._mode = ManualSearchMode::titles;
        redraw();
    });
    connect(m_contentChip, &QPushButton::clicked, this, [this] {
        m_state._mode = ManualSearchMode::fulltext;
        redraw();
    });
    body->addLayout(chips);

    auto *book = new TintedCard(this);
    book->setObjectName(QStringLiteral("manualBook"));
    auto *bookLayout = new QVBoxLayout(book);
    bookLayout->setContentsMargins(12, 12, 12, 8);
    m_panes = new QBoxLayout(QBoxLayout::LeftToRight);
    m_left = new QWidget(book);
    auto *leftLayout = new QVBoxLayout(m_left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_indexHeading = new QLabel(m_left);
    QFont hf = m_indexHeading->font();
    hf.setBold(true);
    m_indexHeading->setFont(hf);
    leftLayout->addWidget(m_indexHeading);
    m_index = new QListWidget(m_left);
    m_index->setObjectName(QStringLiteral("manualIndex"));
    m_index->setWordWrap(true);
    m_index->setTextElideMode(Qt::ElideRight);
    m_index->setItemDelegate(new ResultDelegate(m_index));
    // The id is copied out before the chapter is selected, because a redraw clears the list and
    // deletes the clicked item. Labels carry an empty id, which is looked up as "no id" rather
    // than as an empty one.
    connect(m_index, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const QString id = item->data(Qt::UserRole).toString();
        if (const std::optional<ManualNode> n = m_state._findById(id.isEmpty() ? std::nullopt : std::optional(id)))
            m_state._select(*n);
    });
    leftLayout->addWidget(m_index, 1);

    m_right = new QWidget(book);
    auto *rightLayout = new QVBoxLayout(m_right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_chapterTitle = new QLabel(m_right);
    m_chapterTitle->setObjectName(QStringLiteral("manualChapterTitle"));
    QFont tf = m_chapterTitle->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.4);
    tf.setBold(true);
    m_chapterTitle->setFont(tf);
    rightLayout->addWidget(m_chapterTitle);
    m_chapterStack = new QStackedWidget(m_right);
    auto *busy = new QProgressBar(m_chapterStack);
    // An equal minimum and maximum make the bar a busy indicator with no percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setObjectName(QStringLiteral("manualLoading"));
    auto *busyHolder = new QWidget(m_chapterStack);
    auto *bh = new QVBoxLayout(busyHolder);
    bh->addStretch(1);
    bh->addWidget(busy, 0, Qt::AlignCenter);
    bh->addStretch(1);
    // The order of the two addWidget calls matters: redraw picks the pages by number, 0 for the
    // progress and 1 for the text.
    m_chapterStack->addWidget(busyHolder);
    m_text = new ChapterBrowser(m_chapterStack);
    m_text->setObjectName(QStringLiteral("manualChapterText"));
    // Text can be selected and copied, but links are not followed: the browser would otherwise
    // load the target in place of the chapter, behind the state's back.
    m_text->setOpenLinks(false);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_chapterStack->addWidget(m_text);
    rightLayout->addWidget(m_chapterStack, 1);
    // The index goes in first and the chapter second; layoutPanes sets the stretch by these
    // positions.
    m_panes->addWidget(m_left, 5);
    m_panes->addWidget(m_right, 7);
    bookLayout->addLayout(m_panes, 1);

    auto *footer = new QHBoxLayout;
    m_prevButton = new QPushButton(this);
    m_prevButton->setObjectName(QStringLiteral("manualPrev"));
    connect(m_prevButton, &QPushButton::clicked, this, [this] { m_state._prev(); });
    m_position = new QLabel(this);
    m_position->setObjectName(QStringLiteral("manualPosition"));
    m_position->setAlignment(Qt::AlignCenter);
    m_nextButton = new QPushButton(this);
    m_nextButton->setObjectName(QStringLiteral("manualNext"));
    connect(m_nextButton, &QPushButton::clicked, this, [this] { m_state._next(); });
    footer->addWidget(m_prevButton);
    footer->addWidget(m_position, 1);
    footer->addWidget(m_nextButton);
    bookLayout->addLayout(footer);
    body->addWidget(book, 1);

    connect(&m_state, &ManualBookState::changed, this, &ManualBookScreen::redraw);
    // Without a UiState the screen still works, but keeps the language it was given and its first
    // icons. On a theme change the list is refilled too, since the current entry's colours are
    // stored in its item.
    if (services.ui) {
        connect(services.ui, &UiState::langChanged, this, &ManualBookScreen::setLang);
        connect(services.ui, &UiState::themeChanged, this, [this] {
            paintIcons();
            redraw();
        });
    }
    paintIcons();
    // First fill, so that the screen has its texts and layout before the queued start-up touches
    // the state.
    redraw();
    // Start-up runs on a later turn, so the progress shows first.
    QMetaObject::invokeMethod(this, [this] { m_state._initManual(); }, Qt::QueuedConnection);
}

// Languages other than Portuguese get the English text. The literals are read as UTF-8, which the
// accents depend on.
QString ManualBookScreen::t(const char *pt, const char *en) const
{
    return QString::fromUtf8(m_state.lang() == AppLang::pt ? pt : en);
}

// The screen keeps no language of its own; t() and redraw ask the state for it. Widgets are not
// touched here but in redraw, which runs on the state's changed signal.
void ManualBookScreen::setLang(AppLang lang) { m_state.setLang(lang); }

void ManualBookScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPanes();
}

// From 980 wide the index and the chapter stand side by side, sharing the width 5 to 7; at 979
// they are stacked with equal shares. Changing the direction keeps the positions, so 0 is the
// index both ways.
void ManualBookScreen::layoutPanes()
{
    const bool wide = width() >= 980;
    m_panes->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_panes->setStretch(0, wide ? 5 : 1);
    m_panes->setStretch(1, wide ? 7 : 1);
}

void ManualBookScreen::paintIcons()
{
    // Drawn in the theme's colours, so again only when the theme changes, not on every keystroke.
    m_searchIcon->setIcon(HelpIcons::icon(HelpIcons::Search, palette().color(QPalette::PlaceholderText), 18));
    m_clearSearch->setIcon(HelpIcons::icon(HelpIcons::Clear, palette().color(QPalette::PlaceholderText), 18));
}

// Sets everything that depends on the state or the language, so it may be called after any change
// and as often as needed. It runs on each keystroke: the list is rebuilt each time, but the
// chapter is laid out again only when its text differs.
void ManualBookScreen::redraw()
{
    const ManualBookState &s = m_state;
    m_bar->setTitle(t("Manual de Instruções", "User Manual"));
    m_star->setText(s._isBookmarked() ? QStringLiteral("★") : QStringLiteral("☆"));
    m_star->setToolTip(t("Guardar nos favoritos", "Bookmark"));
    findChild<QToolButton *>(QStringLiteral("manualBookmarks"))->setToolTip(t("Ver favoritos", "View bookmarks"));
    m_search->setPlaceholderText(t("Pesquisar…", "Search…"));
    m_clearSearch->setText(t("Limpar", "Clear"));
    m_clearSearch->setToolTip(t("Limpar", "Clear"));
    // A query of blanks counts as empty here, as it does for the choice of list below.
    m_clearSearch->setVisible(!s._query.trimmed().isEmpty());
    m_titlesChip->setText(t("Títulos", "Titles"));
    m_contentChip->setText(t("Conteúdo", "Content"));
    m_titlesChip->setChecked(s._mode == ManualSearchMode::titles);
    m_contentChip->setChecked(s._mode == ManualSearchMode::fulltext);
    m_prevButton->setText(QStringLiteral("‹ ") + t("Anterior", "Previous"));
    m_nextButton->setText(t("Próximo", "Next") + QStringLiteral(" ›"));

    const bool pt = s.lang() == AppLang::pt;
    m_indexHeading->setText(pt ? QStringLiteral("Índice") : QStringLiteral("Index"));
    m_index->clear();
    // Search results need both the full-text mode and a query that is not blank. Otherwise the
    // chapters are listed, filtered by title.
    const bool searching = !s._query.trimmed().isEmpty() && s._mode == ManualSearchMode::fulltext;
    const QString currentId = s._current ? s._current->id : QString();
    auto addEntry = [this, &currentId](const QString &text, const QString &id, const QString &name) {
        // Giving the list as parent appends the item at once, so the order of the calls is the
        // order of the rows.
        auto *item = new QListWidgetItem(text, m_index);
        item->setData(Qt::UserRole, id);
        item->setData(Qt::UserRole + 1, name);
        // The check for an empty id keeps labels and the divider from being marked as current
        // while no chapter is selected, when currentId is empty too.
        if (!id.isEmpty() && id == currentId) {
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
            // A lighter highlight with darkened text keeps the current chapter distinct from the
            // list's own selection. darker(300) divides the brightness by three, so white at 255
            // becomes 85.
            item->setBackground(palette().color(QPalette::Highlight).lighter(160));
            item->setForeground(palette().color(QPalette::HighlightedText).darker(300));
        }
        return item;
    };
    if (searching) {
        const std::vector<ManualSearchResult> results = s._computeSearchResults(s._query);
        if (results.empty()) {
            QListWidgetItem *none = addEntry(pt ? QStringLiteral("Sem resultados. Tenta outra palavra.")
                                                : QStringLiteral("No results. Try another term."),
                                             QString(), QStringLiteral("noResults"));
            none->setTextAlignment(Qt::AlignCenter);
            // No flags means that the line can be neither selected nor activated.
            none->setFlags(Qt::NoItemFlags);
        }
        for (const ManualSearchResult &r : results) {
            // The item's own text has the marks removed, while the role set next keeps them for
            // ResultDelegate.
            QListWidgetItem *item = addEntry(r.node.title + QStringLiteral("  ›\n")
                                                 + ManualBookState::plainText(r.snippet).trimmed(),
                                             r.node.id, QStringLiteral("result"));
            // The title is escaped so that its characters are not read as marks; the snippet goes
            // in as it is, because its marks make the hits bold. Two blanks before the line break
            // are Markdown for a forced break, without which title and excerpt would run together.
            item->setData(ResultDelegate::kMarkdownRole, ManualBookState::escapeMarkdown(r.node.title)
                                                             + QStringLiteral("  ›  \n") + r.snippet);
        }
    } else {
        const std::vector<ManualNode> table = manualTreeFor(s.lang());
        // Bookmarks head the list only while there is no query. A bookmarked chapter is shown
        // again at its own place below, and both rows are marked if it is the current one.
        if (!s._bookmarks.isEmpty() && s._query.trimmed().isEmpty()) {
            QListWidgetItem *label = addEntry(pt ? QStringLiteral("Favoritos") : QStringLiteral("Bookmarks"), QString(),
                                              QStringLiteral("bookmarksLabel"));
            QFont f = label->font();
            f.setBold(true);
            label->setFont(f);
            label->setFlags(Qt::NoItemFlags);
            std::vector<ManualNode> marked;
            // Going through the table rather than the bookmarks gives titles in the current
            // language and leaves out ids that the table does not have.
            for (const ManualNode &n : table) {
                if (s._bookmarks.contains(n.id))
                    marked.push_back(n);
            }
            std::sort(marked.begin(), marked.end(), [](const ManualNode &a, const ManualNode &b) { return a.title < b.title; });
            for (const ManualNode &n : marked)
                addEntry(QStringLiteral("★ ") + n.title, n.id, QStringLiteral("bookmark"));
            QListWidgetItem *divider = addEntry(QString(), QString(), QStringLiteral("divider"));
            divider->setFlags(Qt::NoItemFlags);
            // The size hint makes the empty row a gap 6 high instead of a full line.
            divider->setSizeHint(QSize(1, 6));
        }
        for (const ManualNode &n : table) {
            if (s.matchesTitle(n))
                addEntry(n.title, n.id, QStringLiteral("chapter"));
        }
    }

    m_chapterTitle->setText(s._current ? s._current->title : QString());
    // No content means that the chapter is not there yet. Forgetting the shown text makes the next
    // chapter be laid out even if it is the same one.
    if (!s._content) {
        m_chapterStack->setCurrentIndex(0);
        m_shownContent.clear();
    } else {
        // Without this comparison each keystroke in the search field would parse the chapter again
        // and lose the reader's scroll position and selection.
        if (*s._content != m_shownContent) {
            m_shownContent = *s._content;
            // The cast holds because the constructor makes m_text a ChapterBrowser. The header can
            // only name the base class, as the derived one is local to this source.
            static_cast<ChapterBrowser *>(m_text)->showChapter(prepareMarkdown(m_shownContent));
        }
        m_chapterStack->setCurrentIndex(1);
    }
    // Stays -1 when there is no chapter or it is not in the flat order, and the label is then
    // empty. Counting for the reader starts at 1: index 2 of 14 chapters shows "3 / 14".
    int position = -1;
    for (size_t i = 0; i < s.flat.size(); ++i) {
        if (s._current && s.flat[i].id == s._current->id)
            position = int(i);
    }
    m_position->setText(position >= 0 ? QStringLiteral("%1 / %2").arg(position + 1).arg(s.flat.size()) : QString());
    layoutPanes();
}

// The list is taken once, when the dialog opens, and is not refreshed while it is up. The pointer
// returned is good until the dialog closes.
QWidget *ManualBookScreen::openBookmarksDialog()
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("manualBookmarksDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(t("Favoritos", "Bookmarks"));
    auto *layout = new QVBoxLayout(dialog);
    dialog->setFixedWidth(520);
    std::vector<ManualNode> marked;
    for (const ManualNode &n : m_state.flat) {
        if (m_state._bookmarks.contains(n.id))
            marked.push_back(n);
    }
    std::sort(marked.begin(), marked.end(), [](const ManualNode &a, const ManualNode &b) { return a.title < b.title; });
    if (marked.empty()) {
        auto *none = new QLabel(t("Ainda não guardaste capítulos.", "No bookmarks yet."), dialog);
        none->setObjectName(QStringLiteral("manualNoBookmarks"));
        layout->addWidget(none);
    } else {
        auto *list = new QListWidget(dialog);
        list->setObjectName(QStringLiteral("manualBookmarksList"));
        for (const ManualNode &n : marked) {
            auto *item = new QListWidgetItem(QStringLiteral("★ ") + n.title, list);
            item->setData(Qt::UserRole, n.id);
        }
        // The id is read first, as the item goes away with the dialog. Closing only schedules the
        // deletion for a later turn of the event loop, so the rest of the handler can still run
        // and select the chapter.
        connect(list, &QListWidget::itemClicked, dialog, [this, dialog](QListWidgetItem *item) {
            const QString id = item->data(Qt::UserRole).toString();
            dialog->close();
            if (const std::optional<ManualNode> n = m_state._findById(id))
                m_state._select(*n);
        });
        layout->addWidget(list);
    }
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(t("Fechar", "Close"), QDialogButtonBox::RejectRole);
    // The Close button and the Escape key both end in reject, which deletes the dialog as closing
    // its window does, because of WA_DeleteOnClose.
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // open() shows the dialog over its window and returns at once, unlike exec(), so the caller
    // gets the pointer while the dialog is still up.
    dialog->open();
    return dialog;
}

AjudaPage::AjudaPage(const Services &services, AppLang lang, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_lang(lang)
{
    setObjectName(QStringLiteral("ajudaPage"));
    // Installed once and kept: rebuild empties and refills this same layout, and casts it back to
    // QVBoxLayout.
    new QVBoxLayout(this);
    if (services.ui) {
        // The language is kept as well as shown, because open() hands it to the reader it creates.
        connect(services.ui, &UiState::langChanged, this, [this](AppLang l) {
            m_lang = l;
            rebuild();
        });
        // The icons are drawn in the theme's colours.
        connect(services.ui, &UiState::themeChanged, this, [this] { rebuild(); });
    }
    rebuild();
}

// Throws the cards away and makes them anew, so texts and icon colours need no separate update. It
// must run on the page's own layout, which the constructor sets before the first call.
void AjudaPage::rebuild()
{
    auto *outer = static_cast<QVBoxLayout *>(layout());
    // takeAt gives the layout item but deletes neither it nor its widget, so both are dealt with
    // here. The widgets go by deleteLater, so that one still handling an event is not destroyed
    // under it. The stretch at the end has no widget.
    while (QLayoutItem *item = outer->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const bool pt = m_lang == AppLang::pt;
    auto s = [pt](const char *p, const char *e) { return QString::fromUtf8(pt ? p : e); };
    outer->setContentsMargins(24, 20, 24, 20);
    outer->setSpacing(12);
    auto *title = new QLabel(s("Ajuda", "Help"), this);
    title->setObjectName(QStringLiteral("helpTitle"));
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    title->setFont(f);
    outer->addWidget(title);
    // The leading icon of each card: an open book, a timer, a checklist and a question mark.
    auto leading = [this](int kind) {
        const QColor c = palette().color(QPalette::Highlight);
        // Negative kinds are tested first, since -1 must not reach the conversion to
        // HelpIcons::Kind.
        return kind < 0 ? ShellIcons::pixmap(ShellIcons::Help, c, false, 28)
                        : HelpIcons::pixmap(HelpIcons::Kind(kind), c, 28);
    };
    struct Entry {
        QString title, subtitle;
        // The chapter the reader starts with; none for the card that opens the manual as such.
        std::optional<QString> id;
        const char *name;
        int icon; // a HelpIcons kind, or -1 for the shell's question mark
    };
    const Entry entries[] = {
        {s("Manual de Instruções", "User Manual"), s("Abrir o manual em formato livro (Índice, Pesquisa e Navegação).", "Open the manual in book format (Index, Search and Navigation)."),
         std::nullopt, "helpCardManual", HelpIcons::OpenBook},
        {s("Começar em 10 minutos", "Get started in 10 minutes"),
         s("Guia rápido para criar o 1.º cliente e ver resultados.", "Quick guide to create your first client and see results."),
         QStringLiteral("comecar_10_min"), "helpCardStart", HelpIcons::Timer},
        {s("Checklist de fecho mensal", "Monthly close checklist"),
         s("Passos para validar dados, mapas e fechar o mês.", "Steps to validate data, statements and close the month."),
         QStringLiteral("fecho_mensal"), "helpCardClose", HelpIcons::Checklist},
        {s("FAQ e Resolução de Problemas", "FAQ & Troubleshooting"),
         s("Erros comuns (assets, OneDrive, Windows) e soluções rápidas.", "Common issues (assets, OneDrive, Windows) and quick fixes."),
         QStringLiteral("faq"), "helpCardFaq", -1},
    };
    const QColor chevronColour = palette().color(QPalette::PlaceholderText);
    for (const Entry &e : entries) {
        auto *card = new TintedCard(this);
        card->setObjectName(QString::fromLatin1(e.name));
        card->setClickable(true);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(16, 12, 12, 12);
        row->setSpacing(14);
        auto *icon = new QLabel(card);
        icon->setObjectName(QStringLiteral("helpCardIcon"));
        icon->setPixmap(leading(e.icon));
        row->addWidget(icon, 0, Qt::AlignVCenter);
        auto *v = new QVBoxLayout;
        v->setSpacing(2);
        auto *t1 = new QLabel(e.title, card);
        t1->setObjectName(QStringLiteral("helpCardTitle"));
        QFont bf = t1->font();
        bf.setBold(true);
        t1->setFont(bf);
        auto *t2 = new QLabel(e.subtitle, card);
        t2->setWordWrap(true);
        t2->setForegroundRole(QPalette::PlaceholderText);
        v->addWidget(t1);
        v->addWidget(t2);
        row->addLayout(v, 1);
        auto *chevron = new QLabel(card);
        chevron->setObjectName(QStringLiteral("helpCardChevron"));
        chevron->setPixmap(ShellIcons::pixmap(ShellIcons::Chevron, chevronColour, false, 20));
        row->addWidget(chevron, 0, Qt::AlignVCenter);
        // Copied for the click handler, which outlives the local entries array: a reference to it
        // would dangle as soon as rebuild returns.
        const std::optional<QString> id = e.id;
        connect(card, &TintedCard::clicked, this, [this, id] { open(id); });
        outer->addWidget(card);
    }
    outer->addStretch(1);
}

// The stack is looked up at the moment of the click, and the reader is created only if there is
// one; a page outside a stack does nothing. Each call makes a new reader, with the language the
// page has at that time.
void AjudaPage::open(const std::optional<QString> &initialId)
{
    if (PageStack *stack = PageStack::of(this))
        stack->push(new ManualBookScreen(m_services, m_lang, initialId));
}

} // namespace folvarin
