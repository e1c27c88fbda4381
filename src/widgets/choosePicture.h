#pragma once

#include <QByteArray>

class QWidget;

namespace KestrinLab {

// Asks for a picture file ("Add image", BMP, JPEG or PNG) and reads it.
// Returns the file's bytes, unchanged, once they decode as a picture; an
// empty array when the dialog was cancelled or after the box that says the
// file could not be opened or understood.
QByteArray choosePicture(QWidget *parent);

} // namespace KestrinLab
