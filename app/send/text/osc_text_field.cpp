/*
 * Keeps an editor and a device value in step without letting either overwrite the other by
 * accident. An edit runs onChanged, which stamps m_lastEdit and sends the text. An incoming value
 * runs onOscMessage, which checks that stamp before it touches the editor and raises m_setting
 * while it does, so that onChanged does not send the value back. Fonts come from the grid tokens
 * through followTokens, and the nested editor class paints the hint.
 */
#include "app/send/text/osc_text_field.h"

#include "app/controls/common/palette.h"
#include "app/controls/text/mono_font.h"
#include "app/controls/layout/grid_provider.h"
#include "app/link/network.h"
#include "app/link/network_clock.h"
#include "app/link/osc_binding.h"
#include "app/link/shared_objects.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace velto {
namespace {

// The size is cut to a whole number and kept at 1 or more: 13.8 gives 13, and 0.4 gives 1.
QFont fieldMonoFont(qreal size)
{
    return monoFont(std::max(1, int(size)));
}

} // namespace

// Qt draws a placeholder in the editor's own font; the hint stands at the
// label size while the text is at the value size, so it is drawn here.
class OscTextField::HintedEditor : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    QString hint;
    QFont hintFont;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPlainTextEdit::paintEvent(event);
        if (hint.isEmpty() || !document()->isEmpty())
            return;
        QPainter p(viewport());
        p.setFont(hintFont);
        p.setPen(palette().placeholderText().color());
        // contentOffset moves the first block into viewport coordinates, so the hint starts where
        // typed text would.
        const QRectF block = blockBoundingGeometry(document()->firstBlock()).translated(contentOffset());
        const qreal margin = document()->documentMargin();
        const QRectF area = QRectF(viewport()->rect()).adjusted(block.left() + margin, block.top() + margin, -margin, 0);
        p.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, hint);
    }
};

OscTextField::OscTextField(QString initialText, QString hintText, bool, QWidget* parent)
    : QWidget(parent)
    , m_editor(new HintedEditor(this))
    , m_binding(new OscBinding(this, [this](const OscArgs& args) { return onOscMessage(args); }))
    , m_clock(SharedObjects::clockOf(parent))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
    m_editor->hint = std::move(hintText);
    m_editor->setPlainText(initialText);
    m_editor->setFrameShape(QFrame::NoFrame);
    // The mask drops the alpha byte and the padding keeps six hex digits, so 0xFF00AAFF becomes
    // 00aaff.
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %2;"
                                           " border: 1px solid transparent; border-radius: 4px; }"
                                           "QPlainTextEdit:focus { border: 1px solid #%1; }")
                                .arg(kFocusBorder & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                .arg(palette::styleName(palette::kValueText)));
    // Connected after setPlainText above, so the initial text is neither sent nor counted as an
    // edit.
    connect(m_editor, &QPlainTextEdit::textChanged, this, &OscTextField::onChanged);
    followTokens();
}

OscTextField::~OscTextField() = default;

QString OscTextField::text() const
{
    return m_editor->toPlainText();
}

void OscTextField::setClock(std::shared_ptr<NetworkClock> clock)
{
    m_clock = clock ? std::move(clock) : SharedObjects::clockOf(this);
}

bool OscTextField::event(QEvent* event)
{
    if (event->type() == QEvent::Polish || event->type() == GridProvider::changeEventType())
        followTokens();
    return QWidget::event(event);
}

void OscTextField::followTokens()
{
    const GridTokens tokens = GridProvider::of(this);
    m_editor->setFont(fieldMonoFont(tokens.textValue().fontSize()));
    m_editor->hintFont = fieldMonoFont(tokens.textLabel().fontSize());
    m_editor->viewport()->update();
}

QPlainTextEdit* OscTextField::editor() const
{
    return m_editor;
}

QString OscTextField::hint() const
{
    return m_editor->hint;
}

QFont OscTextField::hintFont() const
{
    return m_editor->hintFont;
}

void OscTextField::onChanged()
{
    if (m_setting)
        return;
    // The hold starts before the send and whatever its result, which is dropped.
    m_lastEdit = m_clock->now();
    (void)m_binding->sendOsc(OscArg(text()));
}

OscStatus OscTextField::onOscMessage(const OscArgs& args)
{
    if (args.isEmpty() || !args.first().isString())
        return OscStatus::error;
    // An edit at 10.0 s drops a value arriving at 11.4 s, while one at 11.5 s is taken. A dropped
    // value still answers ok and is not kept for later.
    if (m_lastEdit && m_clock->now() - *m_lastEdit < kEditHold)
        return OscStatus::ok;
    const QString& value = args.first().toString();
    // setPlainText resets the cursor and the undo history, so an equal value leaves the editor
    // alone.
    if (value != text()) {
        m_setting = true;
        m_editor->setPlainText(value);
        m_setting = false;
    }
    return OscStatus::ok;
}

} // namespace velto
