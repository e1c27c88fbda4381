#pragma once

#include <memory>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

namespace KestrinLab {

// A pattern's stored drawing read and coloured for its canvas on a worker
// thread. A card starts it when it is built, and the canvas, made once the
// card is in sight, takes the image instead of decoding it on the GUI thread
// while the dialog shows. Move-only: dropped untaken, the work is called off.
class PreparedDrawing
{
public:
    PreparedDrawing() = default;
    PreparedDrawing(PreparedDrawing &&other) noexcept = default;
    PreparedDrawing &operator=(PreparedDrawing &&other) noexcept;
    ~PreparedDrawing();

    // Nothing is started for empty bytes, or when this screen's pixmaps hold
    // another format than the canvas is coloured in. GUI thread only.
    static PreparedDrawing start(const QByteArray &bytes, const QColor &color);

    // Started from these very bytes in this colour, and not yet taken.
    bool isFor(const QByteArray &bytes, const QColor &color) const;
    // The canvas as an image, or a null one with the reason the bytes do not
    // read. Waits for the worker, or does the work here if it had not begun.
    QImage take(QString *reason);

private:
    struct State;
    void callOff();

    std::shared_ptr<State> d;
};

} // namespace KestrinLab
