#pragma once

namespace KestrinLab {

class DB;

// The steps of the bulk deletes: each empties the tables of one kind of
// record, children before their parents. The caller runs them inside one
// transaction; false once a statement failed.
class BulkDelete
{
public:
    static bool clearExperiments(DB *db);
    static bool clearManipulations(DB *db);
    static bool clearMorphologies(DB *db);
};

} // namespace KestrinLab
