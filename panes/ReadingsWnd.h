#pragma once

#include "document/ObservableValue.h"
#include "panes/DisplayItem.h"
#include "panes/ReadingsGeometry.h"
#include "panes/ReadingsLayout.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include <QFont>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class DocumentPack;
class QScrollBar;

namespace platform {
class View;
class Document;
}

namespace readings {

class PushItemUpdater;

// The readings tree of the active 2D view: a title row, the group "Cursors" (both cursors'
// sample positions and times and their differences) and the group "Plots" (each time-plot
// variable at both cursors and the difference). Follows the active-view observable, the shown
// view's layout and the document's cursors; remembers per view its splitters, scroll position
// and open groups, and forgets them with the view or its document.
class CReadingsWnd : public QWidget, public ItemWindow {
    Q_OBJECT
public:
    explicit CReadingsWnd(ObservableValue<platform::View*>& activeView, QWidget* parent = nullptr);
    ~CReadingsWnd() override;

    void OnActiveViewChanged(const ObservableValue<platform::View*>::Event& event);
    void OnLayoutChanged();
    void OnCursor1Changed();
    void OnCursor2Changed();

    // ItemWindow
    int Splitter(int k) const override { return splitters.At(k); }
    int ClientWidth() const override;
    int ScrollPos() const override;
    void InvalidateClient(const QRect& rect) override;

    const std::shared_ptr<DisplayItem>& Root() const { return root; }
    const std::vector<std::shared_ptr<DisplayItem>>& PlotRows() const { return plotRows; }
    QScrollBar* ScrollBar() const { return scrollBar; }
    std::size_t RememberedViews() const { return layouts.size(); }
    // What a lost mouse capture does during a splitter drag: the splitter goes back.
    void CancelDrag();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void SaveAndClear();
    void GetLayoutForView(platform::View* view);
    void Rebuild(platform::View* view);
    // Range from the tree, page from the window; the position the given one or, without one,
    // the bar's own, clamped to the new range.
    void UpdateScrollBar(std::optional<int> position = std::nullopt);
    void ForgetView(std::uint64_t viewId);
    void ForgetDocument(const platform::Document* closing);
    std::uint64_t ViewId(platform::View* view);

    ObservableValue<platform::View*>& activeView;
    QScrollBar* scrollBar;
    int dragSplitter = 0;
    PaintTools tools;
    Splitters splitters;
    int dragStartPos = 0;
    WheelAccumulator wheel;
    QFont font;
    std::shared_ptr<DisplayItem> root;
    boost::shared_ptr<DocumentPack> pack;
    const platform::Document* document = nullptr;   // compared only: the pane lets go when it closes
    std::shared_ptr<Layout> layout;
    std::shared_ptr<PushItemUpdater> byTimeUpdater;
    std::shared_ptr<PushItemUpdater> byPositionUpdater;
    std::vector<std::shared_ptr<DisplayItem>> plotRows;
    boost::signals2::scoped_connection activeViewConnection;
    boost::signals2::scoped_connection cursor1Connection;
    boost::signals2::scoped_connection cursor2Connection;
    boost::signals2::scoped_connection layoutChangedConnection;
    boost::signals2::scoped_connection documentClosingConnection;
    std::map<std::uint64_t, std::shared_ptr<Layout>> layouts;
};

} // namespace readings
