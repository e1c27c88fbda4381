#pragma once

namespace KestrinLab {

class DB;

// What owners, lists and dialogs know of any record.
class DBElement
{
public:
    virtual ~DBElement() = default;
    // The stored id; 0 when the record has no row.
    virtual int id() const = 0;
    // Saves the record and what it owns into db; its id, 0 when nothing was stored.
    virtual int submit(DB *db) = 0;
    // Deletes the record's rows; true when every delete succeeded.
    virtual bool erase() = 0;
    // Whether a record that refers to this one must save it into db before
    // writing its id. A stored record that did not change since it was
    // loaded or saved is not written again, so an older copy never reverts
    // an edit saved through another copy of the same row.
    virtual bool needsSubmit(DB *db) const
    {
        (void)db;
        return true;
    }
};

} // namespace KestrinLab
