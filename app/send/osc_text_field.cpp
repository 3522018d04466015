/*
 * Ties a plain text editor to a string address. Each user edit is sent at once with the whole text
 * and stamps the time; for kEditHold after that, device values are accepted but dropped, so they
 * cannot overwrite what is being typed. A flag marks text set from the device so that it is not
 * sent back.
 */
#include "app/send/osc_text_field.h"

#include "app/controls/layout/grid_provider.h"
#include "app/link/debug_log.h"
#include "app/link/network.h"
#include "app/link/network_clock.h"
#include "app/link/osc_widget_binding.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace velto {
namespace {

QFont monoFont(qreal size)
{
    QFont f;
    f.setFamilies({QStringLiteral("Courier"), QStringLiteral("Courier New"), QStringLiteral("monospace")});
    f.setStyleHint(QFont::Monospace);
    // Qt needs a pixel size above zero, hence the floor of 1; fractions are cut, so 13.7 gives 13.
    f.setPixelSize(std::max(1, int(size)));
    return f;
}

} // namespace

OscTextField::OscTextField(QString initialText, QString hintText, bool, QWidget* parent)
    : QWidget(parent)
    , m_editor(new QPlainTextEdit(this))
    , m_binding(new OscAddressMixin(this, [this](const OscArgs& args) { return onOscMessage(args); }))
    , m_clock(systemNetworkClock())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
    m_editor->setPlaceholderText(hintText);
    m_editor->setPlainText(initialText);
    m_editor->setFrameShape(QFrame::NoFrame);
    // The mask drops the alpha byte and the padding keeps six hex digits, so 0xFF00A0B0 would
    // become "00a0b0".
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: #F2F2F2;"
                                           " border: 1px solid transparent; border-radius: 4px; }"
                                           "QPlainTextEdit:focus { border: 1px solid #%1; }")
                                .arg(kFocusBorder & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    // Connected only after the initial text is in place, so that text is neither sent nor counted
    // as an edit.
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
    // Passing null goes back to the system clock.
    m_clock = clock ? std::move(clock) : systemNetworkClock();
}

bool OscTextField::event(QEvent* event)
{
    // The font depends on the tokens around the widget, so it is fetched again on polish and
    // whenever the grid changes.
    if (event->type() == QEvent::Polish || event->type() == GridProvider::changeEventType())
        followTokens();
    return QWidget::event(event);
}

void OscTextField::followTokens()
{
    const GridTokens tokens = GridProvider::of(this);
    m_editor->setFont(monoFont(tokens.textValue().fontSize()));
}

void OscTextField::onChanged()
{
    if (m_setting)
        return;
    // Stamped before the send, so the hold applies even when sending fails.
    m_lastEdit = m_clock->now();
    try {
        m_binding->sendOsc(OscArg(text()));
    } catch (const OscSendError& e) {
        debugPrint(QStringLiteral("OSC send failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

OscStatus OscTextField::onOscMessage(const OscArgs& args)
{
    if (args.isEmpty() || !args.first().isString())
        return OscStatus::error;
    if (m_lastEdit && m_clock->now() - *m_lastEdit < kEditHold)
        return OscStatus::ok;
    const QString& value = args.first().toString();
    if (value != text()) {
        // setPlainText emits textChanged before it returns, so the flag must enclose the call.
        // Equal text is skipped because setting it would reset the cursor and the undo history.
        m_setting = true;
        m_editor->setPlainText(value);
        m_setting = false;
    }
    return OscStatus::ok;
}

} // namespace velto
