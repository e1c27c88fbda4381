#pragma once

class QWidget;

namespace KestrinLab {

class DB;
class Morphology;

// Runs the morphology dialog on the morphology and saves it when accepted. A
// refused save is shown with the library's reason and the dialog comes back
// with the curator's edits. The saved id; 0 when the dialog was cancelled.
int editAndSaveMorphology(Morphology *morphology, DB *db, QWidget *parent);

} // namespace KestrinLab
