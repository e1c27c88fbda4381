#pragma once

class QWidget;

namespace KestrinLab {

class DB;

// Tells the curator in one critical box what the library could not read
// since it was last told: the records are shown as far as they were read
// and are not saved. Nothing is shown when everything was read, or when the
// file is damaged (the window says "Database file corrupted" then and closes
// it). True when a box was shown.
bool tellReadFaults(DB *db, QWidget *parent);

} // namespace KestrinLab
