#include "app/controls/card/input_label_field.h"

#include "app/controls/common/focus_return.h"
#include "app/controls/text/mono_font.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/controls/text/text_elision.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace velto {
namespace {

QFont nameFont()
{
    return monoFont(11);
}

// The first element of a value as text; null is the empty text.
QString textOf(const OscArg& arg)
{
    if (arg.isNull())
        return {};
    return arg.isString() ? arg.toString() : arg.toText();
}

void paintPencil(QPainter& p, const QRectF& box, const QColor& colour)
{
    p.save();
    p.translate(box.center());
    p.rotate(-45);
    const qreal s = box.width();
    const qreal w = s * 0.26;
    const qreal len = s * 1.1;
    // Body from the tip (left) to the end (right), with a small gap before
    // the end cap.
    QPainterPath body;
    body.moveTo(-len / 2, 0);
    body.lineTo(-len / 2 + w, -w / 2);
    body.lineTo(len / 2 - w * 0.9, -w / 2);
    body.lineTo(len / 2 - w * 0.9, w / 2);
    body.lineTo(-len / 2 + w, w / 2);
    body.closeSubpath();
    body.addRect(QRectF(len / 2 - w * 0.6, -w / 2, w * 0.6, w));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(body);
    p.restore();
}

} // namespace

InputLabelField::InputLabelField(int input, QWidget* parent)
    : PlacingWidget(parent)
    , m_input(input)
    , m_address(QStringLiteral("/input/%1/label").arg(input))
    , m_label(QStringLiteral("Input %1").arg(input))
    , m_editor(new QLineEdit(m_label, this))
{
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_editor->setFont(nameFont());
    m_editor->setFrame(false);
    m_editor->setMaxLength(kMaxLength);
    m_editor->setTextMargins(0, 0, 0, 0);
    m_editor->setContentsMargins(0, 0, 0, 0);
    QPalette pal = m_editor->palette();
    const QColor green = QColor::fromRgba(kTextColor);
    QColor selection = green;
    selection.setAlphaF(0.35f);
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, green);
    pal.setColor(QPalette::Highlight, selection);
    pal.setColor(QPalette::HighlightedText, green);
    m_editor->setPalette(pal);
    m_editor->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_editor->hide();
    m_editor->installEventFilter(this);
    connect(m_editor, &QLineEdit::returnPressed, this, [this] {
        // The commit lets the focus go; the loss finds editing over.
        commit();
    });

    auto& registry = OscRegistry::instance();
    const OscParam& param = registry.registerAddress(m_address);
    if (!param.value().isEmpty())
        applyIncoming(textOf(param.value().front()));
    m_listeners.setOwner(this);
    m_listeners.add(m_address, OscListener::bind(this, &InputLabelField::onDeviceName));
    m_binding = new OscBinding(this, {}, OscBindingOptions::fixed(m_address, OscFlow::send));
}

InputLabelField::~InputLabelField() = default;

void InputLabelField::onDeviceName(const OscArgs& args)
{
    if (!args.isEmpty())
        applyIncoming(textOf(args.front()));
}

void InputLabelField::applyIncoming(const QString& text)
{
    // The user's typing wins over the device while the editor is open.
    if (m_editing)
        return;
    const QString name = text.trimmed();
    if (name.isEmpty() || name == m_label)
        return;
    m_label = name;
    update();
}

void InputLabelField::startEdit()
{
    if (m_editing)
        return;
    m_editing = true;
    m_editor->setText(m_label);
    m_editor->selectAll();
    m_editor->setGeometry(textRect());
    m_editor->show();
    m_editor->setFocus(Qt::MouseFocusReason);
    update();
}

void InputLabelField::commit()
{
    if (!m_editing)
        return;
    const QString name = m_editor->text().trimmed().left(kMaxLength);
    m_editing = false;
    // Hidden with the focus, the editor would pass it on to the next field
    // of the window; the commit lets it go instead.
    dropFocus(m_editor);
    m_editor->hide();
    update();
    if (name == m_label)
        return;

    // Shown once the link took it, through the echo to the field's own
    // listener. An empty name still goes to the device but is echoed to no
    // one, so the field keeps the name it had.
    (void)m_binding->sendOsc(name, {}, name.isEmpty() ? OscEcho::never : OscEcho::whenAccepted);
}

bool InputLabelField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::FocusOut && m_editing)
        commit();
    return PlacingWidget::eventFilter(watched, event);
}

void InputLabelField::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !m_editing) {
        startEdit();
        event->accept();
        return;
    }
    PlacingWidget::mousePressEvent(event);
}

QRect InputLabelField::textRect() const
{
    return QRect(0, 0, std::max(0, width() - kIconRoom), kHeight);
}

void InputLabelField::place()
{
    m_editor->setGeometry(textRect());
}

QSize InputLabelField::sizeHint() const
{
    const QFontMetricsF fm(nameFont());
    const int text = int(std::ceil(fm.horizontalAdvance(QString(kMaxLength, QLatin1Char('M')))));
    return QSize(text + kIconRoom, kHeight);
}

QSize InputLabelField::minimumSizeHint() const
{
    return QSize(kIconRoom, kHeight);
}

void InputLabelField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_editing) {
        p.setFont(nameFont());
        p.setPen(QColor::fromRgba(kTextColor));
        const QRect r = textRect();
        const QFontMetricsF fm(p.font());
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, elideText(fm, m_label, r.width(), this));
    }
    const QRectF icon(width() - kIconRight - kIconSize, (kHeight - kIconSize) / 2.0, kIconSize, kIconSize);
    paintPencil(p, icon, QColor(255, 255, 255, 0x80));
}

} // namespace velto
