// Which picture each command shows, and the pictures drawn at the sizes the bars and menus use.
#include "viewer/app/commands/CommandIcons.h"

#include "viewer/app/commands/RenderModeCommands.h"
#include "viewer/core/CommandIds.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <algorithm>
#include <map>

namespace {

// Menu and toolbar twins of one command share a picture.
const std::map<int, const char*>& IconNames() {
    static const std::map<int, const char*> names = {
        {ID_FILE_NEW, "file-new"},
        {ID_FILE_OPEN, "file-open"},
        {ID_FILE_SAVE, "file-save"},
        {ID_FILE_SAVE_AS, "file-save-as"},
        {ID_FILE_IMPORT, "file-import"},
        {ID_EXPORT_VRML, "file-export"},
        {ID_EXPORT_BMP, "export-image"},
        {ID_EXPORT_JPEG, "export-image"},
        {ID_FILE_PRINT, "file-print"},
        {ID_FILE_PRINT_PREVIEW, "print-preview"},
        {ID_FILE_PRINT_SETUP, "print-setup"},
        {ID_FILE_SEND_MAIL, "send-mail"},
        {ID_APP_EXIT, "app-exit"},
        {ID_EDIT_COPY_IMAGE, "copy-image"},
        {ID_VIEW_ZOOM_FIT, "zoom-fit"},
        {ID_TB_ZOOM_FIT, "zoom-fit"},
        {ID_VIEW_ZOOM_WINDOW, "zoom-window"},
        {ID_VIEW_RECENTER, "recenter"},
        {ID_VIEW_PREVIOUS, "previous-view"},
        {ID_VIEW_DYNAMIC_SHADING, "dynamic-shading"},
        {ID_TB_DYNAMIC_SHADING, "dynamic-shading"},
        {ID_VIEW_TOGGLE_4_VIEWS, "four-views"},
        {ID_VIEW_TOGGLE_2_VIEWS, "two-views"},
        {ID_VIEW_DISPLAY_AXIS, "axis"},
        {ID_TB_AXIS, "axis"},
        {ID_VIEW_DISPLAY_GRID, "grid"},
        {ID_TB_GRID, "grid"},
        {ID_VIEW_SET_GRID_STEP, "grid-step"},
        {ID_TB_GRID_STEP, "grid-step"},
        {ID_TOGGLE_SPINNING, "spinning"},
        {ID_VIEW_PERSPECTIVE, "perspective"},
        {ID_VIEW_ISO, "view-iso"},
        {ID_VIEW_TOP, "view-top"},
        {ID_VIEW_BOTTOM, "view-bottom"},
        {ID_VIEW_FRONT, "view-front"},
        {ID_VIEW_BACK, "view-back"},
        {ID_VIEW_RIGHT, "view-right"},
        {ID_VIEW_LEFT, "view-left"},
        {ID_VIEW_CROSS_SECTION, "view-cross-section"},
        {ID_VIEW_HOME, "view-home"},
        {ID_VIEW_MODEL_EXPLORER, "model-explorer"},
        {ID_VIEW_MESSAGES, "messages"},
        {ID_VIEW_CUSTOMIZE, "customize"},
        {ID_VIEW_OPTIONS, "options"},
        {ID_XSECT_ACTIVE, "xsect-toggle"},
        {ID_TB_XSECT_TOGGLE, "xsect-toggle"},
        {ID_XSECT_FROM_2_POINTS, "xsect-2-points"},
        {ID_TB_XSECT_FROM_2_POINTS, "xsect-2-points"},
        {ID_XSECT_FROM_3_VERTICES, "xsect-3-vertices"},
        {ID_XSECT_YZ, "xsect-yz"},
        {ID_XSECT_XZ, "xsect-xz"},
        {ID_XSECT_XY, "xsect-xy"},
        {ID_XSECT_SET_PLANE, "xsect-set-plane"},
        {ID_TB_XSECT_SET_PLANE, "xsect-set-plane"},
        {ID_XSECT_TRANSPARENT, "xsect-transparent"},
        {ID_XSECT_FLIP, "xsect-flip"},
        {ID_TB_XSECT_FLIP, "xsect-flip"},
        {ID_XSECT_REFERENCE_FRAME, "xsect-reference-frame"},
        {ID_TB_XSECT_REFERENCE_FRAME, "xsect-reference-frame"},
        {ID_MARKUP_VISIBLE, "markups-visible"},
        {ID_MARKUP_DELETE_ALL, "delete-notes"},
        {ID_NOTE_TO_VERTEX, "note-vertex"},
        {ID_NOTE_TO_EDGE, "note-edge"},
        {ID_NOTE_FREEHAND, "note-freehand"},
        {ID_MEASURE_2_POINTS, "measure-2-points"},
        {ID_MEASURE_VERTEX, "measure-vertex"},
        {ID_MEASURE_STRAIGHT_EDGE, "measure-edge"},
        {ID_MEASURE_2_VERTICES, "measure-2-vertices"},
        {ID_MEASURE_ANGLE, "measure-angle"},
        {ID_MEASURE_ARC_EDGE, "measure-arc"},
        {ID_MEASURE_3_VERTICES_RADIUS, "measure-3-vertices-radius"},
        {ID_MEASURE_SCENE_EXTENT, "scene-extent"},
        {ID_DIM_VISIBLE, "dims-visible"},
        {ID_DIM_DELETE_ALL, "delete-dims"},
        {ID_DIM_VERTEX, "dim-vertex"},
        {ID_DIM_STRAIGHT_EDGE, "dim-straight-edge"},
        {ID_DIM_DISTANCE, "dim-distance"},
        {ID_DIM_DISTANCE_X, "dim-x"},
        {ID_DIM_DISTANCE_Y, "dim-y"},
        {ID_DIM_DISTANCE_Z, "dim-z"},
        {ID_DIM_ANGLE, "dim-angle"},
        {ID_DIM_ARC_EDGE, "dim-arc"},
        {ID_DIM_3_VERTICES_RADIUS, "dim-3-vertices-radius"},
        {ID_CAMERA_ROTATE_UP_RIGHT, "rotate-right"},
        {ID_CAMERA_ROTATE_UP_LEFT, "rotate-left"},
        {ID_CAMERA_ROTATE_PLANE_UP, "rotate-up"},
        {ID_CAMERA_ROTATE_PLANE_DOWN, "rotate-down"},
        {ID_CAMERA_PAN_X_PLUS, "pan-right"},
        {ID_CAMERA_PAN_X_MINUS, "pan-left"},
        {ID_CAMERA_PAN_Y_PLUS, "pan-up"},
        {ID_CAMERA_PAN_Y_MINUS, "pan-down"},
        {ID_CAMERA_ZOOM_IN, "zoom-in"},
        {ID_CAMERA_ZOOM_OUT, "zoom-out"},
        {ID_MODEL_RENDER_WIRE_FRAME, "render-wire-frame"},
        {ID_MODEL_RENDER_TRIANGLE_MESH, "render-triangle-mesh"},
        {ID_MODEL_RENDER_FLAT, "render-flat"},
        {ID_MODEL_RENDER_SMOOTH, "render-smooth"},
        {ID_MODEL_RENDER_SMOOTH_EDGES, "render-smooth-edges"},
        {ID_MODEL_RENDER_HIDDEN_LINES, "render-hidden-lines"},
        {ID_TIP_OF_THE_DAY, "tip-of-the-day"},
        {ID_HELP_CONTENTS, "help-contents"},
        {ID_HELP_QUICK_START, "help-quick-start"},
        {ID_HELP_KEYBOARD_MOUSE, "help-keyboard-mouse"},
        {ID_HELP_FAQ, "help-faq"},
        {ID_HELP_CHECK_UPDATES, "check-updates"},
        {ID_APP_ABOUT, "app-about"},
    };
    return names;
}

// The drawings' ink, replaced by the palette's text colour, and their paper (a face drawn
// opaque), replaced by the window's colour.
constexpr char kInk[] = "#1e1e1e";
constexpr char kPaper[] = "#fdfdfd";

// Draws the picture when a bar or menu first asks for a size, so a start pays only for what
// it shows; each size and mode is drawn once.
class SvgCommandIconEngine : public QIconEngine {
public:
    explicit SvgCommandIconEngine(QByteArray svg) : m_svg(std::move(svg)) {}

    QIconEngine* clone() const override { return new SvgCommandIconEngine(m_svg); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, drawn);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        const QString key = QString("%1x%2:%3").arg(size.width()).arg(size.height()).arg(mode);
        auto it = m_cache.find(key);
        if (it != m_cache.end())
            return it->second;
        QPixmap drawn(size);
        drawn.fill(Qt::transparent);
        QSvgRenderer renderer(m_svg);
        if (renderer.isValid()) {
            QPainter painter(&drawn);
            renderer.render(&painter);
        }
        if (mode == QIcon::Disabled || mode == QIcon::Selected) {
            QStyleOption option;
            option.palette = QApplication::palette();
            drawn = QApplication::style()->generatedIconPixmap(mode, drawn, &option);
        }
        m_cache.emplace(key, drawn);
        return drawn;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64)};
    }

private:
    QByteArray m_svg;
    std::map<QString, QPixmap> m_cache;
};

} // namespace

QString CommandIconPath(int id) {
    const auto& names = IconNames();
    auto it = names.find(id);
    return it == names.end() ? QString() : QString(":/icons/%1.svg").arg(it->second);
}

QIcon CommandIcon(int id) {
    const QString path = CommandIconPath(id);
    if (path.isEmpty())
        return QIcon();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QIcon();
    QByteArray svg = file.readAll();
    const QPalette palette = QApplication::palette();
    svg.replace(kInk, palette.color(QPalette::Active, QPalette::WindowText).name().toLatin1());
    svg.replace(kPaper, palette.color(QPalette::Active, QPalette::Window).name().toLatin1());
    return QIcon(new SvgCommandIconEngine(std::move(svg)));
}
