/*
 * Keeps one pattern's drawing as a colour canvas pixmap with a QPainter kept begun on it, so
 * presses, moves, organ stamps, clears and recolouring paint straight into it and refresh copies
 * the result to the item's own pixmap. init builds the canvas from the stored gray mask: either
 * from a PreparedDrawing made ahead for the same bytes and colour, or by decoding and colourising
 * it here. An unreadable or oversized case leaves an empty or null canvas and sets a flag that
 * stops the stored bytes being overwritten. Each press or stamp first pushes a full canvas copy
 * for undo, and updateExpressionPattern turns the canvas's alpha back into a gray PNG in the
 * pattern. The anonymous helpers colourise gray levels through 256-entry tables built with Qt's
 * own conversions, so a stored drawing comes out as a pixmap round trip would make it.
 */
#include "ExpressionPatternDrawingItem.h"

#include "ExpressionPattern.h"
#include "Log.h"
#include "readImageWithin.h"

#include <algorithm>
#include <array>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QBuffer>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPen>
#include <QtMath>

namespace KestrinLab {

ExpressionPatternDrawingItem::ExpressionPatternDrawingItem(
        ExpressionPattern *pattern, QGraphicsItem *morphologyItem, QAbstractSlider *sizeSlider,
        QAbstractSlider *opacitySlider, QAbstractButton *eraserButton, bool drawable)
    : drawable(drawable)
    , morphologyItem(morphologyItem)
    , pattern(pattern)
    , sizeSlider(sizeSlider)
    , opacitySlider(opacitySlider)
    , eraserButton(eraserButton)
{
    // init runs with an empty PreparedDrawing, so any stored drawing is decoded here.
    init();
}

// The pen widgets stay null on this path, so pens are 1 pixel wide, fully opaque and never erase.
ExpressionPatternDrawingItem::ExpressionPatternDrawingItem(ExpressionPattern *pattern,
                                                           QGraphicsItem *morphologyItem,
                                                           bool drawable)
    : ExpressionPatternDrawingItem(pattern, morphologyItem, drawable, PreparedDrawing())
{ }

ExpressionPatternDrawingItem::ExpressionPatternDrawingItem(ExpressionPattern *pattern,
                                                           QGraphicsItem *morphologyItem,
                                                           bool drawable,
                                                           PreparedDrawing &&prepared)
    : drawable(drawable)
    , morphologyItem(morphologyItem)
    , pattern(pattern)
    , sizeSlider(nullptr)
    , opacitySlider(nullptr)
    , eraserButton(nullptr)
{
    // The prepared image is used only while it still matches the pattern's drawing bytes and
    // colour; otherwise init decodes the bytes itself.
    init(std::move(prepared));
}

ExpressionPatternDrawingItem::~ExpressionPatternDrawingItem()
{
    // The painter is ended before the canvas it paints on is deleted.
    if (painter && painter->isActive())
        painter->end();
    delete painter;
    delete canvas;
}

void ExpressionPatternDrawingItem::init(PreparedDrawing prepared)
{
    // canvasSize runs first because it sets canvasTooLarge, which both branches below read.
    const QSize size = canvasSize();
    QPixmap start;
    // A pattern with no drawing, or with empty bytes, starts on an empty canvas and is never
    // flagged unreadable.
    if (pattern && pattern->hasDrawing() && !pattern->drawing().isEmpty()) {
        QString reason;
        bool read = false;
        // The stored drawing replaces the canvas whole: no empty one first.
        if (!canvasTooLarge && prepared.isFor(pattern->drawing(), pattern->color())) {
            // take hands the prepared image over; a null image means it failed, with reason filled
            // in.
            QImage image = prepared.take(&reason);
            read = !image.isNull();
            if (read)
                start = QPixmap::fromImage(std::move(image));
        } else if (!canvasTooLarge) {
            // The decoded gray goes through colorizeGrayImage, so its levels come out as if the
            // image had passed through a pixmap.
            const QImage stored = readImageWithin(pattern->drawing(), &reason);
            read = !stored.isNull();
            if (read)
                start = colorizeGrayImage(stored.convertToFormat(QImage::Format_Grayscale8),
                                          pattern->color());
        }
        if (!read) {
            // An empty canvas the curator can still paint on; the stored
            // bytes stay until then.
            unreadableDrawing = true;
            // A refused canvas skipped both decoders, so reason is still empty and is given here
            // for the log line.
            if (canvasTooLarge)
                reason = QStringLiteral("the worm is too large to draw on");
            Log::line({QStringLiteral("ExpressionPatternDrawingItem: the stored drawing of "
                                      "pattern %1 cannot be read (%2 bytes, %3); it is kept")
                               .arg(pattern->id())
                               .arg(pattern->drawing().size())
                               .arg(reason)});
        }
    }
    // With no readable start the canvas is transparent at the worm's size, or a null pixmap when
    // that size is empty or refused.
    canvas = new QPixmap(start.isNull() ? emptyCanvas(size) : start);
    setPixmap(*canvas);
    // The painter object exists even for a null or read-only canvas, so every later painter call
    // has an object to use; startPainter decides whether it is begun.
    painter = new QPainter;
    startPainter();
    setTransformationMode(Qt::SmoothTransformation);
    // The canvas is four times the worm's bounding rect, so a scale of 0.25 lays it back exactly
    // over the worm.
    setScale(0.25);
    setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
}

QSize ExpressionPatternDrawingItem::canvasSize()
{
    // Reset on each call, so a morphologyChanged to a smaller worm lifts an earlier refusal.
    canvasTooLarge = false;
    const QRectF rect = morphologyItem ? morphologyItem->shape().boundingRect() : QRectF();
    // Sized in doubles first: a worm far too large for any canvas is refused,
    // not cast into an int it does not fit.
    const double scaledWidth = rect.width() * 4;
    const double scaledHeight = rect.height() * 4;
    // The negated comparisons also reject NaN; a side under one pixel gives a null size, not a
    // refusal. Example: a 100 x 250 rect asks for a 400 x 1000 canvas.
    if (!(scaledWidth >= 1) || !(scaledHeight >= 1))
        return QSize();
    // Past the budget the size is empty and canvasTooLarge is set, which keeps
    // updateExpressionPattern from writing over the stored bytes.
    if (!fitsPixelBudget(scaledWidth, scaledHeight)) {
        canvasTooLarge = true;
        return QSize();
    }
    // Truncated to int only here, once the doubles are known to fit the budget.
    return QSize(int(scaledWidth), int(scaledHeight));
}

QPixmap ExpressionPatternDrawingItem::emptyCanvas(const QSize &size)
{
    // An empty size yields a null pixmap, which startPainter and paintable never begin a painter
    // on.
    if (size.isEmpty())
        return QPixmap();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Every pixel fully transparent: no coverage anywhere.
    image.fill(0);
    return QPixmap::fromImage(image);
}

QPixmap ExpressionPatternDrawingItem::createEmptyPixmap()
{
    return emptyCanvas(canvasSize());
}

void ExpressionPatternDrawingItem::startPainter()
{
    // Begun, the painter keeps the canvas apart from the item's pixmap, a
    // copy: a read-only drawing makes it only when something paints on it.
    if (drawable && !canvas->isNull())
        painter->begin(canvas);
}

bool ExpressionPatternDrawingItem::paintable()
{
    // Begins the painter on demand, so clearDrawing and drawOrgan also work when drawable is
    // false; a null canvas stays unpaintable.
    if (!painter->isActive() && !canvas->isNull())
        painter->begin(canvas);
    return painter->isActive();
}

void ExpressionPatternDrawingItem::refresh()
{
    setPixmap(*canvas);
}

qreal ExpressionPatternDrawingItem::penOpacity() const
{
    // Without an opacity slider the pen is fully opaque.
    if (!opacitySlider)
        return 1.0;
    // Opacity grows geometrically as 1.5^value / 1.5^max: at the maximum it is 1.0, and with the
    // form's range 1 to 10 the value 1 gives 1.5^-9, about 0.026.
    return qPow(1.5, opacitySlider->value()) / qPow(1.5, opacitySlider->maximum());
}

qint64 ExpressionPatternDrawingItem::undoBytes() const
{
    qint64 bytes = 0;
    for (const QPixmap &copy : undoStack)
        bytes += qint64(copy.width()) * copy.height() * copy.depth() / 8;
    return bytes;
}

void ExpressionPatternDrawingItem::pushUndo()
{
    // The copy is taken before anything is painted, so undo restores the canvas as it was before
    // this press or stamp.
    undoStack.append(*canvas);
    // Trimming below leaves changes as it is, so it stays at least the number of steps left to
    // undo.
    ++changes;
    // The oldest steps go first; the newest one always stays.
    while (undoStack.size() > 1
           && (undoStack.size() > MaxUndoSteps || undoBytes() > UndoMemoryBudget))
        undoStack.removeFirst();
}

void ExpressionPatternDrawingItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Only a left press on an editable canvas with a begun painter starts a stroke; an ignored
    // event goes on to other items.
    if (event->button() != Qt::LeftButton || !drawable || !painter->isActive()) {
        event->ignore();
        return;
    }
    pushUndo();
    // The pen width is the size slider's value in canvas pixels, 1 without a slider; round caps
    // and joins make each dot a disc.
    QPen pen(QBrush(pattern->color(), Qt::SolidPattern), sizeSlider ? sizeSlider->value() : 1,
             Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    painter->setOpacity(penOpacity());
    // Erasing uses DestinationOut, which removes coverage under the pen instead of adding colour.
    painter->setCompositionMode(eraserButton && eraserButton->isChecked()
                                        ? QPainter::CompositionMode_DestinationOut
                                        : QPainter::CompositionMode_SourceOver);
    // A press paints one dot; the following moves add dots with the same pen, opacity and mode.
    painter->drawPoint(event->pos());
    refresh();
    event->accept();
}

void ExpressionPatternDrawingItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // Moves reuse the pen set by the press and push no undo step, so one undo takes back a whole
    // stroke.
    if (!drawable || !painter->isActive())
        return;
    painter->drawPoint(event->pos());
    refresh();
}

void ExpressionPatternDrawingItem::undo()
{
    // With an empty history the canvas and changes stay as they are.
    if (undoStack.isEmpty())
        return;
    // The painter is ended before the canvas is replaced and begun again on the restored copy.
    if (painter->isActive())
        painter->end();
    *canvas = undoStack.takeLast();
    --changes;
    startPainter();
    refresh();
}

void ExpressionPatternDrawingItem::clearDrawing(const QRectF &rect)
{
    // Clearing pushes no undo step, but clearedByUser lets updateExpressionPattern write over an
    // unreadable stored drawing even without strokes.
    if (!paintable())
        return;
    clearedByUser = true;
    painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter->setOpacity(1.0);
    // With DestinationOut only the fill's alpha counts, so an opaque fill removes all coverage in
    // rect.
    painter->fillRect(rect, Qt::black);
    refresh();
}

void ExpressionPatternDrawingItem::setColor(const QColor &color)
{
    // The painter must end before the canvas contents are replaced, then begin again on the
    // recoloured canvas.
    if (painter->isActive())
        painter->end();
    *canvas = recolorPixmap(*canvas, color);
    startPainter();
    refresh();
}

void ExpressionPatternDrawingItem::drawOrgan(const QPixmap &organ, bool add)
{
    if (!paintable())
        return;
    // The organ is drawn at twice its size, centred across and at the top. Example: a 100 x 300
    // organ on an 800-wide canvas goes to the rect (300, 0, 200, 600).
    const int targetWidth = 2 * organ.width();
    const QRect target((canvas->width() - targetWidth) / 2, 0, targetWidth, 2 * organ.height());
    // The undo step is taken only once the canvas is known to be paintable.
    pushUndo();
    // The organ picture is read as a gray mask whose levels become the coverage of the pattern
    // colour, used as they are.
    const QPixmap stamp = colorizeGrayMask(organ, pattern->color());
    // Adding blends the stamp at the pen opacity; removing cuts its coverage out at full strength.
    if (add) {
        painter->setOpacity(penOpacity());
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        painter->setOpacity(1.0);
        painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
    }
    painter->drawPixmap(target, stamp);
    refresh();
}

void ExpressionPatternDrawingItem::morphologyChanged(QGraphicsItem *newMorphologyItem)
{
    // The new item is set before the new canvas is sized, since canvasSize reads morphologyItem.
    morphologyItem = newMorphologyItem;
    QPixmap *newCanvas = new QPixmap(createEmptyPixmap());
    // A copy of the old canvas is kept to paint back onto the new one.
    const QPixmap old = *canvas;
    // The history holds canvases of the old size, so it is dropped.
    undoStack.clear();
    if (painter->isActive())
        painter->end();
    delete canvas;
    canvas = newCanvas;
    startPainter();
    if (paintable()) {
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The old drawing is not rescaled: it is centred across and kept at the top, as organ
        // stamps are. Example: a 400-wide drawing on a 600-wide canvas goes to x = 100.
        painter->drawPixmap((canvas->width() - old.width()) / 2, 0, old);
    }
    refresh();
    // The refitted drawing is written to the pattern at once, under the same checks as on OK.
    updateExpressionPattern();
}

void ExpressionPatternDrawingItem::updateExpressionPattern()
{
    // Read-only items and items without a pattern never write.
    if (!drawable || !pattern)
        return;
    // An unreadable stored drawing is written over only after a press or stamp still on the
    // canvas, or after a clear; otherwise its bytes stay.
    if (unreadableDrawing && changes <= 0 && !clearedByUser)
        return;
    // Nothing can be painted without a canvas; what is stored stays.
    if (canvasTooLarge)
        return;
    // Encoded from the gray image itself: a QPixmap may not keep the format.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Only the alpha of each canvas pixel is stored, as gray; the colour is held by the pattern.
    grayMaskImage(*canvas).save(&buffer, "PNG");
    pattern->setDrawingBytes(bytes);
}

QPixmap ExpressionPatternDrawingItem::getPixmap() const
{
    // A deep copy, so later painting does not reach the caller's pixmap.
    return canvas->copy();
}

namespace {

using GrayLevels = std::array<uchar, 256>;

// What each grey level comes back as once it went through a pixmap of the
// screen's format and back to grey, as a stored drawing used to on its way
// to the canvas.
const GrayLevels &grayThroughPixmap()
{
    // Built once on first use: the 256 gray levels go through a QPixmap and back, recording what
    // each level becomes on this screen.
    static const GrayLevels levels = [] {
        QImage gray(256, 1, QImage::Format_Grayscale8);
        for (int i = 0; i < 256; ++i)
            gray.scanLine(0)[i] = uchar(i);
        const QImage back
                = QPixmap::fromImage(gray).toImage().convertToFormat(QImage::Format_Grayscale8);
        GrayLevels made;
        std::copy(back.constScanLine(0), back.constScanLine(0) + 256, made.begin());
        return made;
    }();
    return levels;
}

const GrayLevels &sameGray()
{
    // The identity table, for masks that already come from a pixmap.
    static const GrayLevels levels = [] {
        GrayLevels made;
        for (int i = 0; i < 256; ++i)
            made[i] = uchar(i);
        return made;
    }();
    return levels;
}

// The colour at every coverage as the pixmap holds it: Qt's own conversion
// of the 256 values, so a canvas comes out as converting it whole would.
// False when the pixmaps of this screen hold another format.
bool premultipliedLevels(const QColor &color, QRgb *levels)
{
    // One row holding the colour at every alpha from 0 to 255, converted by QPixmap::fromImage so
    // the table matches Qt's premultiplication exactly.
    QImage plain(256, 1, QImage::Format_ARGB32);
    QRgb *line = reinterpret_cast<QRgb *>(plain.scanLine(0));
    for (int i = 0; i < 256; ++i)
        line[i] = qRgba(color.red(), color.green(), color.blue(), i);
    const QImage held = QPixmap::fromImage(plain).toImage();
    // Only a premultiplied ARGB32 pixmap format matches what mappedImage writes; any other format
    // sends colorized to its slower path.
    if (held.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QRgb *converted = reinterpret_cast<const QRgb *>(held.constScanLine(0));
    std::copy(converted, converted + 256, levels);
    return true;
}

bool mappedLevels(const QColor &color, const GrayLevels &map, QRgb *mapped)
{
    QRgb levels[256];
    if (!premultipliedLevels(color, levels))
        return false;
    for (int i = 0; i < 256; ++i)
        mapped[i] = levels[map[i]];
    return true;
}

// Straight into the pixmap's format, one pass; an opaque canvas becomes the
// pixmap's opaque format without a copy.
QImage mappedImage(const QImage &gray, const QRgb *mapped)
{
    // Each output pixel is one table lookup on its gray byte.
    QImage result(gray.size(), QImage::Format_ARGB32_Premultiplied);
    const int width = gray.width();
    const int height = gray.height();
    for (int y = 0; y < height; ++y) {
        const uchar *in = gray.constScanLine(y);
        QRgb *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = mapped[in[x]];
    }
    return result;
}

QPixmap colorized(const QImage &gray, const QColor &color, const GrayLevels &map)
{
    QRgb mapped[256];
    // Fast path: lookups already in the pixmap's own format.
    if (mappedLevels(color, map, mapped))
        return QPixmap::fromImage(mappedImage(gray, mapped));
    // Fallback: straight ARGB32 with the mapped level as alpha, leaving the conversion to
    // QPixmap::fromImage.
    QImage result(gray.size(), QImage::Format_ARGB32);
    const int red = color.red();
    const int green = color.green();
    const int blue = color.blue();
    for (int y = 0; y < gray.height(); ++y) {
        const uchar *in = gray.constScanLine(y);
        QRgb *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < gray.width(); ++x)
            out[x] = qRgba(red, green, blue, map[in[x]]);
    }
    return QPixmap::fromImage(result);
}

} // namespace

QPixmap ExpressionPatternDrawingItem::colorizeGrayMask(const QPixmap &mask, const QColor &color)
{
    // The mask already came through a pixmap, so its levels are used as they are.
    return colorized(mask.toImage().convertToFormat(QImage::Format_Grayscale8), color, sameGray());
}

QPixmap ExpressionPatternDrawingItem::colorizeGrayImage(const QImage &gray, const QColor &color)
{
    // A gray image never went through a pixmap, so its levels are mapped as that round trip would
    // change them.
    return colorized(gray, color, grayThroughPixmap());
}

bool ExpressionPatternDrawingItem::storedDrawingLevels(const QColor &color, QRgb *levels)
{
    // The table storedDrawingImage needs; false exactly when premultipliedLevels fails.
    return mappedLevels(color, grayThroughPixmap(), levels);
}

QImage ExpressionPatternDrawingItem::storedDrawingImage(const QImage &gray, const QRgb *levels)
{
    // Uses only QImage, so unlike the pixmap helpers it can run off the GUI thread.
    return mappedImage(gray, levels);
}

QPixmap ExpressionPatternDrawingItem::recolorPixmap(const QPixmap &pixmap, const QColor &color)
{
    // Straight ARGB32 first, so each alpha is read and written unpremultiplied.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    const int red = color.red();
    const int green = color.green();
    const int blue = color.blue();
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgba(red, green, blue, qAlpha(line[x]));
    }
    return QPixmap::fromImage(image);
}

QImage ExpressionPatternDrawingItem::grayMaskImage(const QPixmap &pixmap)
{
    // Straight ARGB32, so alpha reads as coverage; the colour is dropped.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QImage gray(image.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        uchar *out = gray.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            out[x] = uchar(qAlpha(in[x]));
    }
    return gray;
}

QPixmap ExpressionPatternDrawingItem::toGrayMask(const QPixmap &pixmap)
{
    // The same mask, as a pixmap.
    return QPixmap::fromImage(grayMaskImage(pixmap));
}

} // namespace KestrinLab
