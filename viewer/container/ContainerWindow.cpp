// kalvex-container's window.
#include "viewer/container/ContainerWindow.h"

#include "viewer/core/PlainMessageBox.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>

// The canvas draws each object at its SiteRect and turns mouse clicks into the window's commands.
// Its parent is the window it refers to, so it never outlives it.
class ContainerWindow::Canvas : public QWidget {
public:
    explicit Canvas(ContainerWindow& window) : QWidget(&window), m_window(window) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Grey marks the space between sites, and white stands in for an object without a picture,
        // so every object's area stays visible.
        painter.fillRect(rect(), QColor(230, 230, 230));
        const auto& objects = m_window.Document().Objects();
        for (size_t i = 0; i < objects.size(); ++i) {
            const QRect site = SiteRect(static_cast<int>(i));
            const QImage& picture = objects[i]->Picture();
            if (picture.isNull())
                painter.fillRect(site, Qt::white);
            else
                painter.drawImage(site, picture);
            painter.setPen(QPen(Qt::darkGray, 1));
            // The rect grown one pixel up and left, drawn with a one-pixel pen, puts the frame
            // just outside the site: for the site at (20,20) of size 420, the lines run at x and y
            // 19 and 440.
            painter.drawRect(site.adjusted(-1, -1, 0, 0));
        }
    }
    // A double click outside every site does nothing.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        const int index = m_window.ObjectAt(event->position().toPoint());
        if (index >= 0)
            m_window.ActivateObject(index);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // A click beside the active object ends its activation.
        const int active = m_window.ActiveObject();
        // Clicks on empty canvas or on another object's area both end the activation.
        if (active >= 0 && m_window.ObjectAt(event->position().toPoint()) != active)
            m_window.DeactivateObject(active);
    }

private:
    ContainerWindow& m_window;
};

// m_document is declared, and so built, before the canvas, which reaches the document as soon as
// it paints.
ContainerWindow::ContainerWindow(QString server)
    : m_document(std::move(server)), m_pCanvas(new Canvas(*this)) {
    setObjectName("ContainerWindow");
    setCentralWidget(m_pCanvas);
    QMenu* file = menuBar()->addMenu("&File");
    // Nothing is cleared when the user cancels the question or a wanted save fails.
    file->addAction("&New", QKeySequence::New, this, [this] {
        if (AskToSave()) {
            m_document.Clear();
            m_path.clear();
            m_bModified = false;
            UpdateTitle();
            m_pCanvas->update();
        }
    });
    file->addAction("&Open...", QKeySequence::Open, this, [this] {
        if (!AskToSave())
            return;
        const QString path = QFileDialog::getOpenFileName(this, "Open", QString(),
                                                          "Container Files (*.kxc);;All Files (*)");
        if (!path.isEmpty())
            OpenFile(path.toStdString());
    });
    file->addAction("&Save", QKeySequence::Save, this, [this] {
        // Without a path, Save acts as Save As; a cancelled dialog saves nothing.
        if (m_path.empty()) {
            const QString path =
                QFileDialog::getSaveFileName(this, "Save As", QString(), "Container Files (*.kxc)");
            if (!path.isEmpty())
                SaveFile(path.toStdString());
        } else {
            SaveFile(m_path);
        }
    });
    file->addAction("Save &As...", this, [this] {
        const QString path =
            QFileDialog::getSaveFileName(this, "Save As", QString(), "Container Files (*.kxc)");
        if (!path.isEmpty())
            SaveFile(path.toStdString());
    });
    file->addSeparator();
    file->addAction("E&xit", this, [this] { close(); });
    QMenu* insert = menuBar()->addMenu("&Insert");
    insert->addAction("New &Kalvex Object", this, [this] { InsertNewObject(); });
    insert->addAction("Kalvex Object from &File...", this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, "Insert Object", QString(),
                                                          "Kalvex Files (*.qmx);;All Files (*)");
        if (!path.isEmpty())
            InsertObjectFromFile(path.toStdString());
    });
    statusBar()->showMessage("Double-click an object to edit it in place.");
    // The first size fits two sites side by side: 2 × 420 + 3 × 20 = 900 wide, and 420 + 2 × 20 +
    // 60 = 520 high.
    resize(2 * kSite + 3 * kMargin, kSite + 2 * kMargin + 60);
    UpdateTitle();
}

// The servers are ended in the body, while the window and its site windows still exist.
ContainerWindow::~ContainerWindow() {
    m_document.Clear();
}

// Sites sit in one row: index 1 gives x = 20 + 1 × (420 + 20) = 460, y = 20, with a size of 420 ×
// 420.
QRect ContainerWindow::SiteRect(int index) {
    return QRect(kMargin + index * (kSite + kMargin), kMargin, kSite, kSite);
}

// Sites for all lower indexes are made too, so m_sites[i] always lies at SiteRect(i); each gets
// its own native window so that it has an id to pass to the server.
QWidget* ContainerWindow::SiteWindow(int index) {
    while (static_cast<int>(m_sites.size()) <= index) {
        auto* site = new QWidget(m_pCanvas);
        site->setAttribute(Qt::WA_NativeWindow);
        site->setGeometry(SiteRect(static_cast<int>(m_sites.size())));
        site->hide();
        m_sites.push_back(site);
    }
    return m_sites[index];
}

// Sites do not overlap, so at most one index matches.
int ContainerWindow::ObjectAt(const QPoint& point) const {
    for (size_t i = 0; i < m_document.Objects().size(); ++i)
        if (SiteRect(static_cast<int>(i)).contains(point))
            return static_cast<int>(i);
    return -1;
}

// ActivateObject ends any active object before activating another, so the first active one found
// is the only one.
int ContainerWindow::ActiveObject() const {
    for (size_t i = 0; i < m_document.Objects().size(); ++i)
        if (m_document.Objects()[i]->IsActive())
            return static_cast<int>(i);
    return -1;
}

void ContainerWindow::Report(const std::string& text) {
    kx::ShowPlainMessageBox(this, QMessageBox::Warning, "Kalvex Container",
                            QString::fromStdString(text));
}

void ContainerWindow::UpdateTitle() {
    const QString name =
        m_path.empty() ? QString("Untitled") : QFileInfo(QString::fromStdString(m_path)).fileName();
    setWindowTitle(name + (m_bModified ? "*" : "") + " - Kalvex Container");
}

// The callbacks capture the position, not the pointer, and look the object up again on each call.
void ContainerWindow::Watch(int index) {
    EmbeddedObject* object = m_document.Objects()[index].get();
    object->onChanged = [this, index] { ObjectChanged(index); };
    object->onRequestDeactivate = [this, index] { DeactivateObject(index); };
    object->onServerGone = [this, index](const std::string& reason) {
        // A site exists only for an object that was once activated.
        if (index < static_cast<int>(m_sites.size()))
            m_sites[index]->hide();
        statusBar()->showMessage(QString("Object %1: %2; its picture and its contents as last "
                                         "saved are kept.")
                                     .arg(index + 1)
                                     .arg(QString::fromStdString(reason)));
        m_pCanvas->update();
    };
}

// Runs for the server's changed notice. A failed save or redraw is only shown in the status bar;
// the container still counts as modified, and the old bytes or picture stay.
void ContainerWindow::ObjectChanged(int index) {
    EmbeddedObject* object = m_document.Objects()[index].get();
    std::string error;
    // The container keeps what the user did: the object's bytes and its new picture.
    if (!object->Save(&error) || !object->UpdatePicture(kSite, kSite, &error))
        statusBar()->showMessage(
            QString::fromStdString("Object " + std::to_string(index + 1) + ": " + error));
    m_bModified = true;
    UpdateTitle();
    m_pCanvas->update();
}

// Watch comes before Run, so a notice or loss of the server during loading already reaches the
// window.
bool ContainerWindow::AddObject(std::string bytes) {
    EmbeddedObject* object = m_document.Add(std::move(bytes));
    // The new object is the last one.
    const int index = static_cast<int>(m_document.Objects().size()) - 1;
    Watch(index);
    std::string error;
    if (!object->Run(&error) || !object->UpdatePicture(kSite, kSite, &error)) {
        m_document.RemoveLast(); // nothing half-made stays
        Report("The object cannot be inserted: " + error);
        return false;
    }
    m_bModified = true;
    UpdateTitle();
    m_pCanvas->update();
    return true;
}

// Empty bytes make a new object that has never been saved.
bool ContainerWindow::InsertNewObject() {
    return AddObject({});
}

// A file that cannot be read adds no object.
bool ContainerWindow::InsertObjectFromFile(const std::string& path) {
    std::string bytes, error;
    if (!ContainerDocument::ReadDocumentFile(path, &bytes, &error)) {
        Report("The file " + path + " cannot be inserted: " + error);
        return false;
    }
    return AddObject(std::move(bytes));
}

// None of the newly opened objects is active, so every site left from the old document is hidden,
// and the new objects need their callbacks.
bool ContainerWindow::OpenFile(const std::string& path) {
    std::string error;
    if (!m_document.Open(path, &error)) {
        Report("The file " + path + " cannot be opened: " + error);
        return false;
    }
    for (QWidget* site : m_sites)
        site->hide();
    for (size_t i = 0; i < m_document.Objects().size(); ++i)
        Watch(static_cast<int>(i));
    m_path = path;
    m_bModified = false;
    UpdateTitle();
    m_pCanvas->update();
    return true;
}

// Warnings are shown, but the save still counts as done. The path becomes the current one, so
// after Save As, Save writes to the new file.
bool ContainerWindow::SaveFile(const std::string& path) {
    std::string error, warning;
    if (!m_document.Save(path, &error, &warning)) {
        Report("The file " + path + " cannot be saved: " + error);
        return false;
    }
    if (!warning.empty())
        Report(warning);
    m_path = path;
    m_bModified = false;
    UpdateTitle();
    return true;
}

// Asking for the object that is already active succeeds without a request; any other active object
// is deactivated first.
bool ContainerWindow::ActivateObject(int index) {
    if (index < 0 || index >= static_cast<int>(m_document.Objects().size()))
        return false;
    const int active = ActiveObject();
    if (active == index)
        return true;
    if (active >= 0)
        DeactivateObject(active);
    // The site is shown before its id is taken, so the server gets a window that is already on
    // screen.
    QWidget* site = SiteWindow(index);
    site->show();
    std::string error;
    if (!m_document.Objects()[index]->Activate(static_cast<uint64_t>(site->winId()), &error)) {
        // On failure the site is hidden again and the canvas keeps the object's picture.
        site->hide();
        Report("The object cannot be edited: " + error);
        return false;
    }
    statusBar()->showMessage("Esc or a click beside the object ends the editing.");
    return true;
}

// A failed deactivation is shown, but the site is still hidden and the canvas repainted with the
// object's last picture.
void ContainerWindow::DeactivateObject(int index) {
    if (index < 0 || index >= static_cast<int>(m_document.Objects().size()))
        return;
    std::string error;
    if (!m_document.Objects()[index]->Deactivate(&error))
        statusBar()->showMessage(QString::fromStdString(error));
    else
        statusBar()->showMessage("Double-click an object to edit it in place.");
    // The site stays until the server has left it: destroying it first would take the server's
    // windows with it.
    if (index < static_cast<int>(m_sites.size()))
        m_sites[index]->hide();
    m_pCanvas->update();
}

// True lets the caller discard the document: unmodified, No, or a save that worked. Cancel, a
// cancelled save dialog or a failed save return false and keep it.
bool ContainerWindow::AskToSave() {
    if (!m_bModified)
        return true;
    const auto answer = kx::ShowPlainMessageBox(
        this, QMessageBox::Question, "Kalvex Container", "Save the changes?",
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::No)
        return true;
    QString path = QString::fromStdString(m_path);
    if (path.isEmpty())
        path = QFileDialog::getSaveFileName(this, "Save As", QString(), "Container Files (*.kxc)");
    return !path.isEmpty() && SaveFile(path.toStdString());
}

// An ignored event keeps the window open; otherwise the servers are ended before it closes.
void ContainerWindow::closeEvent(QCloseEvent* event) {
    if (!AskToSave()) {
        event->ignore();
        return;
    }
    m_document.Clear();
    event->accept();
}
