/*
 * Offers numbered data files and keys with a current record, in the ISAM manner, on top of file
 * sets kept in SQLite. A call resolves its number to an open file set through FindDataFile or
 * FindKey, checks sizes and file kind, lets the file set do the work and passes the result code
 * through Fail. Reads and adds leave a current record in the file set, from which steps, rewrites,
 * deletes and the variable-length calls go on. InitISAM has to come first, and file sets are
 * opened, created or rebuilt only outside a transaction. A library object holds at most one batch
 * read at a time.
 */
#include "platform/isam/ctree.h"

#include "platform/isam/IsamFileSet.h"

#include <algorithm>
#include <climits>
#include <cstring>

using isam_detail::Bytes;
using isam_detail::FoundRecord;
using isam_detail::KeyValueLength;
using isam_detail::ReadOp;

// What FindKey makes of a key number: the file set, the key's place among the definition's
// indexes, and the number of bytes a full key value takes.
struct IsamLibrary::KeyRef {
    IsamFileSet* fileSet = nullptr;
    int index = -1;
    int valueLength = 0;
};

// What a batch read remembers between calls. The file set is not owned, so the batch has to be
// dropped before the file sets are.
struct IsamLibrary::Batch {
    IsamFileSet* fileSet = nullptr;
    int index = -1;
    Bytes low, high;  // the stored keys that begin with the significant bytes lie in [low, high)
    bool started = false;
    bool ended = false;  // a fill found the range's end
    // With lastPosition, the entry after which the next fill goes on. Meaningful only once
    // `started` is set.
    Bytes lastKey;
    int64_t lastPosition = 0;
    // Fixed by the start call. Later calls report it unchanged and subtract `handedOut` from it to
    // tell what is left.
    int64_t total = 0;
    int64_t handedOut = 0;
};

namespace {

// The first byte string above every key of `keyLength` bytes that begins with `prefix`.
Bytes PrefixEnd(Bytes prefix, int keyLength) {
    // A trailing 0xFF cannot be raised, so it is cut off and the byte before it is raised instead:
    // 12 34 gives 12 35, and 12 FF gives 13. An empty prefix, which selects the whole index, skips
    // the loop.
    while (!prefix.empty()) {
        if (prefix.back() != 0xFF) {
            ++prefix.back();
            return prefix;
        }
        prefix.pop_back();
    }
    // Longer than any key and all 0xFF: above every key.
    return Bytes(static_cast<size_t>(keyLength) + 1, 0xFF);
}

// Writes four bytes, lowest first. A count that does not fit is held at the nearest limit instead
// of wrapping: a negative one becomes 0, one above 2147483647 becomes 2147483647.
void PutI32(uint8_t* p, int64_t value) {
    const auto v = static_cast<uint32_t>(static_cast<int32_t>(std::clamp<int64_t>(value, 0, INT32_MAX)));
    for (int b = 0; b < 4; ++b) p[b] = static_cast<uint8_t>(v >> (8 * b));
}

}  // namespace

IsamLibrary::IsamLibrary()
    : exclusive_(std::make_unique<isam_detail::StoreConnection>(true)),
      shared_(std::make_unique<isam_detail::StoreConnection>(false)) {}
IsamLibrary::~IsamLibrary() { CloseAll(); }

// One library shared by the whole program, built on the first call. Separate IsamLibrary objects
// keep their own file sets, numbers and transaction.
IsamLibrary& CtreeStd() {
    static IsamLibrary library;
    return library;
}

// The batch and the number map hold plain pointers to file sets that fileSets_ owns, so both are
// emptied before the file sets go. `initialised_` and `fileCount_` are left to the callers.
void IsamLibrary::CloseAll() {
    batch_.reset();
    byNumber_.clear();
    fileSets_.clear();
    // After the file sets: their statements go first. An open transaction is rolled back.
    exclusive_->Close();
    shared_->Close();
    inTransaction_ = false;
}

// The sharing bit of the data mode alone decides; the index mode is not looked at. Stores of
// different sharing modes therefore sit on different SQLite connections.
isam_detail::StoreConnection& IsamLibrary::ConnectionFor(const IsamFileSetDef& def) {
    return (def.dataMode & kIsamModeShared) ? *shared_ : *exclusive_;
}

// ---- library and file sets ----

int IsamLibrary::InitISAM(int buffers, int files, int sectors) {
    if (buffers < 1 || files < 1 || files > SHRT_MAX || sectors < 1) return Fail(kIsamBadParameter);
    CloseAll();
    fileCount_ = files;
    initialised_ = true;
    return Fail(kIsamOk);
}

// Also succeeds when the library was never initialised or is already closed.
int IsamLibrary::CloseISAM() {
    CloseAll();
    initialised_ = false;
    return Fail(kIsamOk);
}

// The checks shared by opening, creating and rebuilding. Data files and keys draw on one range of
// numbers, so a key may not take the number of an open data file either. Every number is held
// against the limit before any is looked up, so a number too high is reported ahead of one in use.
int IsamLibrary::CheckNewDefinition(const IsamFileSetDef& def) const {
    if (!initialised_) return kIsamNotInitialised;
    // A connection takes no new store while a group of writes is open on it.
    if (inTransaction_) return kIsamBadParameter;
    if (int code = isam_detail::CheckDefinition(def); code != kIsamOk) return code;
    std::vector<int> numbers{def.dataFileNumber};
    for (const IsamIndexDef& index : def.indexes) numbers.push_back(index.keyNumber);
    for (int number : numbers)
        if (number >= fileCount_) return kIsamBadFileNumber;
    for (int number : numbers)
        if (byNumber_.count(number)) return kIsamFileNumberInUse;
    return kIsamOk;
}

// The numbers are entered only once the store is open, so a failed open leaves none of them taken.
int IsamLibrary::OpenFileSet(const IsamFileSetDef& def) {
    if (int code = CheckNewDefinition(def); code != kIsamOk) return Fail(code);
    std::unique_ptr<IsamFileSet> set;
    if (int code = IsamFileSet::Open(def, ConnectionFor(def), &set); code != kIsamOk) return Fail(code);
    byNumber_[def.dataFileNumber] = set.get();
    for (const IsamIndexDef& index : def.indexes) byNumber_[index.keyNumber] = set.get();
    // Moving the unique_ptr does not move the file set, so the pointers just put in the map stay
    // valid.
    fileSets_.push_back(std::move(set));
    return Fail(kIsamOk);
}

// Takes the same path as OpenFileSet, with the store made new. The file set is open and its
// numbers are in use when this returns kIsamOk.
int IsamLibrary::CreateFileSet(const IsamFileSetDef& def) {
    if (int code = CheckNewDefinition(def); code != kIsamOk) return Fail(code);
    std::unique_ptr<IsamFileSet> set;
    if (int code = IsamFileSet::Create(def, ConnectionFor(def), &set); code != kIsamOk) return Fail(code);
    byNumber_[def.dataFileNumber] = set.get();
    for (const IsamIndexDef& index : def.indexes) byNumber_[index.keyNumber] = set.get();
    fileSets_.push_back(std::move(set));
    return Fail(kIsamOk);
}

// The number check also refuses a definition whose numbers are in use, so an open file set has to
// be closed first. Nothing is registered here: the file set still has to be opened afterwards.
int IsamLibrary::RebuildFileSet(const IsamFileSetDef& def) {
    if (int code = CheckNewDefinition(def); code != kIsamOk) return Fail(code);
    return Fail(IsamFileSet::Rebuild(def));
}

int IsamLibrary::FindDataFile(int dataFileNumber, IsamFileSet** fileSet) {
    if (!initialised_) return kIsamNotInitialised;
    if (dataFileNumber < 0 || dataFileNumber >= fileCount_) return kIsamBadFileNumber;
    auto it = byNumber_.find(dataFileNumber);
    if (it == byNumber_.end()) return kIsamNotOpen;
    // The map also leads from key numbers to the file set. With data file 4 and key 5, asking for
    // data file 5 finds the set but ends here.
    if (it->second->Def().dataFileNumber != dataFileNumber) return kIsamBadFileNumber;
    *fileSet = it->second;
    return kIsamOk;
}

// Fills `key` only on success.
int IsamLibrary::FindKey(int keyNumber, KeyRef* key) {
    if (!initialised_) return kIsamNotInitialised;
    if (keyNumber < 0 || keyNumber >= fileCount_) return kIsamBadFileNumber;
    auto it = byNumber_.find(keyNumber);
    if (it == byNumber_.end()) return kIsamNotOpen;
    const int index = it->second->IndexOfKey(keyNumber);
    // The counterpart of the check in FindDataFile: the number is in use, but as a data file.
    if (index < 0) return kIsamBadKeyNumber;
    key->fileSet = it->second;
    key->index = index;
    key->valueLength = KeyValueLength(it->second->Def().indexes[static_cast<size_t>(index)]);
    return kIsamOk;
}

// Answers from the definition held by the file set, without a read of the store. The return value
// carries the answer, so on failure it is -1 and the reason goes to Fail alone.
long IsamLibrary::GetFileMode(int dataFileNumber, int infoCode) {
    IsamFileSet* set = nullptr;
    if (int code = FindDataFile(dataFileNumber, &set); code != kIsamOk) {
        Fail(code);
        return -1;
    }
    switch (infoCode) {
    case kIsamInfoFileMode:
        Fail(kIsamOk);
        return set->Def().dataMode;
    case kIsamInfoRecordLength:
        Fail(kIsamOk);
        return set->Def().recordLength;
    default:
        Fail(kIsamBadParameter);
        return -1;
    }
}

// ---- keys and reads ----

int IsamLibrary::TransformKey(int keyNumber, void* value, size_t valueSize) {
    KeyRef key;
    if (int code = FindKey(keyNumber, &key); code != kIsamOk) return Fail(code);
    if (!value) return Fail(kIsamBadParameter);
    if (valueSize < static_cast<size_t>(key.valueLength)) return Fail(kIsamBufferTooSmall);
    isam_detail::TransformKeyValue(key.fileSet->Def().indexes[static_cast<size_t>(key.index)],
                                   static_cast<uint8_t*>(value));
    return Fail(kIsamOk);
}

// Looks a key up without reading the record or moving the current record. The result is 0 whenever
// the code is not kIsamOk, so the code has to tell a missing key from a wrong argument.
int64_t IsamLibrary::KeyExists(int keyNumber, const void* value, size_t valueSize) {
    KeyRef key;
    int code = FindKey(keyNumber, &key);
    if (code == kIsamOk && !value) code = kIsamBadParameter;
    if (code == kIsamOk && valueSize < static_cast<size_t>(key.valueLength)) code = kIsamBufferTooSmall;
    int64_t position = 0;
    if (code == kIsamOk) code = key.fileSet->FirstPositionOf(key.index, static_cast<const uint8_t*>(value), &position);
    Fail(code);
    return code == kIsamOk ? position : 0;
}

int IsamLibrary::ReadKeyed(int keyNumber, int op, const void* value, size_t valueSize, void* record,
                           size_t recordSize) {
    KeyRef key;
    if (int code = FindKey(keyNumber, &key); code != kIsamOk) return Fail(code);
    // Only First works without a key value; its null value and zero size pass these two checks.
    if (!record || (!value && op != static_cast<int>(ReadOp::First))) return Fail(kIsamBadParameter);
    if (op != static_cast<int>(ReadOp::First) && valueSize < static_cast<size_t>(key.valueLength))
        return Fail(kIsamBufferTooSmall);
    IsamFileSet& set = *key.fileSet;
    // The read copies a full recordLength into `record`, so a smaller buffer is refused before the
    // store is touched.
    if (recordSize < static_cast<size_t>(set.Def().recordLength)) return Fail(kIsamBufferTooSmall);
    FoundRecord found;
    int code = set.Read(key.index, static_cast<ReadOp>(op), static_cast<const uint8_t*>(value), nullptr,
                        static_cast<uint8_t*>(record), &found);
    if (code != kIsamOk) return Fail(code);
    // Set only after a successful read, so a failed one leaves the former current record in place.
    // The stored keys of all indexes are kept, which lets a later step follow a different key from
    // the one used here.
    set.current = {true, false, found.position, std::move(found.keys)};
    return Fail(kIsamOk);
}

// Steps from the remembered keys and position, not from the stored record. When a step finds
// nothing, the current record stays: after a GetNext past the last record, GetPrevious gives the
// one before the last.
int IsamLibrary::ReadStep(int keyNumber, int op, void* record, size_t recordSize) {
    KeyRef key;
    if (int code = FindKey(keyNumber, &key); code != kIsamOk) return Fail(code);
    if (!record) return Fail(kIsamBadParameter);
    IsamFileSet& set = *key.fileSet;
    if (recordSize < static_cast<size_t>(set.Def().recordLength)) return Fail(kIsamBufferTooSmall);
    // A deleted current record still marks the place to step from.
    if (!set.current.valid) return Fail(kIsamNoCurrentRecord);
    FoundRecord found;
    int code = set.Read(key.index, static_cast<ReadOp>(op), nullptr, &set.current, static_cast<uint8_t*>(record),
                        &found);
    if (code != kIsamOk) return Fail(code);
    set.current = {true, false, found.position, std::move(found.keys)};
    return Fail(kIsamOk);
}

int IsamLibrary::GetEqual(int keyNumber, const void* value, size_t valueSize, void* record, size_t recordSize) {
    return ReadKeyed(keyNumber, static_cast<int>(ReadOp::Equal), value, valueSize, record, recordSize);
}
int IsamLibrary::GetGreaterOrEqual(int keyNumber, const void* value, size_t valueSize, void* record,
                                   size_t recordSize) {
    return ReadKeyed(keyNumber, static_cast<int>(ReadOp::GreaterOrEqual), value, valueSize, record, recordSize);
}
int IsamLibrary::GetGreater(int keyNumber, const void* value, size_t valueSize, void* record, size_t recordSize) {
    return ReadKeyed(keyNumber, static_cast<int>(ReadOp::Greater), value, valueSize, record, recordSize);
}
int IsamLibrary::GetLessOrEqual(int keyNumber, const void* value, size_t valueSize, void* record,
                                size_t recordSize) {
    return ReadKeyed(keyNumber, static_cast<int>(ReadOp::LessOrEqual), value, valueSize, record, recordSize);
}
int IsamLibrary::GetLess(int keyNumber, const void* value, size_t valueSize, void* record, size_t recordSize) {
    return ReadKeyed(keyNumber, static_cast<int>(ReadOp::Less), value, valueSize, record, recordSize);
}
// Needs no current record, so a walk can start here and go on with GetNext.
int IsamLibrary::GetFirst(int keyNumber, void* record, size_t recordSize) {
    return ReadKeyed(keyNumber, static_cast<int>(ReadOp::First), nullptr, 0, record, recordSize);
}
int IsamLibrary::GetNext(int keyNumber, void* record, size_t recordSize) {
    return ReadStep(keyNumber, static_cast<int>(ReadOp::Next), record, recordSize);
}
int IsamLibrary::GetPrevious(int keyNumber, void* record, size_t recordSize) {
    return ReadStep(keyNumber, static_cast<int>(ReadOp::Previous), record, recordSize);
}

// ---- writes ----

// The file set a write goes to and the number of record bytes it takes, after the checks every
// write shares.
int IsamLibrary::CheckWrite(int dataFileNumber, const void* record, size_t size, bool variable,
                            IsamFileSet** set, size_t* length) {
    if (int code = FindDataFile(dataFileNumber, set); code != kIsamOk) return code;
    // The calls for fixed and variable records are not interchangeable: AddRecord on a
    // variable-length file ends here, and so does AddVRecord on a fixed one.
    if ((*set)->Variable() != variable) return kIsamWrongFileKind;
    if (!record) return kIsamBadParameter;
    const auto recordLength = static_cast<size_t>((*set)->Def().recordLength);
    *length = recordLength;
    // For variable records the definition's length is a minimum and all `size` bytes are taken;
    // for fixed ones it is the exact amount. With a length of 38, a size of 64 stores 64 bytes in
    // a variable file and the first 38 in a fixed one. A size of 37 is refused in both, with
    // different codes.
    if (variable) {
        if (size < recordLength || size > static_cast<size_t>(kIsamMaxVariableLength)) return kIsamBadRecordLength;
        *length = size;
    } else if (size < recordLength) {
        return kIsamBufferTooSmall;
    }
    return kIsamOk;
}

int IsamLibrary::Add(int dataFileNumber, const void* record, size_t size, bool variable) {
    IsamFileSet* set = nullptr;
    size_t length = 0;
    if (int code = CheckWrite(dataFileNumber, record, size, variable, &set, &length); code != kIsamOk)
        return Fail(code);
    int64_t position = 0;
    std::vector<Bytes> keys;
    if (int code = set->Insert(static_cast<const uint8_t*>(record), length, &position, &keys); code != kIsamOk)
        return Fail(code);
    // The new record becomes the current one, so it can be rewritten, deleted or stepped from
    // without a read.
    set->current = {true, false, position, std::move(keys)};
    return Fail(kIsamOk);
}

int IsamLibrary::Rewrite(int dataFileNumber, const void* record, size_t size, bool variable) {
    IsamFileSet* set = nullptr;
    size_t length = 0;
    if (int code = CheckWrite(dataFileNumber, record, size, variable, &set, &length); code != kIsamOk)
        return Fail(code);
    // A deleted record keeps `valid` set as a place to step from, so a write has to test both
    // flags.
    if (!set->current.valid || set->current.deleted) return Fail(kIsamNoCurrentRecord);
    std::vector<Bytes> keys;
    int code = set->Update(set->current.position, static_cast<const uint8_t*>(record), length, &keys);
    if (code == kIsamNoCurrentRecord) set->current.deleted = true;  // another program deleted it
    if (code != kIsamOk) return Fail(code);
    // The current record moves with its new key, as a walk after the rewrite expects.
    set->current.keys = std::move(keys);
    return Fail(kIsamOk);
}

int IsamLibrary::Delete(int dataFileNumber, bool variable) {
    IsamFileSet* set = nullptr;
    if (int code = FindDataFile(dataFileNumber, &set); code != kIsamOk) return Fail(code);
    if (set->Variable() != variable) return Fail(kIsamWrongFileKind);
    if (!set->current.valid || set->current.deleted) return Fail(kIsamNoCurrentRecord);
    int code = set->Remove(set->current.position);
    // Position and keys stay, so GetNext and GetPrevious still work from the deleted place, while
    // a second delete gets kIsamNoCurrentRecord. A record that was already gone is marked the same
    // way, though the caller still receives that code.
    if (code == kIsamOk || code == kIsamNoCurrentRecord) set->current.deleted = true;
    return Fail(code);
}

// Transactions do not nest: a second begin is refused and leaves the first one open.
int IsamLibrary::BeginTransaction() {
    if (!initialised_) return Fail(kIsamNotInitialised);
    if (inTransaction_) return Fail(kIsamBadParameter);
    if (int code = exclusive_->Begin(); code != kIsamOk) return Fail(code);
    // Both connections are in the transaction or neither is. If the second cannot start, the first
    // is rolled back before the failure is returned.
    if (int code = shared_->Begin(); code != kIsamOk) {
        exclusive_->End(false);
        return Fail(code);
    }
    inTransaction_ = true;
    return Fail(kIsamOk);
}

int IsamLibrary::EndTransaction(bool commit) {
    if (!initialised_) return Fail(kIsamNotInitialised);
    if (!inTransaction_) return Fail(kIsamBadParameter);
    // Cleared before the outcome is known, so even after a failed commit the library is out of the
    // transaction and a new one can begin.
    inTransaction_ = false;
    int code = exclusive_->End(commit);
    // If the exclusive stores fail to commit, the shared ones are rolled back. The first failure
    // is the one reported.
    const int shared = shared_->End(commit && code == kIsamOk);
    if (code == kIsamOk) code = shared;
    if (!commit || code != kIsamOk) {
        // The current records may be records the rollback took away.
        for (const auto& set : fileSets_) set->current.valid = false;
        // Its range and last key may come from records that are no longer there, so the batch has
        // to be started again.
        batch_.reset();
    }
    return Fail(code);
}

// The last argument states the kind of file the call is meant for. The shared helpers compare it
// with the file set's own kind and refuse a mismatch.
int IsamLibrary::AddRecord(int dataFileNumber, const void* record, size_t recordSize) {
    return Add(dataFileNumber, record, recordSize, false);
}
int IsamLibrary::AddVRecord(int dataFileNumber, const void* record, size_t length) {
    return Add(dataFileNumber, record, length, true);
}
int IsamLibrary::RewriteRecord(int dataFileNumber, const void* record, size_t recordSize) {
    return Rewrite(dataFileNumber, record, recordSize, false);
}
int IsamLibrary::RewriteVRecord(int dataFileNumber, const void* record, size_t length) {
    return Rewrite(dataFileNumber, record, length, true);
}
int IsamLibrary::DeleteRecord(int dataFileNumber) { return Delete(dataFileNumber, false); }
int IsamLibrary::DeleteVRecord(int dataFileNumber) { return Delete(dataFileNumber, true); }

// ---- variable-length records ----

long IsamLibrary::GetVLength(int dataFileNumber) {
    IsamFileSet* set = nullptr;
    int code = FindDataFile(dataFileNumber, &set);
    if (code == kIsamOk && !set->Variable()) code = kIsamWrongFileKind;
    if (code == kIsamOk && (!set->current.valid || set->current.deleted)) code = kIsamNoCurrentRecord;
    int64_t length = 0;
    if (code == kIsamOk) code = set->LengthOf(set->current.position, &length);
    Fail(code);
    return code == kIsamOk ? static_cast<long>(length) : 0;
}

// Keyed and stepping reads copy only the first recordLength bytes of a record; this call can fetch
// more of a longer one. GetVLength gives the size to allow for.
int IsamLibrary::ReadVData(int dataFileNumber, void* buffer, size_t size) {
    IsamFileSet* set = nullptr;
    if (int code = FindDataFile(dataFileNumber, &set); code != kIsamOk) return Fail(code);
    if (!set->Variable()) return Fail(kIsamWrongFileKind);
    // A null buffer is accepted as long as no bytes are asked for.
    if (!buffer && size > 0) return Fail(kIsamBadParameter);
    if (!set->current.valid || set->current.deleted) return Fail(kIsamNoCurrentRecord);
    return Fail(set->CopyData(set->current.position, static_cast<uint8_t*>(buffer), size));
}

// ---- batch read ----

int IsamLibrary::BatchRead(int keyNumber, void* request, size_t requestSize, void* buffer, size_t bufferSize,
                           int mode) {
    if (!initialised_) return Fail(kIsamNotInitialised);
    // Handled before the pointer checks, so a cancel may pass null for everything else. It also
    // succeeds when there is no batch.
    if (mode == kIsamBatchCancel) {
        batch_.reset();
        return Fail(kIsamOk);
    }
    if (mode != kIsamBatchStart && mode != kIsamBatchNext) return Fail(kIsamBadParameter);
    if (!request || !buffer) return Fail(kIsamBadParameter);
    if (requestSize < static_cast<size_t>(kIsamBatchHeaderSize)) return Fail(kIsamBufferTooSmall);
    // The header takes the number of significant key bytes at offset 12 and gives back the total
    // at 0, what was left before this fill at 4 and the entries written at 8. The key prefix
    // follows the header.
    auto* header = static_cast<uint8_t*>(request);

    if (mode == kIsamBatchStart) {
        // The previous batch goes first, so a start refused by the checks below leaves no batch at
        // all.
        batch_.reset();
        KeyRef key;
        if (int code = FindKey(keyNumber, &key); code != kIsamOk) return Fail(code);
        if (key.fileSet->Variable()) return Fail(kIsamWrongFileKind);
        // Two bytes read as a signed number, so 8000 hex and above turn negative and are refused.
        // Zero is allowed and selects every key.
        const auto significant = static_cast<int16_t>(header[12] | header[13] << 8);
        if (significant < 0 || significant > key.valueLength) return Fail(kIsamBadParameter);
        if (requestSize < static_cast<size_t>(kIsamBatchHeaderSize + significant)) return Fail(kIsamBufferTooSmall);
        if (bufferSize < 4 + static_cast<size_t>(key.fileSet->Def().recordLength)) return Fail(kIsamBufferTooSmall);
        auto fresh = std::make_unique<Batch>();
        fresh->fileSet = key.fileSet;
        fresh->index = key.index;
        fresh->low.assign(header + kIsamBatchHeaderSize, header + kIsamBatchHeaderSize + significant);
        // Makes the range half-open: a prefix of 12 34 takes in the keys from 12 34 up to, but not
        // including, 12 35.
        fresh->high = PrefixEnd(fresh->low, key.valueLength);
        batch_ = std::move(fresh);
    } else if (!batch_) {
        return Fail(kIsamNoBatch);
    }

    // From here a start and a continuation run alike. A continuation takes key and range from the
    // kept batch; its key number and the prefix in its request are not read.
    Batch& batch = *batch_;
    const size_t entrySize = 4 + static_cast<size_t>(batch.fileSet->Def().recordLength);
    // The buffer may differ in size from call to call, so its room is worked out each time: 21000
    // bytes hold 500 entries of 42. The cap keeps the count within its four header bytes.
    const auto maxEntries = static_cast<int64_t>(std::min<size_t>(bufferSize / entrySize, INT32_MAX));
    if (maxEntries == 0) return Fail(kIsamBufferTooSmall);
    int64_t written = 0;
    // The batch hands out the keys of the range as it found them: after its end nothing more.
    int code = batch.ended ? kIsamOk
                           : batch.fileSet->FillBatch(batch.index, batch.low, batch.high,
                                                      batch.started ? &batch.lastKey : nullptr, batch.lastPosition,
                                                      static_cast<uint8_t*>(buffer), maxEntries, &written,
                                                      &batch.lastKey, &batch.lastPosition);
    // Only a fill that leaves room proves the end. When the last entry exactly fills the buffer,
    // one more call is needed to find nothing.
    if (code == kIsamOk && written < maxEntries) batch.ended = true;
    if (mode == kIsamBatchStart) {
        // The total, without counting a range that the first fill read to its end (an object's
        // points mostly fit one batch); of a longer one only what lies beyond the fill is counted.
        int64_t rest = 0;
        // With 1200 keys and room for 500, the fill writes 500, the count finds 700 more and the
        // total is 1200. A short fill needs no count, because `written` is already the total.
        if (code == kIsamOk && written == maxEntries)
            code = batch.fileSet->CountAfter(batch.index, batch.lastKey, batch.lastPosition, batch.high, &rest);
        batch.total = written + rest;
        if (code != kIsamOk) batch_.reset();  // a start that failed leaves no batch to go on with
    }
    if (code != kIsamOk) return Fail(code);
    // Set only once an entry was written, because before that there is no last key to go on from.
    batch.started = batch.started || written > 0;
    PutI32(header, batch.total);
    // Worked out before `handedOut` grows, so it includes the entries of this fill: 1200, 700 and
    // 200 over three fills of up to 500.
    PutI32(header + 4, batch.total - batch.handedOut);
    PutI32(header + 8, written);
    batch.handedOut += written;
    // An empty fill still updates the header and keeps the batch, so further calls give
    // kIsamNoRecord again until it is cancelled or replaced.
    return Fail(written > 0 ? kIsamOk : kIsamNoRecord);
}
