#pragma once

#include "panes/PropertiesWnd.h"
#include "platform/propertygrid/PropertyGrid.h"

#include <string>

namespace panestest {

// The value text the properties pane shows for an item of a group.
inline std::string Text(const CPropertiesWnd& pane, int group, int item)
{
    return pane.Grid().ValueText(group, item).toStdString();
}

} // namespace panestest
