/*
 * Puts a label, a line editor and an error line together and keeps disallowed characters out of
 * the editor. Only the user's edits pass through the filter and are announced with edited(); text
 * set by code skips both. The enabled and error flags are stored here, and each change to them
 * rebuilds the style sheets from both.
 */
#include "app/system/setup/network_field.h"

#include "app/controls/text/mono_font.h"
#include "app/controls/common/palette.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace velto {
namespace {

constexpr QRgb kText = palette::kFieldText;
constexpr QRgb kDisabledText = 0xFF9A9AA1;
constexpr QRgb kError = 0xFFE46F86;
constexpr QRgb kLabel = palette::kNoteText;

QString hex(QRgb c)
{
    // Gives "#rrggbb" for the style sheets, leaving out the alpha.
    return QColor::fromRgba(c).name(QColor::HexRgb);
}

} // namespace

// The parameter has been moved from by the time the label is made, so the label reads m_options.
// This relies on m_options being declared before m_label.
NetworkField::NetworkField(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_label(new QLabel(m_options.label))
    , m_editor(new QLineEdit)
    , m_error(new QLabel)
{
    m_label->setTextFormat(Qt::PlainText);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setFixedHeight(6);
    m_editor->setInputMethodHints(m_options.numeric ? Qt::ImhFormattedNumbersOnly : Qt::ImhNoAutoUppercase);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    l->addWidget(m_label);
    l->addWidget(m_editor);
    l->addWidget(m_error);
    // Filtering comes first, so whoever handles edited() reads the cleaned text. textEdited isn't
    // emitted for setText(), so the filter doesn't trigger itself.
    connect(m_editor, &QLineEdit::textEdited, this, [this] {
        filter();
        emit edited();
    });
    applyUnit(12);
}

QString NetworkField::text() const
{
    return m_editor->text();
}

void NetworkField::setText(const QString& text)
{
    // Setting an equal text would still move the cursor and clear the undo history.
    if (m_editor->text() == text)
        return;
    m_editor->setText(text);
    m_editor->setCursorPosition(int(text.size()));
}

void NetworkField::filter()
{
    // Disallowed characters are dropped, as they would be while typing;
    // a paste keeps what it may.
    const QString in = m_editor->text();
    QString out;
    int cursor = m_editor->cursorPosition();
    for (qsizetype i = 0; i < in.size(); ++i) {
        // Without an `allowed` function every character is kept.
        if (m_options.allowed && !m_options.allowed(in[i])) {
            if (i < cursor)
                --cursor;
            continue;
        }
        out += in[i];
    }
    // The editor is left alone when nothing was dropped, which preserves its undo history.
    if (out != in) {
        m_editor->setText(out);
        m_editor->setCursorPosition(std::clamp(cursor, 0, int(out.size())));
    }
}

void NetworkField::setFieldEnabled(bool enabled)
{
    m_enabled = enabled;
    m_editor->setEnabled(enabled);
    restyle();
}

void NetworkField::setError(const std::optional<QString>& error, bool submitted)
{
    m_hasError = error.has_value();
    m_error->setText(error.value_or(QString()));
    // The height follows `submitted` and not the message, so the fields below don't jump as errors
    // come and go.
    m_error->setFixedHeight(submitted ? 16 : 6);
    restyle();
}

QString NetworkField::error() const
{
    return m_error->text();
}

void NetworkField::applyUnit(qreal u)
{
    // The size is held between 13 and 17 pixels: a unit of 12 gives 13.8, cut to 13, and a unit of
    // 16 gives 18.4, held at 17.
    m_editor->setFont(monoFont(int(std::clamp(1.15 * u, 13.0, 17.0))));
    QFont small(QStringLiteral("DINPro"));
    small.setPixelSize(12);
    m_label->setFont(small);
    m_error->setFont(small);
    restyle();
}

void NetworkField::restyle()
{
    // An error colours the label and border even while the field is disabled; being disabled
    // changes only the text colour.
    const QString accent = hex(m_hasError ? kError : 0xFF5A5A60);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(hex(m_hasError ? kError : kLabel)));
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(hex(kError)));
    m_editor->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %3; border: 1px solid %2;"
                                           " border-radius: 4px; padding: 3px 6px; }")
                                .arg(hex(m_enabled ? kText : kDisabledText), accent, palette::styleName(palette::kTileFace)));
}

} // namespace velto
