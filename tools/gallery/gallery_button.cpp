// The application button in each state.
#include "tools/gallery/gallery.h"

#include "app/controls/common/app_button.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/text/optical_text.h"
#include "app/controls/common/palette.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_button {

namespace {

using namespace velto;

// Lays captioned buttons out in a grid on a card-coloured ground. The entries below fill it
// through add(), and the button_states entry then shows it offscreen, since its hovered and
// pressed states come from events and not from constructor options.
class Board : public GridProvider {
public:
    Board()
    {
        setTokens(GridTokens(1200));
        auto* inner = new QWidget;
        // Constructed on inner, the grid is owned by it, and cells added later become children of
        // inner. m_grid is only a borrowed pointer that add() uses.
        m_grid = new QGridLayout(inner);
        m_grid->setContentsMargins(24, 24, 24, 24);
        m_grid->setHorizontalSpacing(24);
        m_grid->setVerticalSpacing(18);
        setChild(inner);
    }
    // Wraps caption and button in a cell of their own, so the two stay together whatever the
    // column's width. The layouts take over parenthood, so callers pass widgets without a parent.
    // Each row and column pair is used once per board.
    void add(int row, int col, const QString& caption, QWidget* button)
    {
        auto* cell = new QWidget;
        auto* l = new QVBoxLayout(cell);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(8);
        l->addWidget(new OpticalLeftText(caption, GridTokens(1200).textCaption()));
        // Left alignment keeps the button at its own width; without it the layout would stretch it
        // to the width of a longer caption.
        l->addWidget(button, 0, Qt::AlignLeft);
        m_grid->addWidget(cell, row, col, Qt::AlignTop | Qt::AlignLeft);
    }

protected:
    // Paints the ground only; Qt paints the child widgets over it afterwards.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x32, 0x32, 0x36)); // on a card
    }

private:
    QGridLayout* m_grid;
};

QIcon plusIcon()
{
    QPixmap pm(64, 64);
    // A new pixmap holds undefined pixels, so it is cleared before anything is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The round caps add half the pen width at each end: a line from 12 to 52 covers 8 to 56,
    // which leaves 8 px free on every side of the 64.
    p.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(32, 12, 32, 52);
    p.drawLine(12, 32, 52, 32);
    return QIcon(pm);
}

// Keeps the event loop turning for at least ms milliseconds. processEvents returns early once
// nothing is pending, so the clock ends the loop and not an empty queue; timers that fall due
// meanwhile are still served.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Sends the enter event straight to the widget, so its handler has run when this returns and the
// real cursor plays no part.
void hover(QWidget* w)
{
    QEnterEvent e(QPointF(5, 5), w->mapTo(w->window(), QPointF(5, 5)), QPointF(5, 5));
    QCoreApplication::sendEvent(w, &e);
}

// Enters first, as a real pointer would, then presses and sends no release, so the button stays
// held for the picture.
void press(QWidget* w)
{
    hover(w);
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

VELTO_GALLERY_ENTRY("button_states", 760, 440, [] {
    auto* board = new Board;
    // An empty action is still an action: the buttons captioned as disabled are the ones given no
    // onPressed.
    auto noop = [] {};
    const QColor amber(velto::palette::kAccent);
    const QColor mint(0x9C, 0xF0, 0xC8);
    auto* hovered = new AppButton({.onPressed = noop, .label = QStringLiteral("Hovered")});
    auto* pressed = new AppButton({.onPressed = noop, .label = QStringLiteral("Pressed")});
    board->add(0, 0, QStringLiteral("idle"), new AppButton({.onPressed = noop, .label = QStringLiteral("Apply")}));
    board->add(0, 1, QStringLiteral("hovered"), hovered);
    board->add(0, 2, QStringLiteral("pressed"), pressed);
    board->add(0, 3, QStringLiteral("disabled"), new AppButton({.label = QStringLiteral("Delete")}));
    board->add(1, 0, QStringLiteral("selected"),
               new AppButton({.onPressed = noop, .label = QStringLiteral("Lock Buttons"), .selected = true}));
    board->add(1, 1, QStringLiteral("selected, accent"),
               new AppButton({.onPressed = noop, .label = QStringLiteral("Genlock"), .selected = true, .accent = amber}));
    board->add(1, 2, QStringLiteral("selected, light accent"),
               new AppButton({.onPressed = noop, .label = QStringLiteral("Show"), .selected = true, .accent = mint}));
    board->add(1, 3, QStringLiteral("accent"),
               new AppButton({.onPressed = noop, .label = QStringLiteral("Confirm"), .accent = amber}));
    board->add(2, 0, QStringLiteral("compact"),
               new AppButton({.onPressed = noop, .label = QStringLiteral("OK"), .compact = true}));
    board->add(2, 1, QStringLiteral("icon and label"),
               new AppButton({.onPressed = noop, .label = QStringLiteral("Add"), .icon = plusIcon()}));
    board->add(2, 2, QStringLiteral("icon only, compact"),
               new AppButton({.onPressed = noop, .icon = plusIcon(), .compact = true}));
    board->add(2, 3, QStringLiteral("icon only, disabled"), new AppButton({.icon = plusIcon()}));
    // This button and the next differ only in selected, which shows what selectedWhileDisabled
    // does with and without it.
    board->add(3, 0, QStringLiteral("disabled, keeps its light"),
               new AppButton({.label = QStringLiteral("Genlock"), .selected = true, .accent = amber,
                              .selectedWhileDisabled = true}));
    board->add(3, 1, QStringLiteral("disabled, unlit"),
               new AppButton({.label = QStringLiteral("Genlock"), .accent = amber, .selectedWhileDisabled = true}));
    board->resize(760, 440);
    // Has to be set before show(): the board then goes through showing, with layout and polish,
    // but no window appears.
    board->setAttribute(Qt::WA_DontShowOnScreen);
    board->show();
    QCoreApplication::processEvents();
    // Sent only after the board is shown and its pending events are handled, so that the showing
    // itself does not come after the states set here.
    hover(hovered);
    press(pressed);
    // Leaves 200 ms for whatever the two events started to run before the picture is taken.
    settle(200);
    return board;
});

// A row that hugs its buttons, as toolbars and dialogs lay them out: the
// shadows reach past the row.
VELTO_GALLERY_ENTRY("button_row_tight", 520, 120, [] {
    auto* board = new Board;
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto noop = [] {};
    for (const char* text : {"Apply", "Cancel", "Reset"})
        l->addWidget(new AppButton({.onPressed = noop, .label = QString::fromLatin1(text)}));
    // The whole row takes the place of a single button; add() aligns it left, so it keeps its own
    // width and the buttons are not pulled apart.
    board->add(0, 0, QStringLiteral("a row that hugs its buttons"), row);
    return board;
});

} // namespace gallery_button
