/*
 * Defines the constructor and destructor of a QObject that announces changes.
 */
#include "app/controls/lighting_settings.h"

namespace velto {

LightingSettings::LightingSettings(QObject* parent)
    : QObject(parent)
{
}

LightingSettings::~LightingSettings() = default;

} // namespace velto
