/*
 * Builds the layout editor's leaf labels, testing the index rather than the name, so a variable
 * with index -1 reads "[none]" even when a name is stored.
 */
#include "view2d/DrawDesc.h"

namespace view2d {

namespace {
const char* const noVariable = "[none]";
}

std::string XVariableLabel(const DrawDesc& desc)
{
    return desc.varXIndex == -1 ? std::string(noVariable) : desc.varXName;
}

std::string YVariableLabel(const DrawDesc& desc)
{
    return desc.varYIndex == -1 ? std::string(noVariable) : desc.varYName;
}

std::string LeafLabel(const DrawDesc& desc)
{
    if (IsXYMode(desc.mode))
        return XVariableLabel(desc) + " x " + YVariableLabel(desc);
    if (IsTimePlotMode(desc.mode) || IsSpectrumMode(desc.mode))
        return YVariableLabel(desc);
    // A mode outside all three ranges, such as 7, gets an empty label.
    return {};
}

}  // namespace view2d
