/*
 * Draws one document's records as plot panels over a time window, and handles the input around it:
 * the scroll bar, wheel scrolling and Ctrl + wheel zoom, dragging the document's two cursors, a
 * live refresh timer, the context menu's commands and printing. A ViewState holds the time
 * geometry that scrolling, zooming, hit tests and drags read and change. paint() passes that
 * state, together with the style, the layout and the document's record set, to a PlotRenderer, and
 * both the screen and the printer draw through paint(). OnInitialUpdate caches the document pack
 * and connects to the cursors' change signals; dragging needs that pack. Document hints reaching
 * OnUpdate widen the data range as records arrive and start or stop the timer as the document goes
 * online or offline.
 */
#include "view2d/CView2D.h"

#include "document/AppServices.h"
#include "document/DocumentPack.h"
#include "document/QBRGSDoc.h"
#include "document/Resource.h"
#include "platform/gdi/MemDC.h"
#include "platform/ui/UiServices.h"
#include "view2d/DataBrowser.h"
#include "view2d/TransformCache.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace view2d {

namespace {

// Qt tells no more of a failed print than that it failed, and which printer or file it went to.
void TellPrintFailed(const QPrinter& printer)
{
    // The output file name is checked before the printer name, so a print-to-file failure names
    // the file even when a printer is also set.
    QString text;
    if (!printer.outputFileName().isEmpty())
        text = QStringLiteral("The file %1 could not be written.").arg(printer.outputFileName());
    else if (!printer.printerName().isEmpty())
        text = QStringLiteral("The printer %1 could not start.").arg(printer.printerName());
    else
        text = QStringLiteral("No printer is available.");
    platform::uiServices().messageBox("Printing failed. " + text.toStdString(), "QBR-GS", platform::BoxButtons::Ok,
                                      platform::BoxIcon::Error);
}

} // namespace

// Created on the first call and deleted by a Qt post routine when the application object is torn
// down. The routine reaches the printer through this function again, which by then only returns
// the stored pointer.
QPrinter& SharedPrinter()
{
    static QPrinter* printer = [] {
        auto* made = new QPrinter(QPrinter::HighResolution);
        qAddPostRoutine([] { delete &SharedPrinter(); });
        return made;
    }();
    return *printer;
}

CView2D::CView2D(QWidget* parent)
    : platform::View(parent)
{
    // Qt does not clear the widget before a paint event, so any area that paint() leaves undrawn
    // keeps the previous content.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events arrive without a pressed button, so hovering over a cursor line can switch the
    // mouse pointer to the resize shape.
    setMouseTracking(true);
    RegisterCommands();
}

CView2D::~CView2D()
{
    // A timer still running would deliver timerEvent to a view that is being destroyed.
    KillTimer();
    ReportDestruction(this);
}

CQBRGSDoc* CView2D::GetDocument() const
{
    // Null when there is no document or it is not a CQBRGSDoc. Callers check for that, except
    // UpdateDataRange, which is reached only after OnUpdate's check.
    return dynamic_cast<CQBRGSDoc*>(platform::View::GetDocument());
}

void CView2D::RegisterCommands()
{
    using namespace command2d;
    OnCommand(Variables, [this] { OnVariables(); });
    // Periods are in seconds, so 10 Hz gives 0.1 s and a 100 ms timer. RefreshMax's 0 starts no
    // timer; OnUpdate then repaints on each appended record instead.
    const std::pair<platform::CommandId, double> rates[] = {
        {Refresh5Hz, 0.2}, {Refresh10Hz, 0.1}, {Refresh20Hz, 0.05}, {Refresh50Hz, 0.02}, {RefreshMax, 0.0}};
    for (const auto& [id, period] : rates) {
        // Structured bindings cannot be captured directly in C++17, so each lambda copies period
        // by init-capture.
        OnCommand(id, [this, period = period] { SetRefreshPeriod(period); });
        // Only while online is a rate offered, and the current rate is checked and disabled.
        // Offline, no rate is checked.
        OnUpdateCommand(id, [this, period = period](platform::CommandUi& ui) {
            const bool online = GetDocument() && GetDocument()->online();
            ui.Enable(online && refreshPeriod_ != period);
            ui.SetCheck(online && refreshPeriod_ == period);
        });
    }
    OnCommand(ScrollToEnd, [this] {
        const bool online = GetDocument() && GetDocument()->online();
        // This toggles follow mode; when the document is offline it always turns follow mode off.
        scrollToEnd_ = online && !scrollToEnd_;
    });
    OnUpdateCommand(ScrollToEnd, [this](platform::CommandUi& ui) {
        const bool online = GetDocument() && GetDocument()->online();
        ui.Enable(online);
        ui.SetCheck(online && scrollToEnd_);
    });
    // timeUnit_ 0 is time of day and 1 is the sample number, as the renderer receives it.
    for (const auto& [id, unit] : {std::pair{TimeOfDay, 0}, std::pair{SampleNumber, 1}}) {
        OnCommand(id, [this, unit = unit] {
            // Choosing the unit already in use skips the repaint.
            if (timeUnit_ == unit)
                return;
            timeUnit_ = unit;
            update();
        });
        OnUpdateCommand(id, [this, unit = unit](platform::CommandUi& ui) {
            ui.Enable();
            ui.SetCheck(timeUnit_ == unit);
        });
    }
    OnCommand(commandid::FilePrint, [this] { OnFilePrint(); });
    OnCommand(commandid::FilePrintDirect, [this] { OnFilePrintDirect(); });
    OnCommand(commandid::FilePrintPreview, [this] { OnFilePrintPreview(); });
    OnCommand(commandid::FilePrintSetup, [this] { OnFilePrintSetup(); });
}

void CView2D::SetLayout(const Layout& layout)
{
    layout_ = layout;
    update();
    // Listeners are notified after the repaint has been scheduled, with layout_ already replaced.
    layoutChanged();
}

void CView2D::paint(QPainter& painter, QSize size)
{
    // The painted size goes into the state first, so the renderer maps times to this size's
    // pixels.
    state_.SetClientSize(size.width(), size.height());
    const CQBRGSDoc* document = GetDocument();
    if (!document) {
        // Without a document only the background is drawn.
        painter.fillRect(QRect(QPoint(0, 0), size), style_.backgroundColor);
        return;
    }
    const DocumentPack& pack = *document->pack();
    // A new renderer is made for each paint, so it always sees the current records, state and time
    // unit.
    PlotRenderer renderer(*pack.recordSet, state_, style_, appServices().fftCache, timeUnit_);
    renderer.Paint(painter, layout_, pack.cursor1.Get(), pack.cursor2.Get());
}

void CView2D::OnDraw(QPainter& painter)
{
    MemDC dc(painter);
    paint(*dc, size());
}

bool CView2D::PrintTo(QPrinter& printer)
{
    QPainter painter;
    // begin() fails when no printer is available or the output file cannot be opened; the caller
    // reports that case.
    if (!painter.begin(&printer))
        return false;
    // A view that has no size yet, for example one never shown, prints at a fixed 1000 x 700
    // logical size.
    const QSize logical = size().isEmpty() ? QSize(1000, 700) : size();
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    // One scale for both axes, the smaller ratio, keeps the proportions and fits the whole view on
    // the page. For example, a 4800 x 3600 px page and a 1000 x 700 view give min(4.8, 5.14) =
    // 4.8, which draws 4800 x 3360.
    const double scale = std::min(page.width() / logical.width(), page.height() / logical.height());
    painter.scale(scale, scale);
    paint(painter, logical);
    return painter.end();
}

void CView2D::OnInitialUpdate()
{
    platform::View::OnInitialUpdate();
    // Only the horizontal bar scrolls the time window.
    EnableScrollBarCtrl(Qt::Vertical, false);
    CQBRGSDoc* document = GetDocument();
    if (!document)
        return;
    // The pack is kept so that hit tests and drags reach the cursors without going through the
    // document again.
    pack_ = document->pack();
    // A cursor move repaints only the strip between its old and new positions, not the whole plot.
    const auto repaintStrip = [this](const ValueEvent<double>& event) {
        RepaintCursorStrip(event.oldValue, event.newValue);
    };
    // Scoped connections disconnect themselves when the view is destroyed.
    cursor1Connection_ = pack_->cursor1.changed.connect(repaintStrip);
    cursor2Connection_ = pack_->cursor2.changed.connect(repaintStrip);
    const auto [first, last] = pack_->recordSet->GetTimeRange();
    // The view starts out showing the whole data span.
    state_.dataSpan = {first, last};
    state_.timeWindow = state_.dataSpan;
    UpdateScrollBar();
}

void CView2D::OnUpdate(platform::View* sender, long hint)
{
    CQBRGSDoc* document = GetDocument();
    if (!document)
        return;
    switch (hint) {
    case CQBRGSDoc::HintRecordAppended:
        UpdateDataRange();
        // The data range is always widened. An immediate repaint happens only online, with no
        // refresh timer (period 0) and no refresh lock held; otherwise the timer repaints at its
        // rate.
        if (document->online() && refreshPeriod_ == 0 && document->refreshLockCount() <= 0)
            update();
        break;
    case CQBRGSDoc::HintWentOnline:
        // Going online restarts the timer at the current period; going offline stops it.
        RestartTimer();
        break;
    case CQBRGSDoc::HintWentOffline:
        KillTimer();
        break;
    default:
        // Any other hint repaints the whole view.
        update();
        break;
    }
}

void CView2D::UpdateDataRange()
{
    const CQBRGSDoc* document = GetDocument();
    const auto [first, last] = document->pack()->recordSet->GetTimeRange();
    // While online, the data ends at the document's last data time rather than at the record set's
    // last record time.
    const double end = document->online() ? document->lastDataTime() : last;
    const bool follow = scrollToEnd_ && document->online();
    // The scroll bar is rewritten only when the state reports that the range changed.
    if (state_.UpdateDataRange(first, end, follow))
        UpdateScrollBar();
}

void CView2D::OnActivateView(bool activate, platform::View* activated, platform::View* deactivated)
{
    if (activate)
        ReportActivation(this);
    platform::View::OnActivateView(activate, activated, deactivated);
}

void CView2D::UpdateScrollBar()
{
    const ViewState::ScrollBarState bar = state_.ScrollBar();
    // The bar always spans 0 to ViewState::scrollRange; only the page and the position come from
    // the time window.
    SetScrollInfo(Qt::Horizontal, platform::ScrollInfo{0, ViewState::scrollRange, bar.page, bar.pos});
}

void CView2D::OnHScroll(platform::ScrollCode code, int trackPos)
{
    using platform::ScrollCode;
    // The new position is computed in scroll units and kept between the minimum and the scroll
    // limit. For example, PageLeft from position 50 with a page of 20 gives 30, and from position
    // 10 it gives 0.
    const platform::ScrollInfo info = GetScrollInfo(Qt::Horizontal);
    const int limit = GetScrollLimit(Qt::Horizontal);
    int p = info.pos;
    switch (code) {
    case ScrollCode::LineLeft: if (p > info.min) --p; break;
    case ScrollCode::LineRight: if (p < limit) ++p; break;
    case ScrollCode::PageLeft: if (p > info.min) p = std::max(p - info.page, info.min); break;
    case ScrollCode::PageRight: if (p < limit) p = std::min(p + info.page, limit); break;
    case ScrollCode::ThumbPosition:
    // Thumb moves take the tracked position as given.
    case ScrollCode::ThumbTrack: p = trackPos; break;
    case ScrollCode::Left: p = info.min; break;
    case ScrollCode::Right: p = limit; break;
    default: break;
    }
    SetScrollPos(Qt::Horizontal, p);
    // The position is read back after it is set, so the time window follows what the scroll bar
    // actually holds.
    const platform::ScrollInfo now = GetScrollInfo(Qt::Horizontal);
    state_.ApplyScrollPosition(now.pos, now.page);
    update();
}

void CView2D::RepaintCursorStrip(double oldTime, double newTime)
{
    const double xOld = state_.PixelOfTime(oldTime);
    const double xNew = state_.PixelOfTime(newTime);
    // When either time has no pixel (NaN), the changed area cannot be bounded, so everything
    // repaints.
    if (std::isnan(xOld) || std::isnan(xNew)) {
        update();
        return;
    }
    // The strip runs from the floor of the lower x to one past the ceiling of the higher x,
    // clamped to [-1, width + 1]. For example, x 10.4 and 20.6 give lo 10 and hi 22, a rectangle
    // 13 px wide at x 10.
    const double lo = std::clamp(std::floor(std::min(xOld, xNew)), -1.0, width() + 1.0);
    const double hi = std::clamp(std::ceil(std::max(xOld, xNew)) + 1, -1.0, width() + 1.0);
    update(QRect(static_cast<int>(lo), 0, static_cast<int>(hi - lo) + 1, height()));
}

ObservableValue<double>* CView2D::DraggedCursor() const
{
    if (!pack_ || dragCursor_ == 0)
        return nullptr;
    // dragCursor_ 1 selects cursor1; any other non-zero value selects cursor2.
    return dragCursor_ == 1 ? &pack_->cursor1 : &pack_->cursor2;
}

void CView2D::mousePressEvent(QMouseEvent* event)
{
    // Only the left button's press point counts: a drag moves by the displacement from it,
    // and a right click during the drag must not make the cursor jump.
    if (event->button() != Qt::LeftButton || dragCursor_ != 0)
        return;
    const QPoint point = event->position().toPoint();
    // The press point is stored even when no drag starts; only a drag reads it.
    pressPoint_ = point;
    if (!pack_ || !state_.CanPlaceCursors())
        return;
    // HitTest returns 0 when neither cursor line is near x, otherwise the cursor to drag, numbered
    // as DraggedCursor expects.
    const int hit = state_.HitTest(point.x(), pack_->cursor1.Get(), pack_->cursor2.Get());
    if (hit == 0)
        return;
    // Grabbing the mouse keeps moves and the release coming to this view while the pointer is
    // outside it.
    grabMouse();
    dragCursor_ = hit;
    // The start value is the base for each move and what Escape restores.
    dragStartValue_ = DraggedCursor()->Get();
}

void CView2D::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (ObservableValue<double>* cursor = DraggedCursor(); cursor && dragStartValue_)
        cursor->Set(state_.DragTime(*dragStartValue_, point.x() - pressPoint_.x()));
    // The pointer shape is updated on every move, whether or not a drag is in progress.
    UpdateMouseCursor(point.x());
}

void CView2D::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // A right-button release opens the menu even during a drag, and the drag goes on
        // afterwards.
        ShowContextMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (dragCursor_ != 0) {
        // A left release ends the drag and leaves the cursor where it was dragged.
        releaseMouse();
        dragCursor_ = 0;
        dragStartValue_.reset();
    }
}

// Double clicks are handled here as nothing and are not passed on to the base class.
void CView2D::mouseDoubleClickEvent(QMouseEvent*)
{
}

void CView2D::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && dragCursor_ != 0) {
        // Escape is taken only while dragging; every other key goes to the base class.
        CancelDrag();
        return;
    }
    platform::View::keyPressEvent(event);
}

void CView2D::CancelDrag()
{
    if (dragCursor_ != 0) {
        releaseMouse();
        // The cursor is looked up before dragCursor_ is cleared, because DraggedCursor reads it.
        // Restoring the start value fires the cursor's change signal, which repaints the strip.
        ObservableValue<double>* cursor = DraggedCursor();
        dragCursor_ = 0;
        if (cursor && dragStartValue_)
            cursor->Set(*dragStartValue_);
        dragStartValue_.reset();
    }
}

void CView2D::UpdateMouseCursor(int x)
{
    // During a drag the resize pointer stays even when the mouse leaves the cursor line.
    bool resize = dragCursor_ != 0;
    if (!resize && pack_ && state_.CanPlaceCursors())
        resize = state_.HitTest(x, pack_->cursor1.Get(), pack_->cursor2.Get()) != 0;
    if (resize)
        setCursor(Qt::SizeHorCursor);
    else
        unsetCursor();
}

void CView2D::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const bool forward = event->angleDelta().y() > 0;
    // A positive vertical delta is forward. With Ctrl held the view zooms; otherwise it scrolls by
    // a fraction of ±0.25.
    const bool changed = (event->modifiers() & Qt::ControlModifier) ? state_.Zoom(forward)
                                                                     : state_.ScrollByFraction(forward ? 0.25 : -0.25);
    // When the state did not change, for example already at a limit, nothing is redrawn.
    if (!changed)
        return;
    UpdateScrollBar();
    update();
}

void CView2D::resizeEvent(QResizeEvent* event)
{
    platform::View::resizeEvent(event);
    // The client size is kept current so hit tests between paints use the new width.
    state_.SetClientSize(width(), height());
}

void CView2D::SetRefreshPeriod(double seconds)
{
    refreshPeriod_ = seconds;
    RestartTimer();
}

void CView2D::RestartTimer()
{
    KillTimer();
    if (refreshPeriod_ <= 0)
        return;
    // The period is rounded to whole milliseconds with a 1 ms floor; for example, 0.05 s gives 50
    // ms.
    timerMs_ = std::max(1, static_cast<int>(refreshPeriod_ * 1000 + 0.5));
    timerId_ = startTimer(timerMs_);
}

void CView2D::KillTimer()
{
    if (timerId_ != 0)
        killTimer(timerId_);
    // timerId_ 0 stands for no timer, which is also what startTimer returns when it fails.
    timerId_ = 0;
}

void CView2D::timerEvent(QTimerEvent* event)
{
    const CQBRGSDoc* document = GetDocument();
    // The timer stops itself once the document is gone or offline.
    if (!document || !document->online()) {
        KillTimer();
        return;
    }
    // While a refresh lock is held the tick is skipped but the timer keeps running.
    if (refreshPeriod_ != 0 && document->refreshLockCount() <= 0)
        update();
}

void CView2D::ShowContextMenu(const QPoint& globalPos)
{
    CQBRGSDoc* document = GetDocument();
    if (!document)
        return;
    using namespace command2d;
    QMenu menu(this);
    menu.addAction(platform::NewCommandAction(Variables, "Variables...", &menu));
    QMenu* refresh = menu.addMenu("Refresh...");
    refresh->addAction(platform::NewCommandAction(Refresh5Hz, "5 Hz", refresh));
    refresh->addAction(platform::NewCommandAction(Refresh10Hz, "10 Hz", refresh));
    refresh->addAction(platform::NewCommandAction(Refresh20Hz, "20 Hz", refresh));
    refresh->addAction(platform::NewCommandAction(Refresh50Hz, "50 Hz", refresh));
    refresh->addAction(platform::NewCommandAction(RefreshMax, "Max", refresh));
    menu.addAction(platform::NewCommandAction(ScrollToEnd, "Scroll to end", &menu));
    menu.addSeparator();
    QMenu* unit = menu.addMenu("Time scale unit");
    unit->addAction(platform::NewCommandAction(TimeOfDay, "Time [hh:mm:ss.ss]", unit));
    unit->addAction(platform::NewCommandAction(SampleNumber, "Sample number", unit));
    // The refresh lock is held until this function returns, so live redraws pause while the menu
    // is shown.
    const auto lock = document->LockRefresh();
    platform::ShowPopupMenu(menu, *this, globalPos);
}

void CView2D::OnVariables()
{
    CQBRGSDoc* document = GetDocument();
    if (!document)
        return;
    // No live redraw while the layout is being edited.
    const auto lock = document->LockRefresh();
    // The browser edits its own copy of the layout. Only an OK result replaces the view's layout,
    // and the refresh lock covers the whole modal session.
    CDataBrowser browser(*document->pack()->recordSet, layout_, state_.timeWindow.start, state_.timeWindow.stop,
                         appServices().eventsLog, this);
    if (browser.DoModal() != platform::Dialog::IdOk)
        return;
    SetLayout(browser.layout);
}

void CView2D::OnFilePrint()
{
    QPrinter& printer = SharedPrinter();
    QPrintDialog dialog(&printer, this);
    // A failure is reported only when the dialog was accepted and printing then failed.
    if (dialog.exec() == QDialog::Accepted && !PrintTo(printer))
        TellPrintFailed(printer);
}

void CView2D::OnFilePrintDirect()
{
    // A printer that cannot start (none installed, a file it cannot write) would print
    // nothing without a word: the print dialog lets the user choose another.
    if (!PrintTo(SharedPrinter()))
        OnFilePrint();
}

void CView2D::OnFilePrintPreview()
{
    QPrintPreviewDialog preview(&SharedPrinter(), this);
    // The preview renders through PrintTo on each of its paint requests; the result of PrintTo is
    // ignored there.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { PrintTo(*printer); });
    preview.exec();
}

void CView2D::OnFilePrintSetup()
{
    // Settings made here stay in the shared printer and apply to later prints and previews.
    QPageSetupDialog dialog(&SharedPrinter(), this);
    dialog.exec();
}

} // namespace view2d
