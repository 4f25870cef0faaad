// CTREESTD: the keyed-file (ISAM) library of the user database and the AIS vessel file, kept in
// SQLite. Files and keys are addressed by number, as the callers number them: a file set is one
// data file (a data file number) with its indexes (one key number each). Every operation keeps its
// c-tree meaning; the ordinal each one stands for is noted beside it.
//
// Storage: one SQLite database per file set, named after the definition's file name plus ".db".
// Records live in one table whose rowid is the record position (never reused); every index is a
// BLOB column holding the key in its stored form, so that SQLite's memcmp order is the key order.
// Outside a transaction each call is its own transaction (autocommit) with synchronous=FULL: a call
// that returns has reached the disk, and a failed write leaves the file as it was. A transaction
// (BeginTransaction .. EndTransaction) makes many writes, to several files, one durable commit.
//
// Key values: a caller passes a key value laid out like the key's segments in the record (for a key
// of a 4-byte id and a 2-byte sequence: those 6 bytes) and turns it into the stored form with
// TransformKey before every keyed read, as the stored keys are built from records the same way.
//
// Current record: each data file has one. A keyed read, an add and a rewrite make their record
// current; GetNext/GetPrevious step from the current record's key and position as they were
// remembered, so a walk goes on after the current record was deleted or rewritten under a new key.
// A read that finds nothing leaves the current record as it was.
//
// All calls come from one thread (the window thread); the library holds no lock of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

// Results. 0 is success; callers rely on 2 and 101. The others say what went wrong.
enum IsamCode : int {
    kIsamOk = 0,
    kIsamDuplicateKey = 2,          // an add or rewrite would give a unique key a second record
    kIsamBadParameter = 10,         // null pointer, impossible size, unknown mode or info code
    kIsamFileNotFound = 12,         // the file set's store does not exist
    kIsamFileLocked = 13,           // another program holds the store (exclusive open, or busy)
    kIsamFileDamaged = 14,          // not a store of this library, or damaged; left untouched
    kIsamFileExists = 16,           // create found the store already there; left untouched
    kIsamCannotCreate = 17,         // create failed (folder missing, no permission, disk full)
    kIsamBadFileNumber = 22,        // number outside the range given to InitISAM, or not a data file
    kIsamNotOpen = 26,              // no open file set uses that number
    kIsamReadError = 36,            // the store could not be read
    kIsamWriteError = 37,           // the store could not be written; it is as it was
    kIsamBadDefinition = 45,        // a definition whose numbers, lengths or segments do not fit
    kIsamFileNumberInUse = 46,      // a number of the definition belongs to an open file set
    kIsamNotInitialised = 47,       // InitISAM was not called (or CloseISAM was)
    kIsamWrongFileKind = 48,        // fixed-record call on a variable-length file or the reverse
    kIsamDefinitionMismatch = 49,   // the store's record layout or keys differ from the definition
    kIsamNoCurrentRecord = 100,     // nothing read yet, or the current record was deleted
    kIsamNoRecord = 101,            // no record for a keyed read; nothing (more) for a batch
    kIsamBadKeyNumber = 106,        // the number is a data file, not a key
    kIsamBadRecordLength = 153,     // variable record shorter than its fixed part, or too long
    kIsamBufferTooSmall = 154,      // a key value or record buffer shorter than it has to be
    kIsamNoBatch = 428,             // a batch continued without a started one
};

// File mode bits of a definition (data mode and index mode).
constexpr int kIsamModeShared = 0x01;          // absent: exclusive, no other program may open it
constexpr int kIsamModePermanent = 0x02;
constexpr int kIsamModeVariableLength = 0x04;  // data mode: variable-length records
constexpr int kIsamModeWriteThrough = 0x40;    // every write is synchronous anyway

// How a key segment is ordered; the values are the segment modes the definitions use.
enum class IsamSegmentType : int {
    RawBytes = 0,         // compared byte by byte as stored
    UnsignedInteger = 1,  // little-endian unsigned number
    UpperCaseText = 2,    // text compared in upper case, ending at its first zero byte
    SignedInteger = 8,    // little-endian two's-complement number
};

struct IsamSegmentDef {
    int offset = 0;  // in the record (in the fixed part of a variable-length record)
    int length = 0;
    IsamSegmentType type = IsamSegmentType::RawBytes;
};

struct IsamIndexDef {
    int keyNumber = 0;
    // The segments' total length, plus 4 when duplicates are allowed (the record position that
    // orders duplicates); checked against the segments.
    int keyLength = 0;
    bool duplicates = false;
    std::vector<IsamSegmentDef> segments;
};

// One file set: a data file and its indexes, in the incremental ISAM definition's terms.
struct IsamFileSetDef {
    std::filesystem::path fileName;  // without extension; the store is fileName + ".db"
    int dataFileNumber = 0;
    // Fixed-length records: the record length. Variable-length records: the fixed part, which
    // holds every key segment and which keyed reads return.
    int recordLength = 0;
    int dataExtent = 0;   // growth steps of the original files; SQLite grows as it needs
    int dataMode = 0;     // kIsamMode* bits; shared and variable-length bits take effect
    int indexExtent = 0;
    int indexMode = 0;    // kept for completeness: the indexes live in the data file's store
    std::vector<IsamIndexDef> indexes;
};

// Batch read request header, as the caller lays it out in memory (little-endian, unpadded):
// i32 total at 0, i32 available at 4, i32 returned at 8, i16 significant length at 12, then the
// key value in stored form at 14. Entries in the buffer: u32 record position, then the record.
constexpr int kIsamBatchHeaderSize = 14;
constexpr int kIsamBatchStart = 0x23;
constexpr int kIsamBatchNext = 0x22;
constexpr int kIsamBatchCancel = 1;

// File information codes of GetFileMode.
constexpr int kIsamInfoRecordLength = 0;
constexpr int kIsamInfoFileMode = 3;

// Limits: a record (or fixed part) of at most 64 KiB, a key of at most 1 KiB, a variable-length
// record of at most 16 MiB (a depth tile is about 400 KB).
constexpr int kIsamMaxRecordLength = 65535;
constexpr int kIsamMaxKeyLength = 1024;
constexpr int kIsamMaxVariableLength = 16 * 1024 * 1024;

// The store file of a file name: fileName + ".db", or an existing file in that folder whose name
// differs from it only in letter case (file names compare without regard to case).
std::filesystem::path IsamStorePath(const std::filesystem::path& fileName);

class IsamFileSet;
namespace isam_detail {
class StoreConnection;
}

class IsamLibrary {
public:
    IsamLibrary();
    ~IsamLibrary();
    IsamLibrary(const IsamLibrary&) = delete;
    IsamLibrary& operator=(const IsamLibrary&) = delete;

    // Starts the library; `files` numbers are usable (0 .. files-1). Buffers and sectors are kept
    // for the callers' sake only (SQLite keeps its own cache). Again while started: closes
    // everything first.
    int InitISAM(int buffers, int files, int sectors);                     // ordinal 78
    int OpenFileSet(const IsamFileSetDef& def);                            // ordinal 103
    // Rebuilds the indexes of an existing, closed store from the definition (also takes new key
    // definitions); leaves it closed. A damaged store, or one whose records do not fit the
    // definition, is refused and left as it was.
    int RebuildFileSet(const IsamFileSetDef& def);                         // ordinal 119
    // Creates the store empty and leaves it open; never touches an existing file.
    int CreateFileSet(const IsamFileSetDef& def);                          // ordinal 24
    int CloseISAM();                                                       // ordinal 14

    // File information: code 3 the data mode the file is open with, code 0 its record length.
    // -1 on failure (LastError says why).
    long GetFileMode(int dataFileNumber, int infoCode);                    // ordinal 65

    // Turns a key value (laid out like the key's segments) into its stored form, in place.
    int TransformKey(int keyNumber, void* value, size_t valueSize);        // ordinal 148
    // The position of the first record holding the key value (stored form), 0 when none or on
    // failure. The current record does not change.
    int64_t KeyExists(int keyNumber, const void* value, size_t valueSize); // ordinal 48

    // Keyed reads: the value is in stored form; the record (its fixed part for variable-length
    // files) is copied into `record`, which must hold the record length. On a non-zero result
    // the record buffer is untouched. Duplicates of one key value are ordered by position.
    int GetEqual(int keyNumber, const void* value, size_t valueSize, void* record,
                 size_t recordSize);                                       // ordinal 49
    int GetGreaterOrEqual(int keyNumber, const void* value, size_t valueSize, void* record,
                          size_t recordSize);                              // ordinal 72
    int GetGreater(int keyNumber, const void* value, size_t valueSize, void* record,
                   size_t recordSize);                                     // ordinal 74
    int GetLessOrEqual(int keyNumber, const void* value, size_t valueSize, void* record,
                       size_t recordSize);                                 // ordinal 90
    int GetLess(int keyNumber, const void* value, size_t valueSize, void* record,
                size_t recordSize);                                        // ordinal 92
    int GetFirst(int keyNumber, void* record, size_t recordSize);          // ordinal 56
    int GetNext(int keyNumber, void* record, size_t recordSize);           // ordinal 98
    int GetPrevious(int keyNumber, void* record, size_t recordSize);       // ordinal 112

    // Writes. A duplicate on any unique key writes nothing and returns 2.
    int AddRecord(int dataFileNumber, const void* record, size_t recordSize);       // ordinal 3
    int AddVRecord(int dataFileNumber, const void* record, size_t length);          // ordinal 5
    int RewriteRecord(int dataFileNumber, const void* record, size_t recordSize);   // ordinal 131
    int RewriteVRecord(int dataFileNumber, const void* record, size_t length);      // ordinal 132
    int DeleteRecord(int dataFileNumber);                                           // ordinal 43
    int DeleteVRecord(int dataFileNumber);                                          // ordinal 46

    // A transaction: after BeginTransaction every write to any open file waits for EndTransaction,
    // which stores them all (commit) or none of them (no commit, or a commit that fails), with one
    // wait for the disk instead of one per write. A program killed at any moment leaves each file
    // set of the same sharing mode (exclusive or shared) either before or after the whole of it;
    // exclusive files are committed before shared ones. A reader in this program sees the writes
    // at once. One transaction at a time (no nesting); no file set is opened, created or rebuilt
    // while one is open (10); CloseISAM within one keeps none of its writes.
    int BeginTransaction();
    int EndTransaction(bool commit);
    bool InTransaction() const { return inTransaction_; }

    // Variable-length current record: its whole length (0 on failure), and the record itself,
    // at most `size` bytes of it (a longer record is cut; GetVLength tells its length).
    long GetVLength(int dataFileNumber);                                            // ordinal 70
    int ReadVData(int dataFileNumber, void* buffer, size_t size);                   // ordinal 124

    // Batch read of the records whose stored key begins with the request's significant bytes,
    // in key order (fixed-length files). Start (0x23) fills the buffer with as many whole entries
    // as fit, Next (0x22) with the following ones, Cancel (1) ends the batch (other arguments
    // may be 0). Writes total, available (entries not handed out before this call) and returned
    // into the request. 101 when there is nothing (more). One batch at a time: a start replaces
    // a running batch; Next goes on with the key the batch started on. Once a call has reached
    // the range's end the batch is done: records added to the range after that are not handed out.
    int BatchRead(int keyNumber, void* request, size_t requestSize, void* buffer,
                  size_t bufferSize, int mode);                                     // ordinal 9

    // The result of the last call (for the calls that return a value instead).
    int LastError() const { return lastError_; }

private:
    struct KeyRef;
    struct Batch;
    int Fail(int code) { return lastError_ = code; }
    int CheckNewDefinition(const IsamFileSetDef& def) const;
    int FindDataFile(int dataFileNumber, IsamFileSet** fileSet);
    int FindKey(int keyNumber, KeyRef* key);
    int ReadKeyed(int keyNumber, int op, const void* value, size_t valueSize, void* record,
                  size_t recordSize);
    int ReadStep(int keyNumber, int op, void* record, size_t recordSize);
    int CheckWrite(int dataFileNumber, const void* record, size_t size, bool variable, IsamFileSet** set,
                   size_t* length);
    int Add(int dataFileNumber, const void* record, size_t size, bool variable);
    int Rewrite(int dataFileNumber, const void* record, size_t size, bool variable);
    int Delete(int dataFileNumber, bool variable);
    void CloseAll();

    bool initialised_ = false;
    int fileCount_ = 0;
    int lastError_ = 0;
    std::vector<std::unique_ptr<IsamFileSet>> fileSets_;
    std::map<int, IsamFileSet*> byNumber_;  // data file and key numbers of the open sets
    std::unique_ptr<Batch> batch_;
    // The stores of the exclusive and of the shared file sets, one connection each: a shared store
    // is never locked for the sake of an exclusive one.
    std::unique_ptr<isam_detail::StoreConnection> exclusive_, shared_;
    bool inTransaction_ = false;
    isam_detail::StoreConnection& ConnectionFor(const IsamFileSetDef& def);
};

// The program's one library instance, shared by every caller.
IsamLibrary& CtreeStd();
