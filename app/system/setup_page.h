#pragma once

#include "app/link/placeholder_page.h"

namespace velto {

// The Setup page; `active` is true while its destination is selected.
class SetupPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit SetupPage(QWidget* parent = nullptr);

    bool active() const { return m_active; }
    void setActive(bool active);

private:
    bool m_active = false;
};

} // namespace velto
