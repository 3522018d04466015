/*
 * Sets the palette of the whole application and builds the top content widget, which holds a
 * single MyHomePage filling it to the edges. applyAppTheme() works on QApplication and so needs
 * the application object to exist; widgets without colours of their own take theirs from it.
 */
#include "app/shell/my_app.h"

#include "app/shell/my_home_page.h"
#include "app/controls/common/palette.h"

#include <QApplication>
#include <QPalette>
#include <QVBoxLayout>

namespace velto {

void applyAppTheme()
{
    QPalette p;
    const QColor primary(palette::kPrimary);
    const QColor secondary(palette::kSecondary);
    const QColor surface(palette::kSurface);
    const QColor background(0x12, 0x12, 0x12);
    const QColor page(0x1C, 0x1C, 0x1E);
    // All three groups get the same colours, so a window that loses focus doesn't change its look.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, page);
        p.setColor(group, QPalette::WindowText, Qt::white);
        p.setColor(group, QPalette::Base, background);
        p.setColor(group, QPalette::AlternateBase, surface);
        p.setColor(group, QPalette::Text, Qt::white);
        p.setColor(group, QPalette::Button, surface);
        p.setColor(group, QPalette::ButtonText, Qt::white);
        p.setColor(group, QPalette::Highlight, primary);
        p.setColor(group, QPalette::HighlightedText, Qt::black);
        p.setColor(group, QPalette::Link, secondary);
        p.setColor(group, QPalette::ToolTipBase, surface);
        p.setColor(group, QPalette::ToolTipText, Qt::white);
        p.setColor(group, QPalette::PlaceholderText, secondary);
    }
    // These have to follow the loop, which has just written white for the Disabled group too.
    // fromRgba() keeps the alpha of the constant, which the QColor constructor from a QRgb would
    // drop.
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor::fromRgba(palette::kDisabledText));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgba(palette::kDisabledText));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor::fromRgba(palette::kDisabledText));
    QApplication::setPalette(p);
    // The dialogs take their look themselves (styleDialog).
    QApplication::setApplicationDisplayName(QString());
}

MyApp::MyApp(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VELTO"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MyHomePage(this));
}

} // namespace velto
