#pragma once

#include "platform/framework/View.h"

// The document's window until a plot view takes its place: the document's title and its
// record count, so a pilot sees that a flight is being recorded.
class PlainView : public platform::View {
    Q_OBJECT
public:
    explicit PlainView(QWidget* parent = nullptr);

protected:
    void OnDraw(QPainter& painter) override;
    void OnUpdate(platform::View* sender, long hint) override;
};
