#pragma once

// The scrolling body the pages share: their content inside a padding of 3u
// on every side, in a frameless area on the theme's surface that scrolls
// vertically only, with the grid tokens of the page's own width.
#include "app/controls/layout/grid_provider.h"

class QScrollArea;

namespace velto {

class ScrolledPage : public GridProvider {
    Q_OBJECT
public:
    explicit ScrolledPage(QWidget* parent = nullptr);

    QScrollArea* scrollArea() const { return m_scroll; }

    // Puts `inner` into the area, padded by a widget named `contentName`,
    // and lets the cards made before they stood under this page measure
    // themselves again. The area shows, and so polishes, the content at
    // once: put the page in its place first, so what is set up on polish
    // sees what stands above it.
    void setContent(QWidget* inner, const QString& contentName);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QScrollArea* m_scroll;
};

} // namespace velto
