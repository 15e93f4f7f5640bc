/*
 * Tests that MemDC holds drawing made through it and copies it onto the target painter's device
 * only when it is destroyed. Its Rect is the target's clip box in logical coordinates, and only
 * that box is copied. The buffer also lands in the right place for a widget's own paint event and
 * for a child widget offset inside its window. A PDF writer's painter is used directly, with no
 * buffer. Each test starts from a white 100x80 image.
 */
#include "platform/gdi/MemDC.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TempConfigHome.h"

#include <QImage>
#include <QPdfWriter>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class MemDCTarget : public ::testing::Test {
protected:
    // The image starts white so that any pixel MemDC did not copy reads back as white, which is
    // what the checks rely on.
    MemDCTarget() { image.fill(Qt::white); }

    // Held for the fixture's life because Qt needs an application object before painters, fonts
    // and widgets are made.
    QApplication& app = testsupport::QtTestApp();
    QImage image{100, 80, QImage::Format_RGB32};
};

TEST_F(MemDCTarget, DrawingReachesTargetWhenItEnds)
{
    QPainter target(&image);
    {
        MemDC dc(target);
        EXPECT_TRUE(dc.IsMemDC());
        EXPECT_EQ(dc.Rect(), QRect(0, 0, 100, 80));
        dc->fillRect(dc.Rect(), Qt::black);
        dc->fillRect(QRect(10, 10, 5, 5), Qt::red);
        // Ending the painter releases the image so its pixel can be read while dc is still alive.
        target.end();
        EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::white)) << "nothing reaches the target before the copy";
        // The painter is restarted so that dc's destructor copies into an active painter.
        target.begin(&image);
    }
    target.end();
    EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::black));
    // Pixel (12,12) lies inside the red square at 10..14, drawn after the black fill, so the copy
    // keeps the drawing order.
    EXPECT_EQ(image.pixelColor(12, 12), QColor(Qt::red));
}

TEST_F(MemDCTarget, BufferCoversClipBoxInLogicalCoordinates)
{
    QPainter target(&image);
    // The translation and clip make the logical box (0,0,30,20) the device pixels x 20..49 and y
    // 10..29.
    target.translate(20, 10);
    target.setClipRect(QRect(0, 0, 30, 20));
    {
        MemDC dc(target);
        EXPECT_EQ(dc.Rect(), QRect(0, 0, 30, 20));
        dc->fillRect(QRect(-20, -10, 100, 80), Qt::blue);   // beyond the clip box too
        dc->fillRect(QRect(5, 5, 2, 2), Qt::green);
    }
    target.end();
    // Green at logical (5,5) lands at device (25,15) through the (20,10) translation. The blue at
    // (45,25) is still inside the box, but (5,5) and (60,50) fall outside it and stay white.
    EXPECT_EQ(image.pixelColor(25, 15), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(45, 25), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white)) << "outside the clip box";
    EXPECT_EQ(image.pixelColor(60, 50), QColor(Qt::white));
}

// Paints its whole client through a MemDC, as the views do.
class BufferedWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter target(this);
        MemDC dc(target);
        dc->fillRect(rect(), Qt::darkGreen);
        dc->fillRect(QRect(30, 20, 4, 4), Qt::yellow);
    }
};

TEST_F(MemDCTarget, WidgetPaintEventGoesThroughTheBuffer)
{
    BufferedWidget widget;
    widget.resize(100, 80);
    // render() drives BufferedWidget::paintEvent. The corner checks, down to (99,79), show that
    // the buffer covers the whole 100x80 client.
    widget.render(&image);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::darkGreen));
    EXPECT_EQ(image.pixelColor(31, 21), QColor(Qt::yellow));
    EXPECT_EQ(image.pixelColor(99, 79), QColor(Qt::darkGreen));
}

TEST_F(MemDCTarget, ChildWidgetAwayFromTheWindowOriginPaintsInItsPlace)
{
    // The paint engine's clip of a child widget is in the window's pixels, not the child's.
    QWidget window;
    window.resize(100, 80);
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(Qt::white));
    BufferedWidget child;
    child.setParent(&window);
    // Child pixel (1,1) is window (41,31), yellow child (30,20) is window (70,50), and the child's
    // last pixel (49,39) is window (89,69). Window (20,20) lies outside the child.
    child.setGeometry(40, 30, 50, 40);
    const QImage grabbed = window.grab().toImage();
    EXPECT_EQ(grabbed.pixelColor(20, 20), QColor(Qt::white));
    EXPECT_EQ(grabbed.pixelColor(41, 31), QColor(Qt::darkGreen));
    EXPECT_EQ(grabbed.pixelColor(71, 51), QColor(Qt::yellow));
    EXPECT_EQ(grabbed.pixelColor(89, 69), QColor(Qt::darkGreen));
}

TEST_F(MemDCTarget, PrintingPaintsStraightToTheTarget)
{
    // Holds the folder that the PDF file is written into for the test's duration.
    testsupport::TempFolder folder;
    QPdfWriter printer(QString::fromStdString((folder / "page.pdf").string()));
    QPainter target(&printer);
    MemDC dc(target);
    EXPECT_FALSE(dc.IsMemDC());
    // With no buffer, painter() must be the target painter itself.
    EXPECT_EQ(&dc.painter(), &target);
}

} // namespace
