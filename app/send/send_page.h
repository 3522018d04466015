#pragma once

#include "app/link/placeholder_page.h"

namespace velto {

// The page of one send (1, 2 or 3); its content lives under "send/<n>".
class SendPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit SendPage(int sendNumber, QWidget* parent = nullptr);

    int sendNumber() const { return m_sendNumber; }
    QString addressSegment() const { return QStringLiteral("send/%1").arg(m_sendNumber); }
    QString dacSegment() const { return QStringLiteral("dac/%1").arg(m_sendNumber); }

private:
    int m_sendNumber;
};

} // namespace velto
