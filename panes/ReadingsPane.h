#pragma once

#include "document/ObservableValue.h"

#include <QWidget>

class QTabWidget;

namespace platform {
class View;
}

namespace readings {

class CReadingsWnd;

// The "Readings" dock's contents: a flat tab control, tabs at the bottom, holding the readings
// window as its one tab "Readings".
class CReadingsPane : public QWidget {
    Q_OBJECT
public:
    explicit CReadingsPane(ObservableValue<platform::View*>& activeView, QWidget* parent = nullptr);

    CReadingsWnd& Window() const { return *window; }

private:
    QTabWidget* tabs;
    CReadingsWnd* window;
};

} // namespace readings
