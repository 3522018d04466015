#pragma once

#include "app/send/bind_once.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace velto {

class OscPathSegment;
class RegionChip;
class ShapeSelection;

// The "Text" tab of the Shape card: one of the four text regions at a time,
// chosen by the region tabs, every control bound below
// "text/region/<r>". A region that carries a sprite cannot be chosen. The
// current region follows the text region selected on the canvas, and
// showing the card makes the text selection current.
class SendText : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRegions = 4;

    explicit SendText(QWidget* parent = nullptr);
    ~SendText() override;

    int region() const { return m_region; }
    // Region r's tab, r = 1 to 4.
    RegionChip* tab(int r) const;
    // The current region's segment "region/<r>" of the body and of the
    // header's layer dropdown.
    OscPathSegment* body() const { return m_body; }
    OscPathSegment* layerSlot() const { return m_layerSlot; }

    void selectRegion(int r);

private:
    void bind();
    // Takes the selection of where the card now is; whether it changed to one.
    bool followSelection();
    void afterFirstFrame();
    void onSel();
    void setRegion(int r);
    void refreshTabs();
    void buildRegion();
    void bindRegion();
    QWidget* buildBody();

    int m_region = 1;
    BindOnce m_bindOnce{[this] { bind(); }};
    QPointer<ShapeSelection> m_selection;
    QWidget* m_column;
    QWidget* m_header;
    QWidget* m_layerHost = nullptr;
    QList<RegionChip*> m_tabs;
    QPointer<OscPathSegment> m_layerSlot;
    QPointer<OscPathSegment> m_body;
};

} // namespace velto
