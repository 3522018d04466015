#pragma once

// The warp tool's button on send 1's canvas. One press, drag and release
// picks a mesh size: the press selects the tool (with a mesh of 4 when there
// is none) and opens the size menu below the button, and the release over a
// row chooses that size.
#include "app/send/shape/canvas_tool_chip.h"

#include <QPointer>
#include <QRect>

#include <array>
#include <functional>

namespace velto {


class WarpToolButton : public CanvasToolChip {
    Q_OBJECT
public:
    static constexpr std::array<int, 6> kSizes{2, 3, 4, 5, 6, 8};
    static constexpr int kRowHeight = 32;

    explicit WarpToolButton(std::function<void(int)> onSelect, QWidget* parent = nullptr);
    ~WarpToolButton() override;

    // The canvas's state: whether the warp tool is current, and its mesh size.
    void setState(bool selected, int meshSize);
    int meshSize() const { return m_meshSize; }

    bool isMenuOpen() const { return m_menu != nullptr; }
    int highlighted() const { return m_highlighted; }
    // The menu's place in window coordinates; empty until it first opens.
    QRect menuRect() const { return m_menuRect; }
    // The menu row at a window position, or −1.
    int rowAt(QPointF windowPos) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void open();
    void close();

    std::function<void(int)> m_onSelect;
    int m_meshSize = 0;
    int m_highlighted = -1;
    QRect m_menuRect;
    QPointer<QWidget> m_menu;  // the open menu
};

} // namespace velto
