#include "app/cliente_form_fields.h"

#include "app/app_theme.h"
#include "app/cliente_form_rules.h"

#include <QEvent>

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace folvarin {

namespace {

// The characters of `text` that `kept` (a subsequence of it) leaves out, in order.
QString droppedCharacters(const QString &text, const QString &kept)
{
    QString out;
    int k = 0;
    for (const QChar c : text) {
        if (k < kept.size() && kept.at(k) == c)
            ++k;
        else
            out.append(c);
    }
    return out;
}

// One edit by the user, as the text it left before the insertion, what it inserted and what it
// left after. Typing, pasting and dropping leave the cursor at the end of what they inserted; an
// edit that leaves it elsewhere (undo, redo) is read as the longest unchanged start and end.
struct UserEdit {
    QString head;
    QString inserted;
    QString tail;
};

UserEdit splitEdit(const QString &before, const QString &after, int cursor)
{
    cursor = qBound(0, cursor, int(after.size()));
    qsizetype tail = after.size() - cursor;
    if (tail > before.size() || !before.endsWith(QStringView(after).mid(cursor))) {
        tail = 0;
        const qsizetype most = qMin(before.size(), after.size());
        while (tail < most && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
            ++tail;
    }
    qsizetype head = 0;
    const qsizetype headMost = qMin(before.size(), after.size()) - tail;
    while (head < headMost && before.at(head) == after.at(head))
        ++head;
    return {after.left(head), after.mid(head, after.size() - tail - head), after.right(tail)};
}

// Filters what the user types or pastes; text set by the program stays as it is. `keep` holds the
// characters the field accepts; with a `maxLength`, an insertion keeps only the leading characters
// that fit, and one with no room left is refused, so a full field never changes under a keystroke.
// `dropped` hears what each edit lost (empty when it lost nothing), so the field can say why.
void installFilter(QLineEdit *edit, std::function<QString(const QString &)> keep, int maxLength,
                   std::function<void(const QString &)> dropped)
{
    // The text before each edit: textEdited comes ahead of textChanged, so this still holds it.
    auto before = std::make_shared<QString>(edit->text());
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, before] { *before = edit->text(); });
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, keep, maxLength, dropped, before](const QString &text) {
        const UserEdit e = splitEdit(*before, text, edit->cursorPosition());
        const QString head = keep(e.head);
        const QString tail = keep(e.tail);
        const QString wanted = keep(e.inserted);
        QString inserted = wanted;
        if (maxLength > 0)
            inserted.truncate(qMax(qsizetype(0), maxLength - head.size() - tail.size()));
        if (!wanted.isEmpty() && inserted.isEmpty()) {
            // No room: the field keeps its text and its cursor.
            const QString kept = *before;
            dropped(e.inserted);
            edit->setText(kept);
            edit->setCursorPosition(int(e.head.size()));
            return;
        }
        dropped(droppedCharacters(e.head, head) + droppedCharacters(e.inserted, inserted)
                + droppedCharacters(e.tail, tail));
        const QString filtered = head + inserted + tail;
        if (filtered == text)
            return;
        edit->setText(filtered);
        edit->setCursorPosition(int(head.size() + inserted.size()));
    });
}

} // namespace

ClienteFormFields::ClienteFormFields(bool allRequired, AppLang lang, QWidget *parent)
    : QWidget(parent)
    , m_allRequired(allRequired)
    , m_lang(lang)
{
    setObjectName(QStringLiteral("clienteFormFields"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    static const char *const names[FieldCount] = {"nif", "nome", "responsavel", "email", "telemovel"};
    for (int i = 0; i < FieldCount; ++i) {
        auto *box = new QVBoxLayout;
        box->setSpacing(4);
        Row &row = m_rows[i];
        row.label = new QLabel(this);
        row.edit = new QLineEdit(this);
        row.edit->setObjectName(QStringLiteral("%1Field").arg(QLatin1String(names[i])));
        row.edit->setMinimumHeight(36);
        row.error = new QLabel(this);
        row.error->setObjectName(QStringLiteral("%1Error").arg(QLatin1String(names[i])));
        row.error->hide();
        row.label->setBuddy(row.edit);
        box->addWidget(row.label);
        box->addWidget(row.edit);
        box->addWidget(row.error);
        layout->addLayout(box);
    }

    auto noteOf = [this](Field field) { return [this, field](const QString &lost) { setDropped(field, lost); }; };
    m_rows[Nif].edit->setInputMethodHints(Qt::ImhDigitsOnly);
    installFilter(m_rows[Nif].edit, &ClienteFormRules::filterDigits, ClienteFormRules::nifLength, noteOf(Nif));
    installFilter(m_rows[Nome].edit, &ClienteFormRules::filterLetters, 0, noteOf(Nome));
    installFilter(m_rows[Responsavel].edit, &ClienteFormRules::filterLetters, 0, noteOf(Responsavel));
    m_rows[Email].edit->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_rows[Telemovel].edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    installFilter(m_rows[Telemovel].edit, &ClienteFormRules::filterDigits, ClienteFormRules::telemovelMaxLength,
                  noteOf(Telemovel));

    applyStyle();
    retranslate();
}

void ClienteFormFields::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyStyle();
    QWidget::changeEvent(event);
}

void ClienteFormFields::applyStyle()
{
    // Outlined fields in the colours of the current theme (set again when the theme changes).
    const QPalette pal = palette();
    const bool dark = pal.color(QPalette::Window).lightness() < 128;
    const QString sheet = QStringLiteral(
        "QLineEdit { border: 1px solid %1; border-radius: 6px; padding: 6px 10px; background: %2; color: %3; }"
        "QLineEdit:focus { border: 2px solid %4; padding: 5px 9px; }")
        .arg(pal.color(QPalette::Mid).name(), pal.color(QPalette::Base).name(),
             pal.color(QPalette::Text).name(), pal.color(QPalette::Highlight).name());
    const QString errorSheet = QStringLiteral("color: %1;").arg(AppTheme::errorColour(dark).name());
    for (Row &row : m_rows) {
        row.edit->setStyleSheet(sheet);
        row.error->setStyleSheet(errorSheet);
    }
}

void ClienteFormFields::setLang(AppLang lang)
{
    if (lang == m_lang)
        return;
    m_lang = lang;
    retranslate();
}

void ClienteFormFields::setValues(const Cliente &cliente)
{
    m_rows[Nif].edit->setText(cliente.nif());
    m_rows[Nome].edit->setText(cliente.nome());
    m_rows[Responsavel].edit->setText(cliente.responsavel());
    m_rows[Email].edit->setText(cliente.email());
    m_rows[Telemovel].edit->setText(cliente.telemovel());
}

QString ClienteFormFields::errorText(Field field) const
{
    return m_rows[field].error->isHidden() ? QString() : m_rows[field].error->text();
}

QString ClienteFormFields::droppedNote(Field field, const QString &lost, AppLang lang)
{
    if (lost.isEmpty())
        return {};
    const bool pt = lang == AppLang::pt;
    QString rule;
    switch (field) {
    case Nif: rule = pt ? QStringLiteral("Só algarismos, até 9") : QStringLiteral("Digits only, up to 9"); break;
    case Telemovel: rule = pt ? QStringLiteral("Só algarismos, até 15") : QStringLiteral("Digits only, up to 15"); break;
    default: rule = pt ? QStringLiteral("Usa apenas letras") : QStringLiteral("Letters only"); break;
    }
    // Each refused character once, in the order typed.
    QString shown;
    for (const QChar c : lost) {
        if (shown.contains(c))
            continue;
        shown.append(c);
    }
    return rule + (pt ? QStringLiteral(": não aceite \u201C") : QStringLiteral(": not accepted \u201C")) + shown
        + QStringLiteral("\u201D");
}

void ClienteFormFields::setDropped(Field field, const QString &lost)
{
    // What the last edit that lost something lost, kept through clean edits until the next press of
    // the save button, so a refused "+" is still named after the digits typed behind it.
    if (lost.isEmpty())
        return;
    Row &row = m_rows[field];
    row.dropped = lost;
    row.droppedPt = droppedNote(field, row.dropped, AppLang::pt);
    row.droppedEn = droppedNote(field, row.dropped, AppLang::en);
    showErrors();
}

QString ClienteFormFields::check(Field field, AppLang lang) const
{
    const QString text = m_rows[field].edit->text();
    switch (field) {
    case Nif: return ClienteFormRules::nifError(text, lang);
    case Nome: return ClienteFormRules::nomeError(text, lang);
    case Responsavel: return ClienteFormRules::responsavelError(text, m_allRequired, lang);
    case Email: return ClienteFormRules::emailError(text, m_allRequired, lang);
    case Telemovel: return ClienteFormRules::telemovelError(text, m_allRequired, lang);
    case FieldCount: break;
    }
    return {};
}

bool ClienteFormFields::validate()
{
    m_validated = true;
    bool ok = true;
    for (int i = 0; i < FieldCount; ++i) {
        Row &row = m_rows[i];
        row.dropped.clear();
        row.droppedPt.clear();
        row.droppedEn.clear();
        row.errorPt = check(Field(i), AppLang::pt);
        row.errorEn = check(Field(i), AppLang::en);
        if (!row.errorPt.isEmpty())
            ok = false;
    }
    showErrors();
    return ok;
}

void ClienteFormFields::showErrors()
{
    // What the last edit dropped, else the messages of the last press of the save button, worded in
    // the current language.
    for (Row &row : m_rows) {
        const bool pt = m_lang == AppLang::pt;
        const QString dropped = pt ? row.droppedPt : row.droppedEn;
        const QString text = !dropped.isEmpty() ? dropped : (pt ? row.errorPt : row.errorEn);
        row.error->setText(text);
        row.error->setVisible(!text.isEmpty());
    }
}

ClienteFields ClienteFormFields::values() const
{
    ClienteFields f;
    f.nif = m_rows[Nif].edit->text().trimmed();
    f.nome = m_rows[Nome].edit->text().trimmed();
    f.responsavel = m_rows[Responsavel].edit->text().trimmed();
    f.email = m_rows[Email].edit->text().trimmed();
    f.telemovel = m_rows[Telemovel].edit->text().trimmed();
    return f;
}

void ClienteFormFields::retranslate()
{
    const bool pt = m_lang == AppLang::pt;
    m_rows[Nif].label->setText(pt ? QStringLiteral("NIF (9 dígitos)") : QStringLiteral("Tax ID (9 digits)"));
    m_rows[Nome].label->setText(pt ? QStringLiteral("Nome do Cliente") : QStringLiteral("Client Name"));
    m_rows[Responsavel].label->setText(pt ? QStringLiteral("Pessoa Responsável") : QStringLiteral("Contact Person"));
    m_rows[Email].label->setText(QStringLiteral("Email"));
    m_rows[Telemovel].label->setText(pt ? QStringLiteral("Telemóvel") : QStringLiteral("Mobile"));
    showErrors();
}

} // namespace folvarin
