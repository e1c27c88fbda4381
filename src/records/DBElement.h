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
};

} // namespace KestrinLab
