#pragma once

#include <QColor>
#include <QPushButton>

#include <cstdint>

// A push button whose whole face shows a colour, with a classic raised / sunken frame and
// its own disabled look (the button face), which is how the data browser shows that no
// leaf is selected.
class CClrButton : public QPushButton {
    Q_OBJECT
public:
    explicit CClrButton(QWidget* parent = nullptr);

    // Colours as stored in a layout (0x00BBGGRR).
    void SetColor(std::uint32_t textColor, std::uint32_t color);
    void ResetColors();

    QColor FaceColor() const { return isEnabled() ? color_ : disabledColor_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor textColor_;
    QColor color_;
    QColor disabledColor_;
    QColor lightColor_;
    QColor highlightColor_;
    QColor shadowColor_;
    QColor darkShadowColor_;
};

QColor ColorRefToQColor(std::uint32_t colorRef);
std::uint32_t QColorToColorRef(const QColor& color);
