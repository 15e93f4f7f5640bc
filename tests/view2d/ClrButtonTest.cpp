/*
 * Paints a CClrButton into an image and samples single pixels. The face shows the set colour only
 * while enabled, ResetColors brings back the palette face, and a pushed button draws a sunken
 * edge. The colour-reference helpers are checked on their byte order.
 */
#include "view2d/ClrButton.h"

#include "tests/support/QtTestApp.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

QImage Paint(CClrButton& button)
{
    return button.grab().toImage();
}

}  // namespace

TEST(ClrButton, FaceShowsTheColourOnlyWhileEnabled)
{
    testsupport::QtTestApp();
    CClrButton button;
    button.resize(60, 20);
    button.setAutoDefault(false);
    // In this byte order the low byte is red, so 0x000000FF is pure red (see the last test).
    button.SetColor(0x000000FF, 0x000000FF);  // red as stored in a layout
    // Read before painting so the disabled and reset faces can be compared with the palette's own
    // button colour.
    const QRgb face = button.palette().color(QPalette::Active, QPalette::Button).rgb();

    EXPECT_EQ(Paint(button).pixel(30, 10), QColor(Qt::red).rgb());
    button.setEnabled(false);
    EXPECT_EQ(Paint(button).pixel(30, 10), face);
    button.setEnabled(true);
    button.ResetColors();
    EXPECT_EQ(Paint(button).pixel(30, 10), face);
}

TEST(ClrButton, PushedShowsTheSunkenOutline)
{
    testsupport::QtTestApp();
    CClrButton button;
    button.resize(60, 20);
    button.setAutoDefault(false);
    button.SetColor(0x00FFFFFF, 0x00FFFFFF);
    const QPalette& p = button.palette();
    // Pixel (0,0) is the outermost edge: Light when raised, Shadow then Mid when pushed.
    EXPECT_EQ(Paint(button).pixel(0, 0), p.color(QPalette::Light).rgb());  // raised: highlight edge
    button.setDown(true);
    const QImage pushed = Paint(button);
    EXPECT_EQ(pushed.pixel(0, 0), p.color(QPalette::Shadow).rgb());
    EXPECT_EQ(pushed.pixel(1, 1), p.color(QPalette::Mid).rgb());
    EXPECT_EQ(pushed.pixel(30, 10), QColor(Qt::white).rgb());
}

TEST(ClrButton, ColourRefOrderIsBlueGreenRed)
{
    EXPECT_EQ(ColorRefToQColor(0x00336699), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(QColorToColorRef(QColor(0x99, 0x66, 0x33)), 0x00336699u);
}
