// One open file set of the ISAM library: its SQLite store, its prepared statements and its
// current record, and the connections that hold the stores. Used by IsamLibrary only.
#pragma once

#include "platform/isam/ctree.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace isam_detail {

using Bytes = std::vector<uint8_t>;

// The sum of a key's segment lengths: the size of a key value and of its stored form.
int KeyValueLength(const IsamIndexDef& index);
// Stored form of a key value laid out like the segments, in place (`value` holds
// KeyValueLength bytes).
void TransformKeyValue(const IsamIndexDef& index, uint8_t* value);
// The stored key of a record (`record` holds at least the definition's record length).
Bytes StoredKeyOf(const IsamIndexDef& index, const uint8_t* record);
// kIsamOk, or kIsamBadDefinition when a length, offset, segment or key number does not fit.
int CheckDefinition(const IsamFileSetDef& def);

// A prepared statement, finalized with its owner.
class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    int Prepare(sqlite3* db, const std::string& sql);
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

enum class ReadOp { Equal, GreaterOrEqual, Greater, LessOrEqual, Less, First, Next, Previous };

// The record a read found: its position and stored keys (the record bytes go to the caller).
struct FoundRecord {
    int64_t position = 0;
    std::vector<Bytes> keys;
};

// One SQLite connection holding the open stores of one sharing mode: the first as its main database,
// the others attached. A group of writes spans every store of the connection, and SQLite commits it
// to all of their files at once or to none (a super-journal beside the main store), also when the
// program is killed in the middle.
class StoreConnection {
public:
    explicit StoreConnection(bool exclusive) : exclusive_(exclusive) {}
    ~StoreConnection();
    StoreConnection(const StoreConnection&) = delete;
    StoreConnection& operator=(const StoreConnection&) = delete;

    bool Exclusive() const { return exclusive_; }
    sqlite3* Db() const { return db_; }
    // Adds the store at `path`; `schema` receives its name in SQL. An SQLite result code; no store is
    // added within a group.
    int Add(const std::filesystem::path& path, std::string* schema);
    // Takes a store out again (one that failed its checks); the main store closes the connection.
    void Remove(const std::string& schema);
    // Starts a group (a transaction) / commits or rolls it back. ISAM codes; nothing to do without
    // stores.
    int Begin();
    int End(bool commit);
    // Closes the connection; an open group is rolled back.
    void Close();

private:
    bool exclusive_;
    sqlite3* db_ = nullptr;
    int stores_ = 0;
    int nextSchema_ = 1;
};

// The current record of a data file: what the last read, add or rewrite left, remembered by
// value so that a walk can go on from it after it was deleted or changed.
struct CurrentRecord {
    bool valid = false;
    bool deleted = false;
    int64_t position = 0;
    std::vector<Bytes> keys;  // stored key per index
};

}  // namespace isam_detail

class IsamFileSet {
public:
    using Bytes = isam_detail::Bytes;

    // Open and Create add the store to `connection`, which keeps it until the connection closes
    // (after the file set is gone); a failure leaves the connection as it was.
    static int Open(const IsamFileSetDef& def, isam_detail::StoreConnection& connection,
                    std::unique_ptr<IsamFileSet>* out);
    static int Create(const IsamFileSetDef& def, isam_detail::StoreConnection& connection,
                      std::unique_ptr<IsamFileSet>* out);
    // On a connection of its own: the store is closed.
    static int Rebuild(const IsamFileSetDef& def);
    ~IsamFileSet();

    const IsamFileSetDef& Def() const { return def_; }
    bool Variable() const { return (def_.dataMode & kIsamModeVariableLength) != 0; }
    int IndexOfKey(int keyNumber) const;  // -1 when not a key of this set

    // A keyed or stepping read: copies the record's first recordLength bytes (zero-filled when
    // a damaged record is shorter) into `record` on success. `value` is the stored key for the
    // keyed ops, `from` the current record for Next/Previous.
    int Read(int index, isam_detail::ReadOp op, const uint8_t* value,
             const isam_detail::CurrentRecord* from, uint8_t* record, isam_detail::FoundRecord* found);
    int FirstPositionOf(int index, const uint8_t* value, int64_t* position);

    int Insert(const uint8_t* data, size_t length, int64_t* position, std::vector<Bytes>* keys);
    // kIsamNoCurrentRecord when the record is gone.
    int Update(int64_t position, const uint8_t* data, size_t length, std::vector<Bytes>* keys);
    int Remove(int64_t position);
    int LengthOf(int64_t position, int64_t* length);
    // Copies at most `size` bytes of the record.
    int CopyData(int64_t position, uint8_t* buffer, size_t size);

    // Batch: entries (u32 position + record) of the stored keys in [low, high) after (afterKey,
    // afterPosition) (or from the start when afterKey is null), at most maxEntries of them. The
    // position of the last entry written goes to lastPosition, and when the buffer is full its key
    // to lastKey (fewer entries: the range ended). And how many keys below high lie after
    // (afterKey, afterPosition).
    int CountAfter(int index, const Bytes& afterKey, int64_t afterPosition, const Bytes& high, int64_t* count);
    int FillBatch(int index, const Bytes& low, const Bytes& high, const Bytes* afterKey,
                  int64_t afterPosition, uint8_t* buffer, int64_t maxEntries, int64_t* written,
                  Bytes* lastKey, int64_t* lastPosition);

    isam_detail::CurrentRecord current;

private:
    IsamFileSet() = default;
    static int Join(const IsamFileSetDef& def, isam_detail::StoreConnection& connection, const std::string& schema,
                    std::unique_ptr<IsamFileSet>* out);
    int PrepareStatements();
    std::vector<Bytes> KeysOf(const uint8_t* data) const;

    IsamFileSetDef def_;
    sqlite3* db_ = nullptr;  // the connection's
    std::string schema_;     // the store's name in that connection
    std::string table_;      // its records table, schema-qualified
    struct IndexStatements;
    std::vector<std::unique_ptr<IndexStatements>> indexStatements_;
    isam_detail::Statement insert_, update_, remove_, length_, data_;
};
