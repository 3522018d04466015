#pragma once

// The "Posterize" pill of the curves editor: a tap area that switches the
// posterizer on and off, and beside it the triangle that opens the preset
// menu for one press, drag and release.
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

namespace velto {

// The triangle and its menu. The menu opens on the press and stays for the
// drag; the row under the pointer at the release is chosen.
class PresetDragButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMenuWidth = 116;
    static constexpr int kRowHeight = 30;
    static constexpr int kMenuGrow = 8;

    // `onChoose` gets the preset's n and mode.
    PresetDragButton(std::function<void(int n, int mode)> onChoose, QWidget* parent = nullptr);
    ~PresetDragButton() override;

    void setColor(QColor color);
    bool isMenuOpen() const { return m_menu != nullptr; }
    int hoveredRow() const { return m_hovered; }
    // In window coordinates; empty while closed.
    QRectF menuRect() const { return m_menuRect; }
    QWidget* menu() const { return m_menu; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void openMenu();
    void closeMenu();
    void hover(QPointF windowPos);

    std::function<void(int, int)> m_onChoose;
    QColor m_color;
    QPointer<QWidget> m_menu;
    int m_hovered = -1;
    QRectF m_menuRect;
};

class PosterizeButton : public QWidget {
    Q_OBJECT
public:
    PosterizeButton(std::function<void()> onTap, std::function<void(int n, int mode)> onPreset,
        QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return m_on; }
    QWidget* tapArea() const { return m_tap; }
    PresetDragButton* presetButton() const { return m_preset; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_on = false;
    QWidget* m_tap;
    PresetDragButton* m_preset;
};

} // namespace velto
