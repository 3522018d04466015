#pragma once

#include "app/controls/knob/knob_editor_state.h"

#include <QFont>
#include <QPointer>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPainter;
class QRegion;

namespace velto {

class KnobInputFilter;

// The centre value of a knob: the formatted value with its padding zeros
// dimmed, which turns into a text field for typing a value. The text, the
// editing and hover flags live in the knob's KnobEditorState, so the knob's
// own editor and the copy in its drag bar always show the same thing.
//
// On the knob, pointer events over the editor go on to the knob (it can be
// dragged from its centre) and the knob's tap starts editing; in the drag
// bar, a press on the box starts editing at once.
class KnobValueEditor : public QWidget {
    Q_OBJECT
public:
    enum class Placement { onKnob, dragBarCopy };

    static constexpr double kPadX = 4.0;
    static constexpr double kPadY = 2.0;
    static constexpr double kBorder = 1.0;

    KnobValueEditor(KnobEditorState* state, Placement placement, QWidget* parent);
    ~KnobValueEditor() override;

    // Whether the text can be typed into; the knob's own editor is not while
    // the drag bar is pinned open.
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }

    // The editor sits centred on `centre` (parent coordinates), at least
    // `minWidth` wide, and follows its content's size.
    void setAnchor(QPointF centre, int minWidth);

    // Gives the field the keyboard focus, which starts editing; the text is
    // selected after the padding zeros have gone.
    void startEditing(bool selectAll);

    // How a change of what the editor shows is repainted, given the editor's
    // geometry; unset, the editor repaints itself.
    void setRepaint(std::function<void(const QRect&)> repaint) { m_repaint = std::move(repaint); }

    // Forgets the knob's state; a dying knob calls it before anything else.
    void detach();

    // Whether the knob paints this editor as part of its own paint: on the
    // knob while nothing is typed into it, which saves a painter a frame.
    bool paintedByKnob() const;
    // The box and the value for a repaint of `region`, on a painter in the
    // editor's coordinates.
    void paintContent(QPainter& painter, const QRegion& region);

    QLineEdit* field() const { return m_field; }
    // The bordered box, in the editor's own coordinates.
    QRectF boxRect() const { return m_box; }

public slots:
    // Takes the current editor state.
    void sync();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    class ClickAway;

    void relayout();
    void relayout(const QFont& font);
    void setFieldText(const QString& text);
    void updateHover(QPointF pos);
    void onFocusIn();
    void onFocusOut();

    QPointer<KnobEditorState> m_state;
    Placement m_placement;
    QLineEdit* m_field;
    KnobInputFilter* m_filter;
    ClickAway* m_clickAway = nullptr;
    bool m_editable = true;
    std::function<void(const QRect&)> m_repaint;
    QPointF m_anchor;
    int m_minWidth = 0;
    QRectF m_box;
    QRectF m_content;
    // What the last paint showed, so a sync that changes none of it
    // repaints nothing.
    struct Shown {
        QString text;
        QFont font;
        QRectF box;
        bool editing = false;
        bool hovered = false;
        bool captured = false;
        bool editable = false;
        bool operator==(const Shown&) const = default;
    };
    Shown shownNow(const QFont& font) const;
    std::optional<Shown> m_shown;
    // What the field and the geometry were last set from.
    std::optional<QFont> m_fieldFont;
    std::optional<bool> m_fieldEditing;
    struct Layout {
        QPointF anchor;
        int minWidth = 0;
        QFont font;
        double fontSize = 0.0;
        qsizetype length = 0;
        bool operator==(const Layout&) const = default;
    };
    std::optional<Layout> m_laidOut;
};

} // namespace velto
