#pragma once

#include "app/controls/layout/placeholder_page.h"

namespace velto {

class OscPathSegment;

// The page of one send (1, 2 or 3); its content lives under "send/<n>".
class SendPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit SendPage(int sendNumber, QWidget* parent = nullptr);

    int sendNumber() const { return m_sendNumber; }
    // Controls placed here bind under "/send/<n>/".
    OscPathSegment* content() const { return m_content; }

private:
    int m_sendNumber;
    OscPathSegment* m_content;
};

} // namespace velto
