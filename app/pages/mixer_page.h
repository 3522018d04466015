#pragma once

#include "app/controls/layout/placeholder_page.h"

namespace velto {

class MixerPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit MixerPage(QWidget* parent = nullptr);
};

} // namespace velto
