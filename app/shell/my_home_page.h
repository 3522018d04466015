#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QStackedWidget;
class QVariantAnimation;
class QVBoxLayout;

namespace velto {

class DemoModeBanner;
class NeumorphicNavRail;
class PageDim;
class RailDestination;

// The application's one screen: the navigation rail with the connection
// field at its head, and beside it the nine pages, all built at start-up
// and kept.
// While nothing is connected and demo mode is off the pages are dimmed and
// the disconnected overlay covers them.
class MyHomePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCollapsedRailWidth = 84;
    static constexpr int kExtendedRailWidth = 190;
    static constexpr int kWideFrom = 1000;
    static constexpr int kFadeMs = 220;
    static constexpr qreal kDimmedOpacity = 0.4;

    // `parent` must be under the AppRoot that holds the shared objects.
    explicit MyHomePage(QWidget* parent = nullptr);

    int selectedIndex() const { return m_selected; }
    void select(int index);

    bool isDimmed() const;
    bool isRailExtended() const { return m_extended; }
    int railWidth() const;
    // The page at `index`; builds the pages not built yet.
    QWidget* page(int index);
    // The selected page and the log's are built with the screen, the rest
    // right after its first frame or as soon as the link stirs, whichever
    // comes first: still at start-up, before any device value or
    // connection, but not in the way of the first frame.
    void buildPages();
    bool allPagesBuilt() const { return m_allBuilt; }
    QWidget* pageArea() const { return m_pageArea; }
    QWidget* overlay() const { return m_overlay; }
    QWidget* demoBanner() const;
    // The page area's target opacity (the fade may still be running).
    qreal pageOpacityTarget() const { return m_opacityTarget; }
    qreal pageOpacity() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static bool builtWithScreen(int index);
    void refresh();

    NeumorphicNavRail* m_rail = nullptr;
    QList<RailDestination*> m_destinations;
    DemoModeBanner* m_banner = nullptr;
    QWidget* m_pageArea = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_overlay = nullptr;
    PageDim* m_dim = nullptr;
    QVariantAnimation* m_fade = nullptr;
    qreal m_opacityTarget = 1.0;
    bool m_allBuilt = false;
    int m_selected = 0;
    bool m_extended = false;
};

} // namespace velto
