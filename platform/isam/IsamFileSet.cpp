#include "platform/isam/IsamFileSet.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <fcntl.h>
#include <set>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;
using isam_detail::Bytes;
using isam_detail::CurrentRecord;
using isam_detail::FoundRecord;
using isam_detail::ReadOp;
using isam_detail::Statement;
using isam_detail::StoreConnection;

namespace {

// Marks a store of this library ("MISM") in the SQLite header, beside the format in the meta row.
constexpr int kApplicationId = 0x4D49534D;
constexpr int kFormatVersion = 1;
// How long a call waits for another program's transaction on a shared store before it gives up.
constexpr int kBusyTimeoutMs = 500;

// Windows-1252 upper case: ASCII, the accented Latin letters and the three caron/ligature pairs.
uint8_t UpperCase1252(uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<uint8_t>(c - 0x20);
    switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return c;
    }
}

void TransformSegment(IsamSegmentType type, uint8_t* p, int n) {
    switch (type) {
    case IsamSegmentType::SignedInteger:
        std::reverse(p, p + n);
        p[0] ^= 0x80;
        break;
    case IsamSegmentType::UnsignedInteger:
        std::reverse(p, p + n);
        break;
    case IsamSegmentType::UpperCaseText: {
        // The text ends at its first zero byte: what follows is padding, whatever it holds.
        bool ended = false;
        for (int i = 0; i < n; ++i) {
            if (p[i] == 0) ended = true;
            p[i] = ended ? 0 : UpperCase1252(p[i]);
        }
        break;
    }
    case IsamSegmentType::RawBytes:
        break;
    }
}

bool KnownSegmentType(IsamSegmentType type) {
    switch (type) {
    case IsamSegmentType::RawBytes:
    case IsamSegmentType::UnsignedInteger:
    case IsamSegmentType::UpperCaseText:
    case IsamSegmentType::SignedInteger:
        return true;
    }
    return false;
}

// What the store records of a definition's indexes: whether duplicates are allowed and the
// segments. Key numbers and modes are left out, so every variant of a definition opens it.
std::string KeyLayoutText(const IsamFileSetDef& def) {
    std::string text;
    for (const IsamIndexDef& index : def.indexes) {
        text += index.duplicates ? 'd' : 'u';
        for (const IsamSegmentDef& seg : index.segments) {
            text += ' ' + std::to_string(seg.offset) + '.' + std::to_string(seg.length) + '.' +
                    std::to_string(static_cast<int>(seg.type));
        }
        text += ';';
    }
    return text;
}

// SQL text from pieces (all of them ours: fixed words and numbers).
std::string Sql(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (std::string_view piece : pieces) text.append(piece);
    return text;
}

std::string KeyColumn(size_t index) { return Sql({"k", std::to_string(index)}); }

int CodeOf(int rc, int fallback) {
    switch (rc & 0xFF) {
    case SQLITE_CONSTRAINT:
        return rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY ? kIsamDuplicateKey
                                                                                    : fallback;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return kIsamFileLocked;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return kIsamFileDamaged;
    default:
        return fallback;
    }
}

// Runs a statement and resets it when done, so that no read or write stays open between calls.
class Run {
public:
    explicit Run(const Statement& statement) : stmt_(statement.get()) {}
    ~Run() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    void Blob(int slot, const void* data, size_t size) {
        // A null pointer would bind NULL, not an empty value.
        static const uint8_t empty = 0;
        sqlite3_bind_blob64(stmt_, slot, size ? data : &empty, size, SQLITE_STATIC);
    }
    void Blob(int slot, const Bytes& bytes) { Blob(slot, bytes.data(), bytes.size()); }
    void Int(int slot, int64_t value) { sqlite3_bind_int64(stmt_, slot, value); }
    int Step() { return sqlite3_step(stmt_); }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_;
};

Bytes ColumnBytes(sqlite3_stmt* stmt, int column) {
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, column));
    int n = sqlite3_column_bytes(stmt, column);
    return p && n > 0 ? Bytes(p, p + n) : Bytes{};
}

// Copies a column's first `size` bytes, zero-filling what a short (damaged) value lacks.
void CopyColumn(sqlite3_stmt* stmt, int column, uint8_t* out, size_t size) {
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, column));
    size_t n = static_cast<size_t>(std::max(sqlite3_column_bytes(stmt, column), 0));
    size_t copied = p ? std::min(n, size) : 0;
    if (copied) std::memcpy(out, p, copied);
    std::memset(out + copied, 0, size - copied);
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Connection-wide settings. No pragma here writes to a file.
// The journal stays SQLite's default rollback journal, not WAL: a closed store is then one file that
// a delete or a backup handles whole, a shared store may lie in a network folder, where WAL's
// shared-memory index does not work, and a group of writes to several stores of one connection is
// committed to all of them at once (with a super-journal), which WAL cannot do.
int ConfigureConnection(sqlite3* db, bool exclusive) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    int rc;
    // An exclusive file set keeps SQLite's lock from the first transaction to the close, so no
    // other program can read or write it meanwhile (for the stores attached later too).
    if (exclusive && (rc = Exec(db, "PRAGMA locking_mode=EXCLUSIVE")) != SQLITE_OK) return rc;
    // A foreign file's schema gets no functions with side effects (views and triggers are refused).
    return Exec(db, "PRAGMA trusted_schema=OFF");
}

// Settings of one store (schema) of a connection.
int ConfigureStore(sqlite3* db, const std::string& schema) {
    int rc = Exec(db, Sql({"PRAGMA ", schema, ".synchronous=FULL"}).c_str());
    // Walks read the same pages at every redraw: a cache that holds a large point file keeps them
    // in memory (the default of 2 MB makes each walk read the file again).
    if (rc == SQLITE_OK) rc = Exec(db, Sql({"PRAGMA ", schema, ".cache_size=-16384"}).c_str());
    return rc;
}

// A connection of its own to one closed store (rebuild), closed with it.
class Connection {
public:
    ~Connection() {
        if (db_) {
            Exec(db_, "ROLLBACK");
            sqlite3_close_v2(db_);
        }
    }
    sqlite3* get() const { return db_; }

    int Open(const fs::path& path, bool exclusive) {
        int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) rc = ConfigureConnection(db_, exclusive);
        if (rc == SQLITE_OK) rc = ConfigureStore(db_, "main");
        return rc;
    }

private:
    sqlite3* db_ = nullptr;
};

// Reads one integer from a single-row query; SQLITE_ROW on success.
int QueryInt(sqlite3* db, const char* sql, int64_t* value) {
    Statement st;
    int rc = st.Prepare(db, sql);
    if (rc != SQLITE_OK) return rc;
    Run run(st);
    rc = run.Step();
    if (rc == SQLITE_ROW) *value = sqlite3_column_int64(run.get(), 0);
    return rc;
}

// Checks that the open transaction sees a store of this library laid out for `def`.
int CheckStore(sqlite3* db, const std::string& schema, const IsamFileSetDef& def, bool compareKeys) {
    int64_t appId = 0;
    int rc = QueryInt(db, Sql({"PRAGMA ", schema, ".application_id"}).c_str(), &appId);
    if (rc != SQLITE_ROW) return CodeOf(rc, kIsamFileDamaged);
    if (appId != kApplicationId) return kIsamFileDamaged;
    int64_t foreign = 0;
    rc = QueryInt(db, Sql({"SELECT count(*) FROM ", schema, ".sqlite_schema WHERE type IN ('view', 'trigger')"}).c_str(),
                  &foreign);
    if (rc != SQLITE_ROW) return CodeOf(rc, kIsamFileDamaged);
    if (foreign != 0) return kIsamFileDamaged;

    Statement meta;
    if (meta.Prepare(db, Sql({"SELECT format, variable, record_length, keys FROM ", schema, ".isam_meta WHERE id = 1"})) !=
        SQLITE_OK)
        return kIsamFileDamaged;
    Run run(meta);
    rc = run.Step();
    if (rc != SQLITE_ROW) return CodeOf(rc, kIsamFileDamaged);
    if (sqlite3_column_int64(run.get(), 0) != kFormatVersion) return kIsamFileDamaged;
    bool variable = (def.dataMode & kIsamModeVariableLength) != 0;
    if ((sqlite3_column_int64(run.get(), 1) != 0) != variable ||
        sqlite3_column_int64(run.get(), 2) != def.recordLength)
        return kIsamDefinitionMismatch;
    if (compareKeys) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 3));
        if (!text || KeyLayoutText(def) != text) return kIsamDefinitionMismatch;
    }
    return kIsamOk;
}

std::string RecordsTableSql(const char* name, const IsamFileSetDef& def) {
    // Key columns before the record, so that key reads need no overflow pages of a long record.
    std::string sql = Sql({"CREATE TABLE ", name, "(pos INTEGER PRIMARY KEY AUTOINCREMENT"});
    for (size_t i = 0; i < def.indexes.size(); ++i) sql += Sql({", ", KeyColumn(i), " BLOB NOT NULL"});
    return sql + ", data BLOB NOT NULL)";
}

// Unique keys get a unique index; duplicates are ordered by record position, which SQLite keeps
// as the last column of every index.
int CreateIndexes(sqlite3* db, const std::string& schema, const IsamFileSetDef& def) {
    for (size_t i = 0; i < def.indexes.size(); ++i) {
        const std::string sql = Sql({"CREATE ", def.indexes[i].duplicates ? "" : "UNIQUE ", "INDEX ", schema, ".i", std::to_string(i),
                                     " ON records(", KeyColumn(i), ")"});
        if (int rc = Exec(db, sql.c_str()); rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

// The existing file for a store path: the path itself, or a file in its folder whose name
// differs only in letter case.
bool FindExisting(const fs::path& path, fs::path* found) {
    std::error_code ec;
    if (fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec) {
        *found = path;
        return true;
    }
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    const std::string wanted = lower(path.filename().string());
    fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::set<fs::path> matches;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (lower(it->path().filename().string()) == wanted) matches.insert(it->path());
    }
    if (matches.empty()) return false;
    *found = *matches.begin();
    return true;
}

fs::path StoreFileOf(const fs::path& fileName) {
    fs::path path = fileName;
    path += ".db";
    return path;
}

}  // namespace

// ---- keys and definitions ----

namespace isam_detail {

int KeyValueLength(const IsamIndexDef& index) {
    int total = 0;
    for (const IsamSegmentDef& seg : index.segments) total += seg.length;
    return total;
}

void TransformKeyValue(const IsamIndexDef& index, uint8_t* value) {
    for (const IsamSegmentDef& seg : index.segments) {
        TransformSegment(seg.type, value, seg.length);
        value += seg.length;
    }
}

Bytes StoredKeyOf(const IsamIndexDef& index, const uint8_t* record) {
    Bytes key;
    key.reserve(static_cast<size_t>(KeyValueLength(index)));
    for (const IsamSegmentDef& seg : index.segments) key.insert(key.end(), record + seg.offset, record + seg.offset + seg.length);
    TransformKeyValue(index, key.data());
    return key;
}

int CheckDefinition(const IsamFileSetDef& def) {
    if (def.fileName.empty() || def.dataFileNumber < 0) return kIsamBadDefinition;
    if (def.recordLength < 1 || def.recordLength > kIsamMaxRecordLength) return kIsamBadDefinition;
    std::set<int> numbers{def.dataFileNumber};
    for (const IsamIndexDef& index : def.indexes) {
        if (index.keyNumber < 0 || !numbers.insert(index.keyNumber).second) return kIsamBadDefinition;
        if (index.segments.empty()) return kIsamBadDefinition;
        int64_t total = 0;
        for (const IsamSegmentDef& seg : index.segments) {
            if (seg.offset < 0 || seg.length < 1 || !KnownSegmentType(seg.type)) return kIsamBadDefinition;
            if (int64_t{seg.offset} + seg.length > def.recordLength) return kIsamBadDefinition;
            total += seg.length;
        }
        if (total > kIsamMaxKeyLength) return kIsamBadDefinition;
        if (index.keyLength != total + (index.duplicates ? 4 : 0)) return kIsamBadDefinition;
    }
    return kIsamOk;
}

// ---- statements ----

Statement::~Statement() { sqlite3_finalize(stmt_); }

int Statement::Prepare(sqlite3* db, const std::string& sql) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    return sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
}

// ---- the connections ----

StoreConnection::~StoreConnection() { Close(); }

void StoreConnection::Close() {
    if (!db_) return;
    // An open group is rolled back: a store closed within it keeps none of its writes.
    if (!sqlite3_get_autocommit(db_)) Exec(db_, "ROLLBACK");
    // close_v2: the connection goes once the file sets' statements are finalized.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    stores_ = 0;
}

int StoreConnection::Add(const fs::path& path, std::string* schema) {
    int rc;
    std::string name;
    if (!db_) {
        // The first store is the main database: the super-journal of a group lies beside it, so it
        // must be a file, not a memory database.
        rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) rc = ConfigureConnection(db_, exclusive_);
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
            return rc;
        }
        name = "main";
    } else {
        if (!sqlite3_get_autocommit(db_)) return SQLITE_MISUSE;  // no attach within a transaction
        name = Sql({"s", std::to_string(nextSchema_++)});
        Statement attach;
        rc = attach.Prepare(db_, Sql({"ATTACH DATABASE ?1 AS ", name}));
        if (rc != SQLITE_OK) return rc;
        Run run(attach);
        const std::string file = path.string();
        sqlite3_bind_text(run.get(), 1, file.c_str(), static_cast<int>(file.size()), SQLITE_TRANSIENT);
        rc = run.Step();
        if (rc != SQLITE_DONE) return rc;
    }
    ++stores_;
    if ((rc = ConfigureStore(db_, name)) != SQLITE_OK) {
        Remove(name);
        return rc;
    }
    *schema = name;
    return SQLITE_OK;
}

void StoreConnection::Remove(const std::string& schema) {
    if (!db_) return;
    if (schema == "main" || stores_ <= 1) {
        Close();
        return;
    }
    Exec(db_, Sql({"DETACH DATABASE ", schema}).c_str());
    --stores_;
}

int StoreConnection::Begin() {
    if (!db_) return kIsamOk;
    if (!sqlite3_get_autocommit(db_)) return kIsamBadParameter;
    const int rc = Exec(db_, "BEGIN");
    return rc == SQLITE_OK ? kIsamOk : CodeOf(rc, kIsamWriteError);
}

int StoreConnection::End(bool commit) {
    if (!db_ || sqlite3_get_autocommit(db_)) return kIsamOk;
    if (commit) {
        const int rc = Exec(db_, "COMMIT");
        if (rc == SQLITE_OK) return kIsamOk;
        Exec(db_, "ROLLBACK");
        return CodeOf(rc, kIsamWriteError);
    }
    Exec(db_, "ROLLBACK");
    return kIsamOk;
}

}  // namespace isam_detail

fs::path IsamStorePath(const fs::path& fileName) {
    fs::path path = StoreFileOf(fileName), found;
    return FindExisting(path, &found) ? found : path;
}

// ---- the file set ----

struct IsamFileSet::IndexStatements {
    Statement reads[8];  // by ReadOp
    Statement exists, countAfter, batchFirst, batchNext, keyAt;
};

// The statements are finalized with their members; the connection is the library's.
IsamFileSet::~IsamFileSet() = default;

int IsamFileSet::IndexOfKey(int keyNumber) const {
    for (size_t i = 0; i < def_.indexes.size(); ++i)
        if (def_.indexes[i].keyNumber == keyNumber) return static_cast<int>(i);
    return -1;
}

int IsamFileSet::PrepareStatements() {
    table_ = Sql({schema_, ".records"});
    std::string columns = "pos, data";
    std::string keyList, keySlots, keySets;
    const size_t n = def_.indexes.size();
    for (size_t i = 0; i < n; ++i) {
        const std::string k = KeyColumn(i), slot = std::to_string(i + 2);
        columns += Sql({", ", k});
        keyList += Sql({k, ", "});
        keySlots += Sql({"?", slot, ", "});
        keySets += Sql({k, " = ?", slot, ", "});
    }
    const std::string last = std::to_string(n + 2);
    bool ok = insert_.Prepare(db_, Sql({"INSERT INTO ", table_, "(", keyList, "data) VALUES(", keySlots, "?1)"})) == SQLITE_OK &&
              update_.Prepare(db_, Sql({"UPDATE ", table_, " SET ", keySets, "data = ?1 WHERE pos = ?", last})) == SQLITE_OK &&
              remove_.Prepare(db_, Sql({"DELETE FROM ", table_, " WHERE pos = ?1"})) == SQLITE_OK &&
              length_.Prepare(db_, Sql({"SELECT length(data) FROM ", table_, " WHERE pos = ?1"})) == SQLITE_OK &&
              data_.Prepare(db_, Sql({"SELECT data FROM ", table_, " WHERE pos = ?1"})) == SQLITE_OK;
    if (!ok) return kIsamFileDamaged;

    for (size_t i = 0; i < n; ++i) {
        const std::string k = KeyColumn(i);
        const std::string select = Sql({"SELECT ", columns, " FROM ", table_, " "});
        const std::string up = Sql({" ORDER BY ", k, ", pos LIMIT 1"});
        const std::string down = Sql({" ORDER BY ", k, " DESC, pos DESC LIMIT 1"});
        auto st = std::make_unique<IndexStatements>();
        const std::string reads[8] = {
            Sql({select, "WHERE ", k, " = ?1", up}),
            Sql({select, "WHERE ", k, " >= ?1", up}),
            Sql({select, "WHERE ", k, " > ?1", up}),
            Sql({select, "WHERE ", k, " <= ?1", down}),
            Sql({select, "WHERE ", k, " < ?1", down}),
            select + up,
            Sql({select, "WHERE (", k, ", pos) > (?1, ?2)", up}),
            Sql({select, "WHERE (", k, ", pos) < (?1, ?2)", down}),
        };
        for (int op = 0; op < 8; ++op)
            if (st->reads[op].Prepare(db_, reads[op]) != SQLITE_OK) return kIsamFileDamaged;
        const std::string batch = Sql({"SELECT pos, data FROM ", table_, " WHERE "});
        const std::string batchOrder = Sql({" < ?2 ORDER BY ", k, ", pos LIMIT ?5"});
        ok = st->exists.Prepare(db_, Sql({"SELECT pos FROM ", table_, " WHERE ", k, " = ?1", up})) == SQLITE_OK &&
             st->countAfter.Prepare(db_, Sql({"SELECT count(*) FROM ", table_, " WHERE (", k, ", pos) > (?3, ?4) AND ", k, " < ?2"})) == SQLITE_OK &&
             st->batchFirst.Prepare(db_, Sql({batch, k, " >= ?1 AND ", k, batchOrder})) == SQLITE_OK &&
             st->batchNext.Prepare(db_, Sql({batch, "(", k, ", pos) > (?3, ?4) AND ", k, batchOrder})) == SQLITE_OK &&
             st->keyAt.Prepare(db_, Sql({"SELECT ", k, " FROM ", table_, " WHERE pos = ?1"})) == SQLITE_OK;
        if (!ok) return kIsamFileDamaged;
        indexStatements_.push_back(std::move(st));
    }
    return kIsamOk;
}

namespace {

// A store being added to a connection: taken out again (and the connection's open transaction
// rolled back) unless kept.
class Joining {
public:
    explicit Joining(StoreConnection& connection) : connection_(connection) {}
    ~Joining() {
        if (schema_.empty()) return;
        if (!sqlite3_get_autocommit(connection_.Db())) Exec(connection_.Db(), "ROLLBACK");
        connection_.Remove(schema_);
    }
    int Add(const fs::path& path) { return connection_.Add(path, &schema_); }
    const std::string& Schema() const { return schema_; }
    void Keep() { schema_.clear(); }

private:
    StoreConnection& connection_;
    std::string schema_;
};

}  // namespace

int IsamFileSet::Join(const IsamFileSetDef& def, StoreConnection& connection, const std::string& schema,
                      std::unique_ptr<IsamFileSet>* out) {
    std::unique_ptr<IsamFileSet> set(new IsamFileSet);
    set->def_ = def;
    set->db_ = connection.Db();
    set->schema_ = schema;
    if (int code = set->PrepareStatements(); code != kIsamOk) return code;
    *out = std::move(set);
    return kIsamOk;
}

int IsamFileSet::Open(const IsamFileSetDef& def, StoreConnection& connection, std::unique_ptr<IsamFileSet>* out) {
    fs::path path;
    if (!FindExisting(StoreFileOf(def.fileName), &path)) return kIsamFileNotFound;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return kIsamFileDamaged;

    Joining joining(connection);
    if (int rc = joining.Add(path); rc != SQLITE_OK)
        return (rc & 0xFF) == SQLITE_CANTOPEN ? kIsamFileNotFound : CodeOf(rc, kIsamReadError);
    sqlite3* db = connection.Db();
    // The exclusive connection takes the write lock of the new store now and keeps it (locking
    // mode); its other stores are this program's already. A shared store is only read here.
    int rc = Exec(db, connection.Exclusive() ? "BEGIN EXCLUSIVE" : "BEGIN");
    if (rc != SQLITE_OK) return CodeOf(rc, kIsamReadError);
    if (int code = CheckStore(db, joining.Schema(), def, true); code != kIsamOk) return code;
    std::unique_ptr<IsamFileSet> set;
    if (int code = Join(def, connection, joining.Schema(), &set); code != kIsamOk) return code;
    if ((rc = Exec(db, "COMMIT")) != SQLITE_OK) return CodeOf(rc, kIsamReadError);
    joining.Keep();
    *out = std::move(set);
    return kIsamOk;
}

int IsamFileSet::Create(const IsamFileSetDef& def, StoreConnection& connection, std::unique_ptr<IsamFileSet>* out) {
    const fs::path path = StoreFileOf(def.fileName);
    fs::path existing;
    if (FindExisting(path, &existing)) return kIsamFileExists;
    // O_EXCL: whatever appears under this name meanwhile is never ours to overwrite.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EEXIST ? kIsamFileExists : kIsamCannotCreate;
    ::close(fd);

    int code = kIsamCannotCreate;
    {
        Joining joining(connection);
        int rc = joining.Add(path);
        sqlite3* db = connection.Db();
        const std::string& schema = joining.Schema();
        if (rc == SQLITE_OK) rc = Exec(db, connection.Exclusive() ? "BEGIN EXCLUSIVE" : "BEGIN");
        if (rc == SQLITE_OK)
            rc = Exec(db, Sql({"PRAGMA ", schema, ".application_id = ", std::to_string(kApplicationId)}).c_str());
        if (rc == SQLITE_OK)
            rc = Exec(db, Sql({"CREATE TABLE ", schema,
                               ".isam_meta(id INTEGER PRIMARY KEY CHECK (id = 1), format INTEGER NOT NULL, "
                               "variable INTEGER NOT NULL, record_length INTEGER NOT NULL, keys TEXT NOT NULL)"})
                              .c_str());
        if (rc == SQLITE_OK) {
            Statement meta;
            rc = meta.Prepare(db, Sql({"INSERT INTO ", schema, ".isam_meta VALUES(1, ?1, ?2, ?3, ?4)"}));
            if (rc == SQLITE_OK) {
                Run run(meta);
                const std::string keys = KeyLayoutText(def);
                run.Int(1, kFormatVersion);
                run.Int(2, (def.dataMode & kIsamModeVariableLength) ? 1 : 0);
                run.Int(3, def.recordLength);
                sqlite3_bind_text(run.get(), 4, keys.c_str(), static_cast<int>(keys.size()), SQLITE_TRANSIENT);
                rc = run.Step();
                if (rc == SQLITE_DONE) rc = SQLITE_OK;
            }
        }
        if (rc == SQLITE_OK) rc = Exec(db, RecordsTableSql(Sql({schema, ".records"}).c_str(), def).c_str());
        if (rc == SQLITE_OK) rc = CreateIndexes(db, schema, def);
        if (rc == SQLITE_OK) rc = Exec(db, "COMMIT");
        if (rc == SQLITE_OK) {
            std::unique_ptr<IsamFileSet> set;
            code = Join(def, connection, schema, &set);
            if (code == kIsamOk) {
                joining.Keep();
                *out = std::move(set);
                return kIsamOk;
            }
        }
    }
    // Only what this call created goes: the new file and its journal.
    std::error_code ec;
    fs::remove(path, ec);
    fs::path journal = path;
    journal += "-journal";
    fs::remove(journal, ec);
    return code;
}

int IsamFileSet::Rebuild(const IsamFileSetDef& def) {
    fs::path path;
    if (!FindExisting(StoreFileOf(def.fileName), &path)) return kIsamFileNotFound;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return kIsamFileDamaged;

    Connection conn;
    sqlite3* db = nullptr;
    if (int rc = conn.Open(path, true); rc != SQLITE_OK)
        return (rc & 0xFF) == SQLITE_CANTOPEN ? kIsamFileNotFound : CodeOf(rc, kIsamReadError);
    db = conn.get();
    int rc = Exec(db, "BEGIN EXCLUSIVE");
    if (rc != SQLITE_OK) return CodeOf(rc, kIsamReadError);
    if (int code = CheckStore(db, "main", def, false); code != kIsamOk) return code;

    int64_t sequence = 0;
    rc = QueryInt(db, "SELECT seq FROM sqlite_sequence WHERE name = 'records'", &sequence);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return CodeOf(rc, kIsamFileDamaged);

    if ((rc = Exec(db, RecordsTableSql("rebuilt", def).c_str())) != SQLITE_OK) return CodeOf(rc, kIsamWriteError);
    {
        // Every key is built again from the records themselves.
        Statement rows, insert;
        if (rows.Prepare(db, "SELECT pos, data FROM records ORDER BY pos") != SQLITE_OK) return kIsamFileDamaged;
        std::string names = "pos", slots = "?1";
        for (size_t i = 0; i < def.indexes.size(); ++i) {
            names += Sql({", ", KeyColumn(i)});
            slots += Sql({", ?", std::to_string(i + 3)});
        }
        if (insert.Prepare(db, Sql({"INSERT INTO rebuilt(", names, ", data) VALUES(", slots, ", ?2)"})) != SQLITE_OK)
            return kIsamWriteError;
        const bool variable = (def.dataMode & kIsamModeVariableLength) != 0;
        Run read(rows);
        while ((rc = read.Step()) == SQLITE_ROW) {
            const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(read.get(), 1));
            const int length = sqlite3_column_bytes(read.get(), 1);
            const bool fits = variable ? length >= def.recordLength && length <= kIsamMaxVariableLength
                                       : length == def.recordLength;
            if (!data || !fits) return kIsamFileDamaged;
            Run add(insert);
            add.Int(1, sqlite3_column_int64(read.get(), 0));
            add.Blob(2, data, static_cast<size_t>(length));
            std::vector<Bytes> keys;
            for (const IsamIndexDef& index : def.indexes) keys.push_back(isam_detail::StoredKeyOf(index, data));
            for (size_t i = 0; i < keys.size(); ++i) add.Blob(static_cast<int>(i + 3), keys[i]);
            if (int step = add.Step(); step != SQLITE_DONE) return CodeOf(step, kIsamWriteError);
        }
        if (rc != SQLITE_DONE) return CodeOf(rc, kIsamReadError);
    }
    rc = Exec(db, "DROP TABLE records");
    if (rc == SQLITE_OK) rc = Exec(db, "ALTER TABLE rebuilt RENAME TO records");
    if (rc == SQLITE_OK) rc = CreateIndexes(db, "main", def);
    if (rc != SQLITE_OK) return CodeOf(rc, kIsamWriteError);
    // Positions of deleted records stay unused after the rebuild.
    if (sequence > 0) {
        Statement seq;
        if (seq.Prepare(db, "UPDATE sqlite_sequence SET seq = max(seq, ?1) WHERE name = 'records'") != SQLITE_OK)
            return kIsamWriteError;
        Run run(seq);
        run.Int(1, sequence);
        if (run.Step() != SQLITE_DONE) return kIsamWriteError;
        if (sqlite3_changes(db) == 0) {
            Statement add;
            if (add.Prepare(db, "INSERT INTO sqlite_sequence(name, seq) VALUES('records', ?1)") != SQLITE_OK)
                return kIsamWriteError;
            Run addRun(add);
            addRun.Int(1, sequence);
            if (addRun.Step() != SQLITE_DONE) return kIsamWriteError;
        }
    }
    {
        Statement meta;
        if (meta.Prepare(db, "UPDATE isam_meta SET keys = ?1 WHERE id = 1") != SQLITE_OK) return kIsamWriteError;
        Run run(meta);
        const std::string keys = KeyLayoutText(def);
        sqlite3_bind_text(run.get(), 1, keys.c_str(), static_cast<int>(keys.size()), SQLITE_TRANSIENT);
        if (run.Step() != SQLITE_DONE) return kIsamWriteError;
    }
    rc = Exec(db, "COMMIT");
    return rc == SQLITE_OK ? kIsamOk : CodeOf(rc, kIsamWriteError);
}

std::vector<Bytes> IsamFileSet::KeysOf(const uint8_t* data) const {
    std::vector<Bytes> keys;
    keys.reserve(def_.indexes.size());
    for (const IsamIndexDef& index : def_.indexes) keys.push_back(isam_detail::StoredKeyOf(index, data));
    return keys;
}

int IsamFileSet::Read(int index, ReadOp op, const uint8_t* value, const CurrentRecord* from, uint8_t* record,
                      FoundRecord* found) {
    const Statement& st = indexStatements_[static_cast<size_t>(index)]->reads[static_cast<int>(op)];
    Run run(st);
    const size_t keyLength = static_cast<size_t>(isam_detail::KeyValueLength(def_.indexes[static_cast<size_t>(index)]));
    if (op == ReadOp::Next || op == ReadOp::Previous) {
        run.Blob(1, from->keys[static_cast<size_t>(index)]);
        run.Int(2, from->position);
    } else if (op != ReadOp::First) {
        run.Blob(1, value, keyLength);
    }
    int rc = run.Step();
    if (rc == SQLITE_DONE) return kIsamNoRecord;
    if (rc != SQLITE_ROW) return CodeOf(rc, kIsamReadError);
    found->position = sqlite3_column_int64(run.get(), 0);
    found->keys.clear();
    for (size_t i = 0; i < def_.indexes.size(); ++i) found->keys.push_back(ColumnBytes(run.get(), static_cast<int>(i + 2)));
    CopyColumn(run.get(), 1, record, static_cast<size_t>(def_.recordLength));
    return kIsamOk;
}

int IsamFileSet::FirstPositionOf(int index, const uint8_t* value, int64_t* position) {
    Run run(indexStatements_[static_cast<size_t>(index)]->exists);
    run.Blob(1, value, static_cast<size_t>(isam_detail::KeyValueLength(def_.indexes[static_cast<size_t>(index)])));
    int rc = run.Step();
    if (rc == SQLITE_DONE) return kIsamNoRecord;
    if (rc != SQLITE_ROW) return CodeOf(rc, kIsamReadError);
    *position = sqlite3_column_int64(run.get(), 0);
    return kIsamOk;
}

int IsamFileSet::Insert(const uint8_t* data, size_t length, int64_t* position, std::vector<Bytes>* keys) {
    std::vector<Bytes> newKeys = KeysOf(data);
    Run run(insert_);
    run.Blob(1, data, length);
    for (size_t i = 0; i < newKeys.size(); ++i) run.Blob(static_cast<int>(i + 2), newKeys[i]);
    int rc = run.Step();
    if (rc != SQLITE_DONE) return CodeOf(rc, kIsamWriteError);
    *position = sqlite3_last_insert_rowid(db_);
    *keys = std::move(newKeys);
    return kIsamOk;
}

int IsamFileSet::Update(int64_t position, const uint8_t* data, size_t length, std::vector<Bytes>* keys) {
    std::vector<Bytes> newKeys = KeysOf(data);
    Run run(update_);
    run.Blob(1, data, length);
    for (size_t i = 0; i < newKeys.size(); ++i) run.Blob(static_cast<int>(i + 2), newKeys[i]);
    run.Int(static_cast<int>(newKeys.size() + 2), position);
    int rc = run.Step();
    if (rc != SQLITE_DONE) return CodeOf(rc, kIsamWriteError);
    if (sqlite3_changes(db_) == 0) return kIsamNoCurrentRecord;
    *keys = std::move(newKeys);
    return kIsamOk;
}

int IsamFileSet::Remove(int64_t position) {
    Run run(remove_);
    run.Int(1, position);
    int rc = run.Step();
    if (rc != SQLITE_DONE) return CodeOf(rc, kIsamWriteError);
    return sqlite3_changes(db_) == 0 ? kIsamNoCurrentRecord : kIsamOk;
}

int IsamFileSet::LengthOf(int64_t position, int64_t* length) {
    Run run(length_);
    run.Int(1, position);
    int rc = run.Step();
    if (rc == SQLITE_DONE) return kIsamNoCurrentRecord;
    if (rc != SQLITE_ROW) return CodeOf(rc, kIsamReadError);
    *length = sqlite3_column_int64(run.get(), 0);
    return kIsamOk;
}

int IsamFileSet::CopyData(int64_t position, uint8_t* buffer, size_t size) {
    Run run(data_);
    run.Int(1, position);
    int rc = run.Step();
    if (rc == SQLITE_DONE) return kIsamNoCurrentRecord;
    if (rc != SQLITE_ROW) return CodeOf(rc, kIsamReadError);
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(run.get(), 0));
    size_t n = std::min(static_cast<size_t>(std::max(sqlite3_column_bytes(run.get(), 0), 0)), size);
    if (p && n) std::memcpy(buffer, p, n);
    return kIsamOk;
}

int IsamFileSet::CountAfter(int index, const Bytes& afterKey, int64_t afterPosition, const Bytes& high, int64_t* count) {
    Run run(indexStatements_[static_cast<size_t>(index)]->countAfter);
    run.Blob(2, high);
    run.Blob(3, afterKey);
    run.Int(4, afterPosition);
    int rc = run.Step();
    if (rc != SQLITE_ROW) return CodeOf(rc, kIsamReadError);
    *count = sqlite3_column_int64(run.get(), 0);
    return kIsamOk;
}

int IsamFileSet::FillBatch(int index, const Bytes& low, const Bytes& high, const Bytes* afterKey,
                           int64_t afterPosition, uint8_t* buffer, int64_t maxEntries, int64_t* written,
                           Bytes* lastKey, int64_t* lastPosition) {
    IndexStatements& st = *indexStatements_[static_cast<size_t>(index)];
    const size_t recordLength = static_cast<size_t>(def_.recordLength);
    int64_t count = 0;
    int64_t position = 0;
    {
        Run run(afterKey ? st.batchNext : st.batchFirst);
        run.Blob(1, low);
        run.Blob(2, high);
        if (afterKey) {
            run.Blob(3, *afterKey);
            run.Int(4, afterPosition);
        }
        run.Int(5, maxEntries);
        int rc;
        // Positions are rowids of an AUTOINCREMENT table; they pass 32 bits only after 4e9 adds.
        while ((rc = run.Step()) == SQLITE_ROW) {
            position = sqlite3_column_int64(run.get(), 0);
            const auto pos32 = static_cast<uint32_t>(position);
            uint8_t* entry = buffer + static_cast<size_t>(count) * (4 + recordLength);
            for (int b = 0; b < 4; ++b) entry[b] = static_cast<uint8_t>(pos32 >> (8 * b));
            CopyColumn(run.get(), 1, entry + 4, recordLength);
            ++count;
        }
        if (rc != SQLITE_DONE) return CodeOf(rc, kIsamReadError);
    }
    *written = count;
    if (count == 0) return kIsamOk;
    *lastPosition = position;
    if (count < maxEntries) return kIsamOk;
    // A full buffer: the next fill goes on after the last entry's stored key, read by its position
    // rather than with every entry. Gone meanwhile (another program deleted it): its record tells.
    Run run(st.keyAt);
    run.Int(1, position);
    const int rc = run.Step();
    if (rc == SQLITE_ROW) {
        *lastKey = ColumnBytes(run.get(), 0);
    } else if (rc == SQLITE_DONE) {
        *lastKey = isam_detail::StoredKeyOf(def_.indexes[static_cast<size_t>(index)],
                                            buffer + static_cast<size_t>(count - 1) * (4 + recordLength) + 4);
    } else {
        return CodeOf(rc, kIsamReadError);
    }
    return kIsamOk;
}
