// The frame around the view while it is active in place inside a container's window. A foreign
// application's menu bar cannot take the server's menu, so the in-place menu (View with its
// Views and Stored Views, Help) and the two in-place toolbars, "View Modes" at the top and
// "Camera Position" at the left, sit inside the embedded area around the view. Esc (command
// 32769) asks the container to end the activation.
#pragma once

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CommandActions;
class CommandRouter;
class CMyKalvexDoc;
class CMyKalvexView;
class QToolBar;
class QWindow;

// The command of Esc while active in place: the end of the in-place activation.
constexpr int ID_CANCEL_EDIT_SRVR = 32769;

class CInPlaceFrame : public QMainWindow {
public:
    // The view of `document` is made at once; `cancel` runs on Esc.
    CInPlaceFrame(CommandRouter& router, CMyKalvexDoc* document, std::function<void()> cancel);
    ~CInPlaceFrame() override;

    // The in-place menu and toolbars; false when a bar cannot be made (the activation fails).
    bool OnCreateControlBars();
    // Shows the frame as a native child filling `container` (of `size`), with the keyboard in
    // the view.
    void ShowIn(QWindow* container, QSize size);

    CMyKalvexView* View() const { return m_pView; }
    QToolBar* ViewModesBar() const { return m_wndViewModesBar; }
    QToolBar* CameraBar() const { return m_wndCameraBar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CommandActions* m_pActions;
    CMyKalvexView* m_pView;
    QToolBar* m_wndViewModesBar = nullptr;
    QToolBar* m_wndCameraBar = nullptr;
    std::function<void()> m_cancel;
};
