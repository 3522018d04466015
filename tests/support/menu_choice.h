#pragma once

// Picks a row of a dropdown's menu the way a user does: a click on the
// dropdown's button, then a click on the row.
#include "app/controls/inputs/neumorphic_dropdown.h"
#include "app/controls/inputs/neumorphic_menu.h"

#include <QTest>

namespace velto::test {

inline void chooseFromMenu(NeumorphicDropdownBase* dropdown, int row)
{
    QWidget* button = dropdown->button();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    NeumorphicMenu* menu = dropdown->menu();
    QVERIFY(menu);
    const QPoint at = menu->rowGeometry(row).center();
    QWidget* target = menu->childAt(at);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(menu, at));
}

} // namespace velto::test
