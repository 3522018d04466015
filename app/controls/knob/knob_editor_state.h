#pragma once

#include "app/controls/common/bounded_cache.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cmath>
#include <optional>
#include <utility>

namespace velto {

class KnobValueModel;

// Digits, ".", "+" and "-": what may be typed into a knob's editor.
bool isKnobEditorChar(QChar c);

// The longest text the editor takes for a knob's own format and range: the
// digits of the larger end, a sign when the range goes below 0, and the
// point and decimals of the format ("%d" and formats without "f" count 2).
int knobMaxInputLength(const QString& format, double min, double max);

// The number in typed text once everything but digits, ".", "+" and "-" is
// dropped; none for text that is no number (empty, a lone sign or point,
// two points).
std::optional<double> parseKnobEditorText(const QString& text);

// The text without its padding zeros, the sign kept: 005.0 → 5.0, -07 → -7.
QString dropLeadingZeros(const QString& text);

// The centre value editor's state, shared by a knob's own editor and the
// copy in its drag bar, so that both always show the same thing. The text is
// the formatted value except while editing. The knob owns it and reads what
// it shows from the knob's value model; the knob decides what a typed value
// does (committed()).
class KnobEditorState : public QObject {
    Q_OBJECT
public:
    // `knob` is the knob's widget (also the parent); `model` its value model.
    KnobEditorState(QWidget* knob, const KnobValueModel* model);

    // The widget whose presses are the knob's own gestures.
    QWidget* knobWidget() const { return m_knob; }

    const QString& text() const { return m_text; }
    bool isEditing() const { return m_editing; }
    bool isHovered() const { return m_hovered; }
    // The formatted current value; its length sets the editor's width.
    QString valueText() const;
    bool isSnapCaptured() const;
    // The grid's heading size while editing under a grid provider, else
    // 0.14 of the diameter.
    double fontSize() const;
    QFont font() const;
    int maxInputLength() const;

    void setDiameter(double diameter) { m_diameter = diameter; }

    // The knob's side: the text becomes `text`, told only when it changed;
    // showValue() sets it to the formatted value and always tells, since
    // the value's colour may have changed with the text staying.
    void setText(const QString& text);
    void showValue();
    void notify() { emit changed(); }

    // The editors' side.
    void setHovered(bool hovered);
    void setTextFromUser(const QString& text);
    // The focus arrived: the padding zeros go and editing begins.
    void begin();
    // The focus left for `newFocus` (null: nowhere); moving to another field
    // of this knob goes on editing, anything else commits.
    void focusLost(const QWidget* newFocus);
    // Ends editing. Readable text goes to committed(); unreadable text is
    // dropped and the value's text comes back.
    void commit();
    void cancel();

    // The fields of the knob's editors, for focusLost().
    void addField(QWidget* field);
    void removeField(QWidget* field);

signals:
    // The text, editing or hover flag changed.
    void changed();
    // A commit read this number from the typed text; editing is over.
    void committed(double typed);

private:
    QPointer<QWidget> m_knob;
    const KnobValueModel* m_model;
    double m_diameter = 66.0;
    QString m_text;
    bool m_editing = false;
    bool m_hovered = false;
    QList<QPointer<QWidget>> m_fields;
    struct MaxLengthInput {
        QString format;
        double min = 0.0;
        double max = 0.0;
        bool operator==(const MaxLengthInput&) const = default;
    };
    mutable std::optional<std::pair<MaxLengthInput, int>> m_maxLength;
    mutable std::optional<std::pair<double, QFont>> m_font;
    struct ValueFormat {
        QString format;
        bool integer = false;
        double min = 0.0;
        double max = 0.0;
        bool operator==(const ValueFormat&) const = default;
    };
    // The texts of the values shown lately in one format: a stream sweeps
    // the same values back and forth, and formatting costs more than a look-up.
    // The key tells -0 from 0, which may read differently.
    mutable std::optional<ValueFormat> m_textFormat;
    mutable BoundedCache<ExactReal, QString> m_valueTexts;
    mutable std::optional<std::pair<ExactReal, QString>> m_valueText;
};

} // namespace velto
