/*
 * Reads every row of one SQL statement straight through the SQLite C API, on the handle of the
 * DB's open Qt connection, and serves the values as a read-only table model. run prepares the
 * statement, steps it to the end and hands each value to its column's Column. A Column starts with
 * no kind and settles on 32-bit integers, 64-bit integers, text places or variants as values
 * arrive, converting its earlier rows when a later value does not fit. Texts are interned per
 * column through a TextLookup that is dropped after the read. The constructor runs the statement
 * once; refresh reruns it inside a model reset, and the last run's row count presizes the new
 * columns.
 */
#include "SqliteQueryModel.h"

#include "DB.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sqlite3.h>
#include <string>

#include <QHash>
#include <QSqlDriver>
#include <QSqlQuery>

namespace KestrinLab {

namespace {

// Gives the raw handle only for a valid, open connection whose driver handle is typed "sqlite3*";
// any other case gives null, which run reports as a connection error.
sqlite3 *connectionOf(DB *db)
{
    if (!db)
        return nullptr;
    const QSqlDatabase database = db->database();
    if (!database.isValid() || !database.isOpen())
        return nullptr;
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant holds a sqlite3 pointer, so its data is read as a pointer to that pointer.
    return *static_cast<sqlite3 *const *>(handle.data());
}

// As the Qt driver words it, so a reason reads the same from either.
QSqlError stepError(sqlite3 *connection, int code, const char *step)
{
    // Only the low byte of the code is kept as the native code, so an extended code keeps only its
    // primary part; for example, 266 & 0xff is 10.
    return QSqlError(QString::fromLatin1(step), QString::fromUtf8(sqlite3_errmsg(connection)),
                     QSqlError::StatementError, QString::number(code & 0xff));
}

// The distinct texts of a column while its rows come in, found by their
// bytes as SQLite hands them over: no copy of a text already seen.
class TextLookup
{
public:
    // The place of the bytes among the texts seen; added tells a new one.
    quint32 placeOf(const char *bytes, int size, bool *added)
    {
        // The table uses open addressing with linear probing. It grows before an insert would fill
        // more than half its slots, so a probe always reaches an empty slot. With 16 slots the
        // eighth text still fits, and the ninth call first doubles the table to 32.
        const uint hash = qHashBits(bytes, size_t(size));
        if (2 * (m_hashes.size() + 1) > m_slots.size())
            grow();
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const quint32 slot = m_slots[i];
            // An empty slot ends the probe: the text is new, its bytes are appended, and it gets
            // the next place.
            if (slot == 0) {
                const quint32 place = quint32(m_hashes.size());
                m_slots[i] = place + 1;
                m_hashes.push_back(hash);
                m_bytes.append(bytes, size_t(size));
                m_ends.push_back(m_bytes.size());
                *added = true;
                return place;
            }
            const quint32 place = slot - 1;
            // The stored hash filters out most candidates before any bytes are compared.
            if (m_hashes[place] == hash && holds(place, bytes, size)) {
                *added = false;
                return place;
            }
        }
    }

    // Whether the text at place has these bytes.
    bool holds(quint32 place, const char *bytes, int size) const
    {
        // Place p spans from the end of place p-1 (or from 0) to m_ends[p]; with "ab" and "cde"
        // stored, place 1 spans bytes 2 to 5.
        const size_t begin = place ? m_ends[place - 1] : 0;
        return m_ends[place] - begin == size_t(size)
                && std::memcmp(m_bytes.data() + begin, bytes, size_t(size)) == 0;
    }

private:
    void grow()
    {
        // The slot count is at least 16 and always a power of two, so the mask wraps the index;
        // each place is reinserted from its kept hash without rehashing its bytes.
        m_slots.assign(qMax<size_t>(16, m_slots.size() * 2), 0);
        const size_t mask = m_slots.size() - 1;
        for (quint32 place = 0; place < m_hashes.size(); ++place) {
            size_t i = m_hashes[place] & mask;
            while (m_slots[i] != 0)
                i = (i + 1) & mask;
            m_slots[i] = place + 1;
        }
    }

    // Place + 1 of the text in each slot, 0 for an empty one.
    std::vector<quint32> m_slots;
    // One hash per place, used for rehashing on growth and as a cheap filter.
    std::vector<uint> m_hashes;
    // The texts' bytes one after the other, and where each ends.
    std::string m_bytes;
    std::vector<size_t> m_ends;
};

// Plain values in one block grown with realloc: a large block grows by
// remapping its pages, so a fill touches only the memory its values take
// (fresh pages are what a first fill pays most for).
template<typename T>
class PlainValues
{
public:
    PlainValues() = default;
    PlainValues(const PlainValues &) = delete;
    PlainValues &operator=(const PlainValues &) = delete;
    // The block is moved by realloc and freed without constructors or destructors, so T must be a
    // plain type.
    ~PlainValues() { std::free(m_data); }

    size_t size() const { return m_size; }
    const T *data() const { return m_data; }
    T operator[](size_t i) const { return m_data[i]; }

    void reserve(size_t capacity)
    {
        if (capacity <= m_capacity)
            return;
        // A failed realloc leaves the old block in place and throws, so m_data stays valid.
        T *data = static_cast<T *>(std::realloc(m_data, capacity * sizeof(T)));
        if (!data)
            throw std::bad_alloc();
        m_data = data;
        m_capacity = capacity;
    }
    void push_back(T value)
    {
        // Capacity starts at 1024 and then doubles, unless reserve has already set more.
        if (m_size == m_capacity)
            reserve(qMax<size_t>(1024, m_capacity * 2));
        m_data[m_size++] = value;
    }
    // Frees the block at once, for a column that has moved its values to another representation.
    void release()
    {
        std::free(m_data);
        m_data = nullptr;
        m_size = m_capacity = 0;
    }

private:
    T *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

} // namespace

// One column's values: integers in place (in 32 bits while they fit), texts
// as places among its distinct texts, NULLs alone as nothing; only a column
// of mixed or other values holds variants.
struct SqliteQueryModel::Column
{
    enum Kind : quint8 { Nulls, SmallIntegers, Integers, Texts, Variants };

    // Integers come back as qlonglong whatever width they were kept in.
    QVariant at(int row) const
    {
        switch (kind) {
        case SmallIntegers:
            return QVariant(qlonglong(smallIntegers[size_t(row)]));
        case Integers:
            return QVariant(qlonglong(integers[size_t(row)]));
        case Texts: {
            const quint32 place = places[size_t(row)];
            return place == noText ? QVariant(QVariant::String) : QVariant(texts.at(int(place)));
        }
        case Variants:
            return variants[size_t(row)];
        case Nulls:
            break;
        }
        // A Nulls column keeps nothing per row: every row reads as a null string variant.
        return QVariant(QVariant::String);
    }

    void addInteger(qint64 value, int row)
    {
        // Only a column whose first row is an integer starts as SmallIntegers; leading NULLs send
        // the first integer to variants instead.
        if (kind == Nulls && row == 0) {
            kind = SmallIntegers;
            smallIntegers.reserve(expected);
        }
        if (kind == SmallIntegers) {
            // A value that survives the round trip through qint32 stays small; 3000000000 does
            // not, and moves the whole column to 64 bits.
            if (value == qint32(value)) {
                smallIntegers.push_back(qint32(value));
                return;
            }
            // Reserved for the rows so far plus this one, so the copy and the push do not regrow.
            integers.reserve(qMax(expected, size_t(row) + 1));
            for (size_t i = 0; i < smallIntegers.size(); ++i)
                integers.push_back(smallIntegers[i]);
            smallIntegers.release();
            kind = Integers;
        }
        if (kind == Integers) {
            integers.push_back(value);
        } else {
            // A text column reaches here on its first integer; a Variants column stays as it is.
            becomeVariants(row);
            variants.emplace_back(qlonglong(value));
        }
    }

    void addText(const char *text, int size, int row)
    {
        // The lookup is made on the first text, so a column with no texts never allocates one.
        if (!lookup)
            lookup = std::make_unique<TextLookup>();
        // A null text pointer is matched through an empty byte string instead of being used
        // directly.
        const char *bytes = text ? text : "";
        bool added = false;
        // Rows often come in runs of one text (the patterns of a
        // morphology): the text before is tried first.
        const quint32 place = lastPlace != noText && lookup->holds(lastPlace, bytes, size)
                ? lastPlace
                : lookup->placeOf(bytes, size, &added);
        lastPlace = place;
        // Only a new text is decoded, so texts[place] always holds the text at that lookup place.
        if (added)
            texts.append(QString::fromUtf8(text, size));
        // Rows before the first text can only have been NULLs here, so they become noText places.
        if (kind == Nulls) {
            kind = Texts;
            places.reserve(qMax(expected, size_t(row) + 1));
            for (int i = 0; i < row; ++i)
                places.push_back(noText);
        }
        if (kind == Texts) {
            places.push_back(place);
        } else {
            becomeVariants(row);
            variants.emplace_back(texts.at(int(place)));
        }
    }

    void addNull(int row)
    {
        // Leading NULLs store nothing; the first integer or text accounts for them by its row
        // number.
        if (kind == Texts) {
            places.push_back(noText);
        } else if (kind != Nulls) {
            becomeVariants(row);
            variants.emplace_back(QVariant::String);
        }
    }

    // The rows read so far as variants, for a value of another kind.
    void becomeVariants(int rows)
    {
        if (kind == Variants)
            return;
        // Earlier rows are read through at() before kind changes, so they convert from their old
        // storage; the plain blocks are freed only afterwards.
        variants.reserve(qMax(size_t(rows) + 1, expected));
        for (int row = 0; row < rows; ++row)
            variants.push_back(at(row));
        kind = Variants;
        smallIntegers.release();
        integers.release();
        places.release();
    }

    Kind kind = Nulls;
    // Rows the run before read: a refresh reads about as many.
    size_t expected = 0;
    PlainValues<qint32> smallIntegers;
    PlainValues<qint64> integers;
    PlainValues<quint32> places;
    std::vector<QVariant> variants;
    QVector<QString> texts;
    std::unique_ptr<TextLookup> lookup;
    // noText until the first text arrives, so the run check is skipped for the first one.
    quint32 lastPlace = noText;
};

SqliteQueryModel::SqliteQueryModel(DB *db, const QString &sql, QObject *parent)
    : QAbstractTableModel(parent)
    , m_db(db)
    , m_sql(sql)
{
    // This first run happens outside any model reset, since no view can be attached yet; a failure
    // shows only through lastError.
    run();
}

SqliteQueryModel::~SqliteQueryModel() = default;

bool SqliteQueryModel::refresh()
{
    // The reset makes views drop every index while the columns are rebuilt.
    beginResetModel();
    const bool ok = run();
    endResetModel();
    return ok;
}

bool SqliteQueryModel::run()
{
    // The row count is taken before it is cleared, to presize every column; the first run expects
    // 0.
    const size_t expected = size_t(m_rows);
    m_names.clear();
    m_columns.clear();
    m_rows = 0;
    m_error = QSqlError();

    sqlite3 *connection = connectionOf(m_db);
    if (!connection) {
        m_error = QSqlError(QStringLiteral("Driver not loaded"), QString(),
                            QSqlError::ConnectionError);
        if (m_db)
            m_db->noteError(m_error);
        return false;
    }
    const QByteArray sql = m_sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const int prepared
            = sqlite3_prepare_v2(connection, sql.constData(), sql.size() + 1, &statement, nullptr);
    // Text made only of whitespace or comments prepares with SQLITE_OK but no statement, and is
    // reported as an empty statement.
    if (prepared != SQLITE_OK || !statement) {
        m_error = prepared != SQLITE_OK
                ? stepError(connection, prepared, "Unable to execute statement")
                : QSqlError(QStringLiteral("Unable to execute statement"),
                            QStringLiteral("empty statement"), QSqlError::StatementError);
        sqlite3_finalize(statement);
        // m_db is non-null here, because a connection was found through it.
        m_db->noteError(m_error);
        return false;
    }

    const int columns = sqlite3_column_count(statement);
    for (int column = 0; column < columns; ++column) {
        // Double quote characters are removed from each name used as a column title.
        m_names << QString::fromUtf8(sqlite3_column_name(statement, column))
                           .remove(QLatin1Char('"'));
        m_columns.push_back(std::make_unique<Column>());
        m_columns.back()->expected = expected;
    }

    int result;
    int row = 0;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int column = 0; column < columns; ++column) {
            Column &values = *m_columns[size_t(column)];
            // Each sqlite3_column_ call takes the connection's lock; the value
            // is read through one (the connection is this thread's alone).
            sqlite3_value *value = sqlite3_column_value(statement, column);
            switch (sqlite3_value_type(value)) {
            case SQLITE_INTEGER:
                values.addInteger(sqlite3_value_int64(value), row);
                break;
            case SQLITE_TEXT: {
                // The text before its size, as SQLite asks.
                const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
                values.addText(text, sqlite3_value_bytes(value), row);
                break;
            }
            // A real number always turns the column into variants, including its earlier integers
            // or texts.
            case SQLITE_FLOAT:
                values.becomeVariants(row);
                values.variants.emplace_back(sqlite3_value_double(value));
                break;
            case SQLITE_BLOB: {
                const auto *bytes = static_cast<const char *>(sqlite3_value_blob(value));
                const int size = sqlite3_value_bytes(value);
                values.becomeVariants(row);
                values.variants.emplace_back(QByteArray(bytes, size));
                break;
            }
            // SQLITE_NULL is the only other fundamental type.
            default:
                values.addNull(row);
                break;
            }
        }
        m_rows = ++row;
    }
    // Only the reading needs the texts' bytes.
    for (const std::unique_ptr<Column> &values : m_columns)
        values->lookup.reset();
    // Any result other than SQLITE_DONE ends the loop as a failure, for example SQLITE_BUSY.
    const bool ok = result == SQLITE_DONE;
    if (!ok)
        m_error = stepError(connection, result, "Unable to fetch row");
    sqlite3_finalize(statement);
    if (!ok)
        m_db->noteError(m_error);
    return ok;
}

QVariant SqliteQueryModel::value(int row, int column) const
{
    // An out-of-range cell gives an invalid variant, unlike a NULL, which gives a null string
    // variant.
    if (row < 0 || row >= m_rows || column < 0 || size_t(column) >= m_columns.size())
        return QVariant();
    return m_columns[size_t(column)]->at(row);
}

int SqliteQueryModel::rowOfId(qint64 id) const
{
    if (m_columns.empty())
        return -1;
    const Column &ids = *m_columns.front();
    if (ids.kind == Column::SmallIntegers) {
        const qint32 *begin = ids.smallIntegers.data();
        const qint32 *end = begin + ids.smallIntegers.size();
        // The search is linear; an id outside 32 bits cannot be in a SmallIntegers column, so it
        // is not searched for.
        const qint32 *found = id == qint32(id) ? std::find(begin, end, qint32(id)) : end;
        return found == end ? -1 : int(found - begin);
    }
    if (ids.kind == Column::Integers) {
        const qint64 *begin = ids.integers.data();
        const qint64 *end = begin + ids.integers.size();
        const qint64 *found = std::find(begin, end, id);
        return found == end ? -1 : int(found - begin);
    }
    // Other kinds compare each row's variant as a long long; a NULL or non-numeric text converts
    // to 0, so an id of 0 can match it.
    for (int row = 0; row < m_rows; ++row) {
        if (ids.at(row).toLongLong() == id)
            return row;
    }
    return -1;
}

bool SqliteQueryModel::textColumn(int column, QVector<QString> *texts, const quint32 **places) const
{
    if (column < 0 || size_t(column) >= m_columns.size())
        return false;
    const Column &values = *m_columns[size_t(column)];
    // texts receives an implicitly shared copy. places points into the model's own block, so it
    // stays valid only until the next refresh or the model's deletion.
    if (values.kind == Column::Texts) {
        *texts = values.texts;
        *places = values.places.data();
        return true;
    }
    if (values.kind == Column::Nulls) {
        texts->clear();
        *places = nullptr;
        return true;
    }
    return false;
}

int SqliteQueryModel::rowCount(const QModelIndex &parent) const
{
    // A table has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_rows;
}

int SqliteQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

// The base class asks the two counts through virtual calls for every index;
// a sort makes two indexes per comparison.
QModelIndex SqliteQueryModel::index(int row, int column, const QModelIndex &parent) const
{
    // Bounds are checked against the members directly, with no virtual count calls.
    if (parent.isValid() || row < 0 || column < 0 || row >= m_rows || column >= m_names.size())
        return QModelIndex();
    return createIndex(row, column);
}

QVariant SqliteQueryModel::data(const QModelIndex &index, int role) const
{
    // The display and edit roles both give the raw value; every other role gives an invalid
    // variant.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return value(index.row(), index.column());
}

QVariant SqliteQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Horizontal display titles are the statement's column names; everything else, vertical
    // headers included, comes from the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < m_names.size())
        return m_names.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace KestrinLab
