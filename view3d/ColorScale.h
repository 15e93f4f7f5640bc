#pragma once

#include "view3d/DisplayComponent.h"

#include <array>
#include <memory>
#include <string>

namespace logger {
class RecordSet;
}

namespace view3d {

// The ribbon's colour legend in the overlay: a vertical gradient with the ribbon's mapping
// (highest values at the top), a histogram strip of the colouring variable beside it and
// six value labels from max at the top to min at the bottom. Nothing without a variable.
class ColorScale : public DisplayComponent {
public:
    static constexpr int alpha = 200;

    void SetRect(int left, int top, int right, int bottom) override;
    void Render2D() override;
    void CreateDeviceObjects();
    void ReleaseDeviceObjects();

    // Set by the view before CreateDeviceObjects.
    const logger::RecordSet* recordSet = nullptr;
    int colorVariable = -1;
    double lowerFraction = 0.05;
    double upperFraction = 0.95;

    double Min() const { return min; }
    double Max() const { return max; }
    const std::shared_ptr<platform::render::Texture>& Gradient() const { return gradient; }
    const std::shared_ptr<platform::render::Texture>& Histogram() const { return histogram; }

    // The six label texts of a range, top (max) to bottom (min).
    static std::array<std::string, 6> LabelTexts(double min, double max);
    // The histogram texture of 253 counts normalised to 0..1 (count 0 at the bottom).
    static std::shared_ptr<platform::render::Texture> MakeHistogram(const std::array<double, 253>& counts);
    static std::shared_ptr<platform::render::Texture> MakeGradient();

private:
    std::shared_ptr<platform::render::Texture> gradient;
    std::shared_ptr<platform::render::Texture> histogram;
    std::shared_ptr<platform::render::VertexBuffer> quad;
    std::array<std::shared_ptr<platform::render::Texture>, 6> labels;
    double min = 0.0;
    double max = 0.0;
    int x = 0, y = 0, width = 0, height = 0;
};

} // namespace view3d
