#pragma once

#include "app/controls/layout/grid_provider.h"

class QFrame;
class QScrollArea;

namespace velto {

class VideoFormatSelectionSection;

// The System page: the signal-flow overview across the width, and below it
// the analog format card beside the sync card, 7 : 5, both as tall as the
// taller. The grid unit follows the page's width; the page scrolls
// vertically only.
class SystemPage : public GridProvider {
    Q_OBJECT
public:
    explicit SystemPage(QWidget* parent = nullptr);

    QScrollArea* scrollArea() const { return m_scroll; }
    // Where the signal-flow overview goes.
    QFrame* overviewSlot() const { return m_overviewSlot; }
    // Where the sync card goes, the right cell of the lower row.
    QFrame* syncSettingsSlot() const { return m_syncSlot; }
    VideoFormatSelectionSection* videoFormat() const { return m_videoFormat; }
    QWidget* lowerRow() const { return m_lowerRow; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QScrollArea* m_scroll;
    QFrame* m_overviewSlot;
    QFrame* m_syncSlot;
    VideoFormatSelectionSection* m_videoFormat;
    QWidget* m_lowerRow;
};

} // namespace velto
