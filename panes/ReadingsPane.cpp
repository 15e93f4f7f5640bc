/*
 * Wraps the readings window in a document-mode tab widget with tabs at the bottom, filling the
 * pane without margins.
 */
#include "panes/ReadingsPane.h"

#include "panes/ReadingsWnd.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace readings {

CReadingsPane::CReadingsPane(ObservableValue<platform::View*>& activeView, QWidget* parent)
    : QWidget(parent), tabs(new QTabWidget(this)), window(new CReadingsWnd(activeView))
{
    tabs->setObjectName(QStringLiteral("1"));
    tabs->setTabPosition(QTabWidget::South);
    tabs->setDocumentMode(true);
    tabs->setTabsClosable(false);
    // addTab reparents the window, which was created without a parent, to the tab widget.
    tabs->addTab(window, QStringLiteral("Readings"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(tabs);
}

} // namespace readings
