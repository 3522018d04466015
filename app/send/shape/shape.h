#pragma once

#include "app/send/shape/shape_canvas_state.h"
#include "app/send/shape/shape_selection.h"

#include <QStringList>
#include <QWidget>

#include <optional>


namespace velto {

class GridRow;
class ShapeCanvas;

// The body of a send's "Shape" card: the shape canvas on the left half and
// the tabbed controls on the right ("Transform", "Text", "Sprites"; send 1
// adds "Warp" and "Color Field"). The card owns the one ShapeSelection of
// its canvas, text panel and sprite panel and provides it to everything
// below it; selecting a text region or a sprite brings its tab forward.
// Only the shown tab's body exists: switching tabs builds the new body,
// which binds afresh and shows the registry's cached values.
class Shape : public QWidget {
    Q_OBJECT
public:
    explicit Shape(int send, QWidget* parent = nullptr);
    ~Shape() override;

    int send() const { return m_send; }
    ShapeSelection* selection() const { return m_selection; }

    // The tab labels of a send, in order.
    [[nodiscard]] static QStringList tabLabelsFor(int send);
    // The canvas mode a tab label stands for: "transform", "text",
    // "sprites" or "colorField".
    [[nodiscard]] static QString canvasModeFor(const QString& tabLabel);
    [[nodiscard]] static ShapeCanvasMode canvasModeOf(const QString& tabLabel);

    const QStringList& tabLabels() const { return m_tabLabels; }
    int selectedTab() const { return m_selectedTab; }
    QString selectedLabel() const { return m_tabLabels.value(m_selectedTab); }
    QString canvasMode() const { return canvasModeFor(selectedLabel()); }
    // Shows the tab at `index`; an index out of range shows the first.
    void selectTab(int index);

    // The shown tab's body.
    QWidget* tabBody() const { return m_body; }
    // The tab chips.
    QWidget* tabBar() const { return m_tabBar; }
    // The shape canvas, in the mode of the shown tab.
    ShapeCanvas* canvas() const { return m_canvas; }

signals:
    void tabChanged(int index);

private:
    QWidget* buildBody(const QString& label);
    void showSelectedTab();
    void onSelectionChanged();

    int m_send;
    ShapeSelection* m_selection;
    QStringList m_tabLabels;
    int m_selectedTab = 0;
    ShapeSel m_lastSeenSel = ShapeSel::none;
    int m_lastSeenIndex = 0;
    ShapeCanvas* m_canvas;
    GridRow* m_row = nullptr;
    QWidget* m_tabBar;
    QWidget* m_bodyHost;
    QWidget* m_body = nullptr;
};

} // namespace velto
