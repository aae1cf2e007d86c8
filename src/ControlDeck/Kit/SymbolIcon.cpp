/*
 * Turns a symbol name into a single-colour pixmap by looking it up in a fixed table, drawing its
 * shape as a mask and flooding that mask with the wanted colour. SymbolIcon::paint goes through
 * SymbolIcon::pixmap, which checks the table, prepares resources and icon theme once, then
 * consults a process-wide cache before rendering. Failure travels as a null image or null pixmap,
 * and paint then draws nothing.
 */
#include "ControlDeck/Kit/SymbolIcon.h"

#include <QFile>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <map>
#include <string>

// Stays outside every namespace because Q_INIT_RESOURCE declares an external function, which
// inside qm would be looked up under the wrong name.
static void initSymbolResources() { Q_INIT_RESOURCE(Symbols); }

namespace qm {
namespace {

struct Glyph {
    const char* freedesktopName;  // nullptr: bundled only
    // Turns whichever source supplied the mask, so a bundled SVG for a rotated entry is turned as
    // well.
    int rotation = 0;             // degrees, clockwise, applied at paint time
};

// Bundled SVGs win over the entry's freedesktop name.
const std::map<std::string, Glyph, std::less<>>& glyphs() {
    // The transparent comparator std::less<> lets callers search with a string_view without
    // building a std::string.
    static const std::map<std::string, Glyph, std::less<>> table{
        {"info.circle", {"dialog-information"}},
        {"eye", {"view-reveal"}},
        {"eye.slash", {"view-conceal"}},
        {"rectangle.stack", {"focus-windows"}},
        {"display.2", {"video-joined-displays"}},
        {"display", {"video-display"}},
        {"display.slash", {nullptr}},
        {"hourglass", {"content-loading"}},
        {"rectangle.badge.exclamationmark", {nullptr}},
        {"chevron.down", {"pan-down"}},
        {"chevron.right", {"pan-end"}},
        {"aspectratio", {"zoom-fit-best"}},
        {"hand.raised.fill", {nullptr}},
        {"play.fill", {"media-playback-start"}},
        {"line.3.horizontal.decrease.circle", {nullptr}},
        {"photo", {"image-x-generic"}},
        {"photo.on.rectangle.angled", {nullptr}},  // Adwaita's emblem-photos is image-x-generic again
        {"square.stack.3d.up.fill", {nullptr}},
        {"square.stack.3d.up.slash", {nullptr}},
        {"magnifyingglass", {"edit-find"}},
        {"camera.fill", {"camera-video"}},
        {"power", {"system-shutdown"}},
        {"exclamationmark.bubble", {"emblem-important"}},
        {"lock.shield", {"security-high"}},
        {"lock.shield.fill", {"security-high"}},
        {"exclamationmark.triangle.fill", {"dialog-warning"}},
        {"checkmark.circle.fill", {nullptr}},
        {"circle", {nullptr}},
        {"circle.fill", {nullptr}},
        {"photo.badge.plus", {"insert-image"}},
        {"arrow.up", {"go-up"}},
        {"arrow.down", {"go-down"}},
        {"arrow.left", {"go-previous"}},
        {"arrow.right", {"go-next"}},
        {"arrow.up.left", {"go-up", -45}},
        {"arrow.up.right", {"go-up", 45}},
        {"arrow.down.left", {"go-down", 45}},
        {"arrow.down.right", {"go-down", -45}},
        {"plus", {"list-add"}},
        {"plus.circle", {"list-add"}},
        {"pencil", {"document-edit"}},
        {"arrow.up.arrow.down.circle", {"view-sort-ascending"}},
        {"ellipsis.circle", {"view-more-horizontal"}},
        {"shield.lefthalf.filled", {"security-medium"}},
        {"rectangle.on.rectangle.angled", {"x-office-presentation"}},
        {"person.2.crop.square.stack", {"system-users"}},
        {"bookmark", {"user-bookmarks"}},
        {"curlybraces", {"utilities-terminal"}},
    };
    return table;
}

// Must run before renderMask, which needs the bundled files registered and the theme paths set.
// The static initialiser does the work on the first call only.
void ensureResources() {
    static const bool ready = [] {
        initSymbolResources();
        // Platforms without a desktop theme (offscreen, bare X servers) still find Adwaita.
        QStringList paths = QIcon::themeSearchPaths();
        QStringList dataDirs = qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
        // These two directories are the XDG default for an unset or empty variable.
        if (dataDirs.isEmpty()) dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
        for (const QString& dir : dataDirs) {
            const QString icons = dir + QStringLiteral("/icons");
            // Appended, so paths Qt already had are searched first.
            if (!paths.contains(icons)) paths.append(icons);
        }
        QIcon::setThemeSearchPaths(paths);
        // A theme that is already set is kept and Adwaita only backs it up; a fallback other than
        // hicolor is kept too.
        if (QIcon::themeName().isEmpty()) {
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        } else if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QStringLiteral("hicolor")) {
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        }
        return true;
    }();
    (void)ready;
}

// The glyph in black, device pixels, before recolouring and rotation.
QImage renderMask(std::string_view name, const Glyph& glyph, int devicePixels) {
    const QString bundled = QStringLiteral(":/symbols/%1.svg").arg(QString::fromUtf8(name.data(), int(name.size())));
    QImage image(devicePixels, devicePixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (QFile::exists(bundled)) {
        QSvgRenderer renderer(bundled);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(0, 0, devicePixels, devicePixels));
        return image;
    }
    if (!glyph.freedesktopName) return {};
    // For "eye" this tries view-reveal-symbolic, then plain view-reveal. A coloured plain icon
    // still works, since only its alpha survives the recolouring.
    const QString themeName = QString::fromLatin1(glyph.freedesktopName) + QStringLiteral("-symbolic");
    QIcon icon = QIcon::fromTheme(themeName);
    if (icon.isNull()) icon = QIcon::fromTheme(QString::fromLatin1(glyph.freedesktopName));
    if (icon.isNull()) return {};
    // The size is already in device pixels, so a ratio of 1.0 keeps it from being scaled again.
    const QPixmap source = icon.pixmap(QSize(devicePixels, devicePixels), 1.0);
    if (source.isNull()) return {};
    QPainter painter(&image);
    // The theme may return another size or shape: a 32 × 16 source in a 24 pixel square becomes 24
    // × 12, drawn 6 pixels down.
    const QSize fitted = source.size().scaled(devicePixels, devicePixels, Qt::KeepAspectRatio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(QPoint((devicePixels - fitted.width()) / 2, (devicePixels - fitted.height()) / 2), fitted),
                       source);
    return image;
}

}  // namespace

// Tells only that the table has the name; pixmap can still be null when neither an SVG nor a theme
// icon is found.
bool SymbolIcon::isKnown(std::string_view name) { return glyphs().contains(name); }

QPixmap SymbolIcon::pixmap(std::string_view name, int size, const QColor& color, qreal devicePixelRatio) {
    auto it = glyphs().find(name);
    // Leaving before the cache keeps unknown names from adding entries to it.
    if (it == glyphs().end() || size <= 0) return {};
    ensureResources();
    // Size 15 at ratio 1.25 gives 18.75, rounded to 19; the result is at least one pixel.
    const int devicePixels = std::max(1, int(std::lround(size * devicePixelRatio)));
    static QHash<QString, QPixmap> cache;
    // Opaque red "eye" at size 15 and ratio 2 gives "eye|30|ffff0000". The colour includes alpha,
    // so each opacity has its own entry.
    const QString key = QStringLiteral("%1|%2|%3").arg(QString::fromUtf8(name.data(), int(name.size()))).arg(devicePixels).arg(color.rgba(), 0, 16);
    if (auto cached = cache.constFind(key); cached != cache.constEnd()) return *cached;

    QImage mask = renderMask(name, it->second, devicePixels);
    QPixmap result;
    if (!mask.isNull()) {
        QImage tinted(devicePixels, devicePixels, QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Qt::transparent);
        QPainter painter(&tinted);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (it->second.rotation != 0) {
            // Moves the origin to the centre and back, so the glyph turns in place instead of
            // around the top left corner.
            painter.translate(devicePixels / 2.0, devicePixels / 2.0);
            painter.rotate(it->second.rotation);
            painter.translate(-devicePixels / 2.0, -devicePixels / 2.0);
        }
        painter.drawImage(0, 0, mask);
        painter.resetTransform();
        // SourceIn keeps the mask's coverage and replaces its black: a half-covered pixel filled
        // at opacity 0.16 ends at 0.08.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), color);
        painter.end();
        result = QPixmap::fromImage(tinted);
        result.setDevicePixelRatio(devicePixelRatio);
    }
    // Null results are stored too, so a missing icon is searched for once per key.
    cache.insert(key, result);
    return result;
}

void SymbolIcon::paint(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& color) {
    const qreal side = std::min(rect.width(), rect.height());
    const int size = int(std::lround(side));
    const QPixmap glyph = pixmap(name, size, color, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    if (glyph.isNull()) return;
    // A 40 × 20 rect at the origin gives size 20 and a target starting at (10, 0). The explicit
    // target and full source rect fix the drawn size, whatever ratio the pixmap carries.
    const QRectF target(rect.center().x() - size / 2.0, rect.center().y() - size / 2.0, size, size);
    painter.drawPixmap(target, glyph, QRectF(glyph.rect()));
}

}  // namespace qm
