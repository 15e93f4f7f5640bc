/*
 * Converts a number of primitives into the vertices a draw reads, for example 4 strip triangles
 * read 6.
 */
#include "platform/render/Device.h"

namespace platform::render {

int VerticesOf(Primitive primitive, int count)
{
    switch (primitive) {
    case Primitive::TriangleList: return 3 * count;
    case Primitive::TriangleStrip: return count + 2;
    case Primitive::LineList: return 2 * count;
    }
    return 0;
}

} // namespace platform::render
