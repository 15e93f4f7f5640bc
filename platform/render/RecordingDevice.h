#pragma once

#include "platform/render/Device.h"

#include <vector>

namespace platform::render {

// A device that draws nothing and remembers every call, for tests of the components.
class RecordingDevice : public Device {
public:
    struct DrawCall {
        Primitive primitive;
        VertexFormat format;
        const VertexBuffer* buffer;
        int start;
        int count;
        RenderState state;
    };

    void Clear(std::uint32_t argb) override { clears.push_back(argb); }
    void Draw(Primitive primitive, const VertexBuffer& buffer, int start, int count) override
    {
        draws.push_back({primitive, buffer.Format(), &buffer, start, count, State()});
    }

    std::vector<std::uint32_t> clears;
    std::vector<DrawCall> draws;
};

} // namespace platform::render
