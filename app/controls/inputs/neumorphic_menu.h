#pragma once

#include "app/controls/common/focus_return.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>

namespace velto {

// Where the menu of a dropdown opens. Each row takes 36 px, its 1 px
// margins above and below included, so the arithmetic counts exactly what
// is drawn and the selected row's centre comes level with the button's.
struct MenuPlacement {
    static constexpr double kRowPitch = 36;
    static constexpr double kPadding = 4;    // above the first row and below the last
    static constexpr double kMaxHeight = 300;
    static constexpr double kWindowMargin = 8;

    double top = 0;            // in window coordinates
    double height = 0;         // h: the menu's height, paddings included
    double contentHeight = 0;  // C: every row plus the paddings
    double scrollOffset = 0;   // initial offset of the list

    // n items, the selected one at k (-1 for none), the button's rectangle
    // in window coordinates and the window's height. The menu never leaves
    // the window: in a window too low for it, it is made shorter.
    static MenuPlacement compute(int itemCount, int selectedIndex, const QRectF& button, double windowHeight);

    // Across: at the button's left and at least as wide as the button and as
    // its widest row (`rowWidth`), moved left to stay in the window and, in
    // a window too narrow for it, made narrower.
    double left = 0;
    double width = 0;
    void placeAcross(double rowWidth, const QRectF& button, double windowWidth);
};

struct MenuItem {
    QString text;
    bool current = false;  // equal to the dropdown's value: marked, with a check
};

// The open menu of a dropdown: a transparent layer over the whole window
// that closes at a tap outside the list (or Escape), and the lit list of
// rows placed over the button. A tap on a row closes the menu and then
// reports the row.
class NeumorphicMenu : public QWidget {
    Q_OBJECT
public:
    using Choose = std::function<void(int index)>;

    // Opens over `button`'s window; the menu is as wide as the button, or
    // wider for a longer item. The first current item is the one brought
    // level with the button.
    static NeumorphicMenu* open(QWidget* button, const QList<MenuItem>& items, Choose onChoose);

    ~NeumorphicMenu() override;

    const MenuPlacement& placement() const { return m_placement; }
    // The list's box, in the layer's (the window's) coordinates.
    QRect menuGeometry() const;
    int scrollOffset() const;
    int rowCount() const;
    // A row's box in the layer's coordinates, as scrolled now.
    QRect rowGeometry(int index) const;

    // What a tap on row `index` does, and a tap outside.
    void choose(int index);
    void dismiss();

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    NeumorphicMenu(QWidget* window, const QRectF& button, const QList<MenuItem>& items, Choose onChoose);
    void place(bool resetScroll);
    void close(bool chosen, int index);

    QRectF m_button;  // at opening, in window coordinates
    QList<MenuItem> m_items;
    Choose m_onChoose;
    MenuPlacement m_placement;
    QWidget* m_container = nullptr;
    QWidget* m_list = nullptr;  // the scrolled rows
    QList<QWidget*> m_rows;
    double m_rowWidth = 0;  // the widest row's whole text, check mark and padding
    FocusReturn m_focus;
    bool m_pressedOutside = false;
    bool m_closing = false;
};

} // namespace velto
