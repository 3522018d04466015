#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>

class QPainter;

namespace velto {

// The few line icons only the overlay controls use, drawn on a 24-unit grid.
enum class SendIcon { uploadFile, eye, eyeOff, gradient };

void paintSendIcon(QPainter& p, SendIcon icon, const QRectF& box, const QColor& colour);
// Drawn in white, for buttons that tint their icon.
[[nodiscard]] QIcon sendIcon(SendIcon icon);

// A bare icon that acts on a tap, with a tooltip.
class SendIconButton : public QWidget {
    Q_OBJECT
public:
    SendIconButton(SendIcon icon, int size, QColor colour, QString tooltip, std::function<void()> onPressed,
                   QWidget* parent = nullptr);

    void press();

    QSize sizeHint() const override { return {m_size + 6, m_size + 6}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SendIcon m_icon;
    int m_size;
    QColor m_colour;
    std::function<void()> m_onPressed;
};

} // namespace velto
