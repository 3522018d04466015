#pragma once

#include "app/controls/layout/placeholder_page.h"

namespace velto {

class ReturnPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit ReturnPage(QWidget* parent = nullptr);
};

} // namespace velto
