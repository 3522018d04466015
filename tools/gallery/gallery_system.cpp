// The System page as the shell shows it, at the window's default size and
// at a narrow one, and the card's condition-number readout.
#include "tools/gallery/gallery.h"

#include "app/pages/system_page.h"
#include "app/system/format/kappa_readout.h"
#include "app/system/format/analog_matrix_model.h"

#include <QPainter>

#include <limits>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_system {

namespace {

using namespace velto;

// The readout floats over a window; here it floats over a dark backdrop.
class ReadoutBackdrop : public QWidget {
public:
    ReadoutBackdrop()
    {
        const AnalogMatrixModel yuv;
        new KappaReadout(this, yuv.conditionNumber(), yuv.primaries()[1], QPointF(24, 24));
        new KappaReadout(this, 9.5, Rgb{1, 0.5, 0}, QPointF(24, 64));
        new KappaReadout(this, std::numeric_limits<double>::infinity(), Rgb{0, 0, 0}, QPointF(24, 104));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x32, 0x32, 0x36));
    }
};

} // namespace

VELTO_GALLERY_ENTRY("system_page_1200x800", 1200, 800, [] { return new velto::SystemPage; });
VELTO_GALLERY_ENTRY("system_page_900x700", 900, 700, [] { return new velto::SystemPage; });
VELTO_GALLERY_ENTRY("system_kappa_readout", 240, 130, [] { return new ReadoutBackdrop; });

} // namespace gallery_system
