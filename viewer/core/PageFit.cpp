// The printed picture's place on the page.
#include "viewer/core/PageFit.h"

PagePlacement FitToPage(int pictureWidth, int pictureHeight, int pageWidth, int pageHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0 || pageWidth <= 0 || pageHeight <= 0)
        return {0, 0, 0, 0};
    const float a = static_cast<float>(pictureWidth) / static_cast<float>(pictureHeight);
    int width, height;
    if (static_cast<float>(pageWidth) / static_cast<float>(pageHeight) > a) {
        width = static_cast<int>(pageHeight * a);
        height = pageHeight;
    } else {
        width = pageWidth;
        height = static_cast<int>(pageWidth / a);
    }
    return {(pageWidth - width) / 2, (pageHeight - height) / 2, width, height};
}
