#include "app/controls/knob/knob_value_editor.h"

#include "app/controls/common/palette.h"

#include "app/controls/knob/knob_value_text.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QValidator>

#include <algorithm>
#include <cmath>

namespace velto {

namespace {

constexpr double kEditorRadius = 3.0;
constexpr QRgb kEditingBorder = palette::kEditYellow;
constexpr QRgb kHoveredBorder = palette::kMutedBorder;
// QLineEdit keeps this much room between its edges and its text.
constexpr int kFieldMarginX = 2;

// Whether an assistive tool may read the fields: it reads a field's shown
// text, so then the fields show their text while not being typed into too.
class AccessibilityWatch : public QAccessible::ActivationObserver {
public:
    AccessibilityWatch()
        : m_active(QAccessible::isActive())
    {
        QAccessible::installActivationObserver(this);
    }
    ~AccessibilityWatch() override { QAccessible::removeActivationObserver(this); }

    bool isActive() const { return m_active; }

    void accessibilityActiveChanged(bool active) override
    {
        if (active == m_active)
            return;
        m_active = active;
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* editor = qobject_cast<KnobValueEditor*>(w))
                editor->sync();
        }
    }

private:
    bool m_active;
};

bool accessibilityActive()
{
    static AccessibilityWatch watch;
    return watch.isActive();
}

} // namespace

// Lets only digits, points and signs in and cuts the text at the maximum
// length. Text the knob sets itself passes unchanged: a "+" format can be one
// character longer than what may be typed.
class KnobInputFilter : public QValidator {
public:
    using QValidator::QValidator;

    void setMaxLength(int length) { m_maxLength = std::max(0, length); }
    void setBypass(bool on) { m_bypass = on; }

    State validate(QString& input, int& pos) const override
    {
        if (m_bypass)
            return Acceptable;
        QString kept;
        kept.reserve(input.size());
        int caret = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (isKnobEditorChar(input.at(i)))
                kept.append(input.at(i));
            else if (i < pos)
                --caret;
        }
        if (kept.size() > m_maxLength)
            kept.truncate(m_maxLength);
        input = kept;
        pos = std::clamp(caret, 0, int(kept.size()));
        return Acceptable;
    }

private:
    int m_maxLength = 0;
    bool m_bypass = false;
};

// While the field has the focus, a press anywhere but on the field or its
// knob takes the focus away, which commits the edit. Presses on the knob are
// its own gestures: a double tap there ends the pinned edit itself.
class KnobValueEditor::ClickAway : public QObject {
public:
    ClickAway(KnobValueEditor* editor)
        : QObject(editor)
        , m_editor(editor)
    {
        qApp->installEventFilter(this);
    }
    ~ClickAway() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        QLineEdit* field = m_editor->m_field;
        if (w == field || field->isAncestorOf(w))
            return false;
        const QWidget* knob = m_editor->m_state ? m_editor->m_state->knobWidget() : nullptr;
        if (knob && (w == knob || knob->isAncestorOf(w)))
            return false;
        if (field->hasFocus())
            field->clearFocus();
        return false;
    }

private:
    KnobValueEditor* m_editor;
};

KnobValueEditor::KnobValueEditor(KnobEditorState* state, Placement placement, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_placement(placement)
    , m_field(new QLineEdit(this))
    , m_filter(new KnobInputFilter(this))
{
    setMouseTracking(true);
    m_field->setFrame(false);
    m_field->setTextMargins(0, 0, 0, 0);
    m_field->setContentsMargins(0, 0, 0, 0);
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Only the knob hands out the focus; Tab never lands here, and hiding a
    // field never passes its focus on to another one.
    m_field->setFocusPolicy(Qt::ClickFocus);
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_field->setContextMenuPolicy(Qt::NoContextMenu);
    m_field->setValidator(m_filter);
    m_field->setAutoFillBackground(false);
    m_field->installEventFilter(this);

    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_state)
            m_state->setTextFromUser(text);
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (!m_state)
            return;
        m_state->commit();
        // Enter ends the edit as a lost focus would.
        if (m_field->hasFocus())
            m_field->clearFocus();
    });
    if (m_state) {
        m_state->addField(m_field);
        connect(m_state, &KnobEditorState::changed, this, &KnobValueEditor::sync);
    }
    sync();
}

KnobValueEditor::~KnobValueEditor()
{
    detach();
}

void KnobValueEditor::detach()
{
    m_field->removeEventFilter(this);
    delete m_clickAway;
    m_clickAway = nullptr;
    if (m_state) {
        m_state->removeField(m_field);
        disconnect(m_state, nullptr, this, nullptr);
    }
    m_state = nullptr;
}

void KnobValueEditor::setEditable(bool editable)
{
    if (editable == m_editable)
        return;
    m_editable = editable;
    sync();
}

void KnobValueEditor::setAnchor(QPointF centre, int minWidth)
{
    m_anchor = centre;
    m_minWidth = std::max(0, minWidth);
    relayout();
}

void KnobValueEditor::startEditing(bool selectAll)
{
    if (!m_state || !m_editable)
        return;
    m_state->begin();
    m_field->setFocus(Qt::OtherFocusReason);
    m_field->end(false);
    if (selectAll)
        m_field->selectAll();
}

void KnobValueEditor::setFieldText(const QString& text)
{
    m_filter->setBypass(true);
    m_field->setText(text);
    m_filter->setBypass(false);
}

void KnobValueEditor::sync()
{
    if (!m_state)
        return;
    const bool editing = m_state->isEditing();
    const QFont font = m_state->font();
    m_filter->setMaxLength(m_state->maxInputLength());
    // The field holds the text at all times, but lays it out only while it
    // shows it: until editing begins the centre is painted from the state,
    // and laying out each value a stream brings costs more than its paint.
    const QLineEdit::EchoMode echo
        = editing || accessibilityActive() ? QLineEdit::Normal : QLineEdit::NoEcho;
    if (echo == QLineEdit::NoEcho && m_field->echoMode() != echo)
        m_field->setEchoMode(echo);
    if (m_field->text() != m_state->text())
        setFieldText(m_state->text());
    if (m_field->echoMode() != echo)
        m_field->setEchoMode(echo);
    // A value streamed from the device changes neither font nor colours;
    // setting them anyway resolves them against the parent every frame.
    if (m_fieldFont != font) {
        m_field->setFont(font);
        m_fieldFont = font;
    }
    if (m_fieldEditing != editing) {
        QPalette pal = m_field->palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Window, Qt::transparent);
        pal.setColor(QPalette::Text, editing ? QColor(Qt::white) : QColor(Qt::transparent));
        m_field->setPalette(pal);
        m_fieldEditing = editing;
    }
    // Until editing begins the styled text on top lets the pointer through.
    // Each is set only when it changes, as a stream's values change none.
    if (m_field->testAttribute(Qt::WA_TransparentForMouseEvents) != !(editing && m_editable))
        m_field->setAttribute(Qt::WA_TransparentForMouseEvents, !(editing && m_editable));
    if (m_field->isHidden() == m_editable)
        m_field->setVisible(m_editable);
    // Until then its text is transparent: painting it would show nothing,
    // and a new value would paint it every frame.
    if (m_field->testAttribute(Qt::WA_ForceUpdatesDisabled) == editing)
        m_field->setUpdatesEnabled(editing);
    relayout(font);
    if (m_shown == shownNow(font))
        return;
    if (m_repaint)
        m_repaint(geometry());
    else
        update();
}

KnobValueEditor::Shown KnobValueEditor::shownNow(const QFont& font) const
{
    return {m_state->text(), font, m_box, m_state->isEditing(), m_state->isHovered(),
            m_state->isSnapCaptured(), m_editable};
}

void KnobValueEditor::relayout()
{
    if (m_state)
        relayout(m_state->font());
}

void KnobValueEditor::relayout(const QFont& font)
{
    // The box is as wide as the value's digits, so only a value of another
    // length, another font or another anchor moves it.
    const Layout layout{m_anchor, m_minWidth, font, m_state->fontSize(), m_state->valueText().size()};
    if (m_laidOut == layout)
        return;
    m_laidOut = layout;
    const QFontMetricsF metrics(font);
    const double contentWidth = metrics.horizontalAdvance(QLatin1Char('0')) * double(layout.length);
    const double contentHeight = layout.fontSize;  // line height 1.0
    const double boxWidth = contentWidth + 2.0 * (kPadX + kBorder);
    const double boxHeight = contentHeight + 2.0 * (kPadY + kBorder);
    const int w = std::max(m_minWidth, int(std::ceil(boxWidth)));
    const int h = int(std::ceil(std::max(boxHeight, metrics.height() + 2.0)));
    setGeometry(int(std::lround(m_anchor.x() - w / 2.0)), int(std::lround(m_anchor.y() - h / 2.0)), w, h);

    m_box = QRectF((w - boxWidth) / 2.0, (h - boxHeight) / 2.0, boxWidth, boxHeight);
    m_content = m_box.adjusted(kPadX + kBorder, kPadY + kBorder, -(kPadX + kBorder), -(kPadY + kBorder));
    // The field reaches left to the editor's edge: typed text longer than the
    // value grows to the left instead of scrolling.
    const int fieldRight = int(std::lround(m_content.right())) + kFieldMarginX;
    m_field->setGeometry(0, 0, std::max(1, fieldRight), h);
}

bool KnobValueEditor::paintedByKnob() const
{
    // While typing, the field paints over the box: the box must be this
    // widget's own paint, which comes between the knob's and the field's.
    return m_placement == Placement::onKnob && m_state && !(m_state->isEditing() && m_editable);
}

void KnobValueEditor::paintEvent(QPaintEvent* event)
{
    if (!m_state || paintedByKnob())
        return;
    QPainter p(this);
    paintContent(p, event->region());
}

void KnobValueEditor::paintContent(QPainter& p, const QRegion& region)
{
    if (!m_state)
        return;
    // Only a paint of the whole editor shows all of it.
    if ((QRegion(rect()) - region).isEmpty())
        m_shown = shownNow(m_state->font());
    else
        m_shown.reset();
    p.setRenderHint(QPainter::Antialiasing);
    const bool editing = m_state->isEditing();
    const QColor border = editing ? QColor::fromRgba(kEditingBorder)
        : m_state->isHovered() ? QColor::fromRgba(kHoveredBorder)
                                    : QColor(Qt::transparent);
    // Neither border nor fill, the box draws nothing: a streamed value shows
    // it so, and building its path each frame would be for nothing.
    if (border.alpha() || editing) {
        p.setPen(border.alpha() ? QPen(border, kBorder) : QPen(Qt::NoPen));
        p.setBrush(editing ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
        const double inset = kBorder / 2.0;
        p.drawRoundedRect(m_box.adjusted(inset, inset, -inset, -inset), kEditorRadius, kEditorRadius);
    }

    if (!editing || !m_editable) {
        p.setRenderHint(QPainter::TextAntialiasing);
        paintKnobValueText(p, m_content, m_state->text(), m_state->font(), m_state->isSnapCaptured());
    }
}

void KnobValueEditor::updateHover(QPointF pos)
{
    const bool over = m_box.contains(pos);
    if (over)
        setCursor(Qt::IBeamCursor);
    else
        unsetCursor();
    if (m_state)
        m_state->setHovered(over);
}

void KnobValueEditor::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton)
        updateHover(event->position());
    event->ignore();
}

void KnobValueEditor::mousePressEvent(QMouseEvent* event)
{
    const bool startsHere = m_placement == Placement::dragBarCopy && event->button() == Qt::LeftButton
        && m_state && !m_state->isEditing() && m_box.contains(event->position());
    if (!startsHere) {
        // On the knob the press belongs to the knob's own gestures.
        event->ignore();
        return;
    }
    startEditing(false);
    event->accept();
}

void KnobValueEditor::leaveEvent(QEvent*)
{
    unsetCursor();
    if (m_state)
        m_state->setHovered(false);
}

bool KnobValueEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            onFocusIn();
        return false;
    }
    case QEvent::FocusOut: {
        // A window or a popup that takes the keyboard for a while does not
        // end the edit; the field still holds the focus when it comes back.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            onFocusOut();
        return false;
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            if (m_state)
                m_state->cancel();
            m_field->clearFocus();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void KnobValueEditor::onFocusIn()
{
    if (!m_state)
        return;
    if (!m_clickAway)
        m_clickAway = new ClickAway(this);
    if (!m_state->isEditing()) {
        m_state->begin();
        m_field->end(false);
    }
}

void KnobValueEditor::onFocusOut()
{
    // Later: this may run inside the watcher's own filter.
    if (m_clickAway)
        m_clickAway->deleteLater();
    m_clickAway = nullptr;
    if (m_state)
        m_state->focusLost(QApplication::focusWidget());
}

} // namespace velto
