#pragma once

#include "app/pages/scrolled_page.h"

class QFrame;

namespace velto {

class VideoFormatSelectionSection;

// The System page: the signal-flow overview across the width, and below it
// the analog format card beside the sync card, 7 : 5, both as tall as the
// taller. The grid unit follows the page's width; the page scrolls
// vertically only.
class SystemPage : public ScrolledPage {
    Q_OBJECT
public:
    explicit SystemPage(QWidget* parent = nullptr);

    // Where the signal-flow overview goes.
    QFrame* overviewSlot() const { return m_overviewSlot; }
    // Where the sync card goes, the right cell of the lower row.
    QFrame* syncSettingsSlot() const { return m_syncSlot; }
    VideoFormatSelectionSection* videoFormat() const { return m_videoFormat; }
    QWidget* lowerRow() const { return m_lowerRow; }

private:
    QFrame* m_overviewSlot;
    QFrame* m_syncSlot;
    VideoFormatSelectionSection* m_videoFormat;
    QWidget* m_lowerRow;
};

} // namespace velto
