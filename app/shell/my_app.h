#pragma once

#include <QWidget>

namespace velto {

// The application's theme on the toolkit's stock controls and dialogs.
void applyAppTheme();

// The root application element: the theme and, under it, the home screen.
class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(QWidget* parent = nullptr);
};

} // namespace velto
