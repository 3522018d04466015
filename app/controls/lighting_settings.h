#pragma once

#include <QObject>

namespace velto {

// The one light every surface is painted under.
class LightingSettings : public QObject {
    Q_OBJECT
public:
    explicit LightingSettings(QObject* parent = nullptr);
    ~LightingSettings() override;

signals:
    void changed();
};

} // namespace velto
