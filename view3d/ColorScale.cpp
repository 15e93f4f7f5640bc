/*
 * Builds and draws the overlay's colour legend. CreateDeviceObjects reads the colouring variable's
 * distribution from the record set and takes the lower and upper quantiles as the range. From
 * these it makes the gradient, the histogram strip and six label textures. Render2D draws them in
 * the rectangle given by SetRect and draws nothing until the gradient exists. ReleaseDeviceObjects
 * drops every texture, and the next CreateDeviceObjects builds them again.
 */
#include "view3d/ColorScale.h"

#include "core/CLocale.h"
#include "core/Color.h"
#include "core/RecordSet.h"
#include "platform/render/Shapes.h"
#include "view3d/TextureDrawer.h"

#include <QFont>

#include <algorithm>

namespace view3d {

using namespace platform::render;

void ColorScale::SetRect(int left, int top, int right, int bottom)
{
    x = left;
    y = top;
    width = right - left;
    height = bottom - top;
}

std::shared_ptr<Texture> ColorScale::MakeGradient()
{
    auto texture = std::make_shared<Texture>(1, 256);
    // Texel i takes the colour of value i/256, so the strip spans 0 up to 255/256 in 256 steps.
    for (int i = 0; i < 256; ++i)
        texture->SetTexel(0, i, ValueToColor(i / 256.0, alpha));
    return texture;
}

std::shared_ptr<Texture> ColorScale::MakeHistogram(const std::array<double, 253>& counts)
{
    // Alpha sits in the top byte; white adds all three colour bytes to the black pixel.
    constexpr std::uint32_t black = std::uint32_t(alpha) << 24;
    constexpr std::uint32_t white = black | 0xFFFFFF;
    // The texture is 33 columns by 255 rows: rows 0 and 254 and column 31 form a black frame
    // around 253 bin rows.
    auto texture = std::make_shared<Texture>(33, 255);
    for (int c = 0; c < 33; ++c) {
        texture->SetTexel(c, 0, black);
        texture->SetTexel(c, 254, black);
    }
    for (int r = 1; r <= 253; ++r) {
        // Row r shows bin 253 - r, so bin 0 lands on row 253 and bin 252 on row 1. A bin at 0.5
        // gives filled = 16, which paints columns 0 to 15 black.
        const double count = counts[std::size_t(253 - r)];
        const int filled = int(32.0 * std::clamp(count, 0.0, 1.0));
        for (int c = 0; c <= 30; ++c)
            texture->SetTexel(c, r, c < filled ? black : white);
        texture->SetTexel(31, r, black);
        // Column 32 is the strip's right margin: left white like the empty bins.
        texture->SetTexel(32, r, white);
    }
    return texture;
}

void ColorScale::CreateDeviceObjects()
{
    if (colorVariable == -1 || !recordSet)
        return;
    // The quantiles set the legend's range, so values outside the default 5% to 95% band do not
    // stretch it.
    const auto stats = recordSet->GetScalarStats(colorVariable);
    min = stats->distribution.Quantile(lowerFraction);
    max = stats->distribution.Quantile(upperFraction);
    gradient = MakeGradient();

    std::array<double, 253> counts{};
    stats->distribution.GetHistogram(counts, lowerFraction, upperFraction);
    double largest = 0.0;
    for (double c : counts)
        largest = std::max(largest, c);
    // Dividing by the largest bin makes the tallest bar 1, so its row is filled. Counts that are
    // all zero stay zero and leave every row empty.
    if (largest > 0.0)
        for (double& c : counts)
            c /= largest;
    histogram = MakeHistogram(counts);
    quad = TextureDrawer::MakeUnitQuad();

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setBold(true);
    const auto texts = LabelTexts(min, max);
    for (std::size_t i = 0; i < texts.size(); ++i)
        labels[i] = MakeTextTexture(QString::fromStdString(texts[i]), font, 0xFF000000);
}

void ColorScale::ReleaseDeviceObjects()
{
    gradient.reset();
    histogram.reset();
    quad.reset();
    labels = {};
}

std::array<std::string, 6> ColorScale::LabelTexts(double min, double max)
{
    std::array<std::string, 6> texts;
    // i = 0 is max and i = 5 is min: for the range 10 to 20 the texts run 20.0, 18.0, 16.0, 14.0,
    // 12.0, 10.0.
    for (int i = 0; i <= 5; ++i)
        texts[std::size_t(i)] = clocale::Format("%2.1f", min + (max - min) * (1.0 - i / 5.0));
    return texts;
}

void ColorScale::Render2D()
{
    if (!gradient || colorVariable == -1 || !device || !quad)
        return;
    device->SetAmbientSource(ColorSource::Material);
    device->SetLighting(false);
    device->SetTexture(gradient);
    // The quad is a unit square, so scaling it by width and height and then translating it places
    // it over the rectangle.
    device->SetView(Matrix::Scaling(float(width), float(height), 1.0f) * Matrix::Translation(float(x), float(y), 0.0f));
    device->Draw(Primitive::TriangleStrip, *quad, 0, 2);
    if (histogram) {
        device->SetTexture(histogram);
        // The histogram strip sits just right of the gradient and is 33 pixels wide, one pixel per
        // texture column.
        device->SetView(Matrix::Scaling(33.0f, float(height), 1.0f) *
                        Matrix::Translation(float(x + width), float(y), 0.0f));
        device->Draw(Primitive::TriangleStrip, *quad, 0, 2);
    }
    for (int i = 0; i <= 5; ++i) {
        const auto& label = labels[std::size_t(i)];
        if (!label)
            continue;
        // Label i sits at the i-th fifth of the height, in LabelTexts' order, drawn 30 pixels left
        // of the gradient and 7 pixels up.
        const int ty = int(y + height * i / 5.0);
        device->SetTexture(label);
        device->SetView(Matrix::Scaling(float(label->Width()), float(label->Height()), 1.0f) *
                        Matrix::Translation(float(x - 30), float(ty - 7), 0.0f));
        device->Draw(Primitive::TriangleStrip, *quad, 0, 2);
    }
}

} // namespace view3d
