/*
 * Paints a centred text summary of the attached document: its title, its record count and, while
 * the document is online, its last data time. It repaints whenever the document notifies its
 * views.
 */
#include "app/PlainView.h"

#include "app/QBRGSDoc.h"

#include <QPainter>

PlainView::PlainView(QWidget* parent)
    : platform::View(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void PlainView::OnUpdate(platform::View* sender, long hint)
{
    update();
}

void PlainView::OnDraw(QPainter& painter)
{
    // A view attached to another document type, or to none, draws nothing.
    auto* document = dynamic_cast<CQBRGSDoc*>(GetDocument());
    if (!document)
        return;
    const std::size_t records = document->pack()->recordSet->RecordCount();
    QString text = document->GetTitle() + "\n\n" + QString("Records: %1").arg(records);
    if (document->online())
        text += QString("\nOnline, last data time %1 s").arg(document->lastDataTime(), 0, 'f', 2);
    QFont font = painter.font();
    // Scales the painter's current font by 1.4, so 10 pt becomes 14 pt.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter, text);
}
