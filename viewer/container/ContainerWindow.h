// kalvex-container's window: the embedded objects drawn side by side as their pictures, a double
// click activates one in place (its server's view, toolbars and menu inside the object's area),
// a click beside it or Esc in it ends the activation, and File saves every object into one
// compound file.
#pragma once

#include "viewer/container/ContainerDocument.h"

#include <QMainWindow>

#include <string>
#include <vector>

class QWidget;

class ContainerWindow : public QMainWindow {
public:
    // `server`: the kalvex program the objects run in.
    explicit ContainerWindow(QString server);
    ~ContainerWindow() override;

    ContainerDocument& Document() { return m_document; }
    // The area of object `index` in the canvas.
    static QRect SiteRect(int index);
    // The native window an active object shows in (made on first use).
    QWidget* SiteWindow(int index);
    bool IsModified() const { return m_bModified; }

    // The commands, also for scripts and tests; false (with a message box) on failure.
    bool InsertNewObject();
    bool InsertObjectFromFile(const std::string& path);
    bool OpenFile(const std::string& path);
    bool SaveFile(const std::string& path);
    bool ActivateObject(int index);
    void DeactivateObject(int index);
    // The object whose area holds `point`, or -1.
    int ObjectAt(const QPoint& point) const;
    int ActiveObject() const;

    static constexpr int kSite = 420;
    static constexpr int kMargin = 20;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class Canvas;
    bool AddObject(std::string bytes);
    void Watch(int index);
    void ObjectChanged(int index);
    void Report(const std::string& text);
    bool AskToSave();
    void UpdateTitle();

    ContainerDocument m_document;
    Canvas* m_pCanvas;
    std::vector<QWidget*> m_sites;
    std::string m_path;
    bool m_bModified = false;
};
