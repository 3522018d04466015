#include "app/pages/mixer_page.h"

namespace velto {

MixerPage::MixerPage(QWidget* parent)
    : PlaceholderPage(QStringLiteral("Mixer"), parent)
{
}

} // namespace velto
