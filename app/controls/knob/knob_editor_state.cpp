/*
 * Turns a knob's value into editor text and typed text back into a number, with one state behind
 * all of the knob's editors. begin() opens m_text to what the fields report through
 * setTextFromUser(), until commit() or cancel() closes it. commit() only emits the number it read,
 * leaving m_text as typed, so the receiver has to call showValue() or setText(). The const getters
 * keep their last results in mutable members, each remade when its inputs differ.
 */
#include "app/controls/knob/knob_editor_state.h"

#include "app/controls/knob/knob_value_model.h"
#include "app/controls/knob/knob_value_text.h"
#include "app/controls/layout/grid_provider.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace velto {

namespace {

constexpr double kValueFontFactor = 0.14;
// More than the values of a sweep of 240 steps.
constexpr int kKeptValueTexts = 256;

} // namespace

bool isKnobEditorChar(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('+')
        || c == QLatin1Char('-');
}

int knobMaxInputLength(const QString& format, double min, double max)
{
    // The second group holds the decimals: "%+.1f" gives 1 and "%.0f" gives 0. "%5f" leaves it
    // empty, so toInt() fails and the 2 stays.
    static const QRegularExpression conversion(QStringLiteral("%[+]?(\\d*)\\.?(\\d*)f"));
    int decimals = 2;
    const QRegularExpressionMatch m = conversion.match(format);
    if (m.hasMatch()) {
        bool ok = false;
        const int k = m.captured(2).toInt(&ok);
        if (ok && k >= 0)
            decimals = k;
    }
    const double larger = std::max(std::abs(min), std::abs(max));
    int digits = 1;
    // A range beyond any real knob still gets a bounded length.
    if (std::isfinite(larger) && larger >= 1.0)
        digits = int(QString::number(std::floor(std::min(larger, 1e300)), 'f', 0).size());
    // For "%.1f" over -60 to 12, the larger end has 2 digits; sign, point and one decimal make 5,
    // enough for "-60.0".
    return digits + (min < 0.0 ? 1 : 0) + (decimals > 0 ? 1 : 0) + decimals;
}

std::optional<double> parseKnobEditorText(const QString& text)
{
    QString kept;
    for (QChar c : text) {
        if (isKnobEditorChar(c))
            kept.append(c);
    }
    // A sign may only lead, and a digit is required: "5." and ".5" pass, "1-2" does not.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!number.match(kept).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = kept.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString dropLeadingZeros(const QString& text)
{
    const ValueTextParts parts = splitValueText(text);
    return parts.sign + parts.rest;
}

KnobEditorState::KnobEditorState(QWidget* knob, const KnobValueModel* model)
    : QObject(knob)
    , m_knob(knob)
    , m_model(model)
    , m_valueTexts(kKeptValueTexts)
{
    // Reads the model at once, so it must be ready before this object is made.
    m_text = valueText();
}

QString KnobEditorState::valueText() const
{
    // The knob and each editor's layout ask for it for the same value.
    const ExactReal value = m_model->value();
    const ValueFormat format{m_model->format(), m_model->isInteger(), m_model->minimum(), m_model->maximum()};
    // The same value can read differently under another format or range, so a change drops every
    // kept text.
    if (m_textFormat != format) {
        m_valueTexts.clear();
        m_valueText.reset();
        m_textFormat = format;
    } else if (m_valueText && m_valueText->first == value) {
        return m_valueText->second;
    }
    const QString& text = m_valueTexts.findOrMake(value, [&] { return m_model->formatValue(value); });
    m_valueText.emplace(value, text);
    return text;
}

bool KnobEditorState::isSnapCaptured() const
{
    return m_model->capturedPoint().has_value();
}

double KnobEditorState::fontSize() const
{
    if (m_editing && m_knob) {
        if (const std::optional<GridTokens> tokens = GridProvider::maybeOf(m_knob))
            return tokens->textHeading().fontSize();
    }
    return m_diameter * kValueFontFactor;
}

QFont KnobEditorState::font() const
{
    // Asked several times a value; made again only for another size.
    const double size = fontSize();
    if (!m_font || m_font->first != size)
        m_font.emplace(size, knobValueFont(size));
    return m_font->second;
}

int KnobEditorState::maxInputLength() const
{
    // Asked on every sync; the format is parsed again only when it or the
    // range changed.
    const MaxLengthInput input{m_model->format(), m_model->minimum(), m_model->maximum()};
    if (!m_maxLength || m_maxLength->first != input)
        m_maxLength.emplace(input, knobMaxInputLength(input.format, input.min, input.max));
    return m_maxLength->second;
}

void KnobEditorState::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit changed();
}

void KnobEditorState::showValue()
{
    m_text = valueText();
    emit changed();
}

void KnobEditorState::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    emit changed();
}

void KnobEditorState::setTextFromUser(const QString& text)
{
    // Outside editing the fields only mirror the state, so their reports are ignored.
    if (m_editing)
        setText(text);
}

void KnobEditorState::begin()
{
    // Focus moving between this knob's fields may call this again; zeros typed meanwhile must
    // stay.
    if (m_editing)
        return;
    m_text = dropLeadingZeros(m_text);
    m_editing = true;
    emit changed();
}

void KnobEditorState::focusLost(const QWidget* newFocus)
{
    if (newFocus && m_fields.contains(const_cast<QWidget*>(newFocus)))
        return;
    commit();
}

void KnobEditorState::commit()
{
    if (!m_editing)
        return;
    const std::optional<double> typed = parseKnobEditorText(m_text);
    // Cleared before any signal, so listeners see editing as over and a focus loss they cause
    // cannot commit twice.
    m_editing = false;
    if (!typed) {
        showValue();
        return;
    }
    emit committed(*typed);
}

void KnobEditorState::cancel()
{
    // Cleared first, so a focus loss that follows finds nothing to commit.
    m_editing = false;
    showValue();
}

void KnobEditorState::addField(QWidget* field)
{
    if (field && !m_fields.contains(field))
        m_fields.append(field);
}

void KnobEditorState::removeField(QWidget* field)
{
    m_fields.removeAll(field);
    // Fields destroyed without being removed leave null pointers behind; they go here.
    m_fields.removeAll(nullptr);
}

} // namespace velto
