#pragma once

#include <QApplication>
#include <QWidget>

namespace widgettest {

/// Shows the window and makes it the active one, so shortcuts and focus behave as on a screen.
inline bool showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    return window.isActiveWindow();
}

}  // namespace widgettest
