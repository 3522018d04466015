#pragma once

#include "app/controls/layout/placeholder_page.h"

namespace velto {

class SystemPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit SystemPage(QWidget* parent = nullptr);
};

} // namespace velto
