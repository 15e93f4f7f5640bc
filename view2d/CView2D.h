#pragma once

#include "document/ActivableView.h"
#include "document/ObservableValue.h"
#include "platform/framework/View.h"
#include "view2d/DrawTreeNode.h"
#include "view2d/PlotRenderer.h"
#include "view2d/ViewState.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include <optional>

class CQBRGSDoc;
class DocumentPack;
class QPrinter;

namespace view2d {

// The printer of Print Setup, shared by every view as the application's printer is: the
// direct print command prints to it as it is set.
QPrinter& SharedPrinter();

// Commands of the view's context menu (menu 326).
namespace command2d {
inline constexpr platform::CommandId Variables = 32852;
inline constexpr platform::CommandId Refresh5Hz = 32886;
inline constexpr platform::CommandId Refresh10Hz = 32888;
inline constexpr platform::CommandId Refresh20Hz = 32889;
inline constexpr platform::CommandId Refresh50Hz = 32890;
inline constexpr platform::CommandId RefreshMax = 32891;
inline constexpr platform::CommandId ScrollToEnd = 32880;
inline constexpr platform::CommandId TimeOfDay = 32872;
inline constexpr platform::CommandId SampleNumber = 32874;
} // namespace command2d

// The 2D plot view: one document's records as a layout of plot panels over a time window
// that scrolls (scroll bar, wheel), zooms (Ctrl + wheel, up to 64x), follows live data at
// a chosen refresh rate, and shows the document's two cursors, which the mouse drags.
// The time geometry is a ViewState, the drawing a PlotRenderer; paint() draws the view
// into any painter (widget, image, printer).
class CView2D : public platform::View, public view::ActivableView {
    Q_OBJECT
public:
    explicit CView2D(QWidget* parent = nullptr);
    ~CView2D() override;

    CQBRGSDoc* GetDocument() const;

    const Layout& layout() const { return layout_; }
    // Sets the layout, repaints and fires layoutChanged.
    void SetLayout(const Layout& layout);
    boost::signals2::signal<void()> layoutChanged;

    const ViewState& state() const { return state_; }
    double refreshPeriod() const { return refreshPeriod_; }
    int timeUnit() const { return timeUnit_; }
    bool scrollToEnd() const { return scrollToEnd_; }
    // The live refresh timer's period in ms, 0 when there is none.
    int refreshTimerMs() const { return timerId_ ? timerMs_ : 0; }

    // The whole view at size into painter: background, time axis, layout, cursors.
    void paint(QPainter& painter, QSize size);
    // The view scaled onto the printer's page, keeping its proportions. False when the
    // printer cannot start (no printer, or a file it cannot write).
    bool PrintTo(QPrinter& printer);

    void OnInitialUpdate() override;
    void OnUpdate(platform::View* sender, long hint) override;
    void OnActivateView(bool activate, platform::View* activated, platform::View* deactivated) override;
    void OnHScroll(platform::ScrollCode code, int trackPos) override;

protected:
    void OnDraw(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RegisterCommands();
    void SetRefreshPeriod(double seconds);
    void RestartTimer();
    void KillTimer();
    void UpdateScrollBar();
    void UpdateDataRange();
    void RepaintCursorStrip(double oldTime, double newTime);
    void CancelDrag();
    void UpdateMouseCursor(int x);
    void ShowContextMenu(const QPoint& globalPos);
    void OnVariables();
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();
    void OnFilePrintSetup();
    ObservableValue<double>* DraggedCursor() const;

    ViewState state_;
    PlotStyle style_;
    Layout layout_;
    boost::shared_ptr<DocumentPack> pack_;
    boost::signals2::scoped_connection cursor1Connection_;
    boost::signals2::scoped_connection cursor2Connection_;
    int timeUnit_ = 0;
    int dragCursor_ = 0;
    std::optional<double> dragStartValue_;
    QPoint pressPoint_;
    bool scrollToEnd_ = false;
    double refreshPeriod_ = 0.0;
    int timerId_ = 0;
    int timerMs_ = 0;
};

} // namespace view2d
