/*
 * Opens a single-table catalogue file, validates and where allowed mends it, then reads and writes
 * fields through one record cursor. Open works under a lock on the whole file and fills the field
 * list near its end; any failure goes back through Close. Each field access turns cursor and
 * descriptor into a file offset, locks the record's first byte, and passes the bytes through
 * ReadAt or WriteAt, which apply the cipher if there is one. Public methods take the recursive
 * mutex; the private helpers rely on it being held.
 */
#include "catalog/CatalogueFile.h"

#include <cstring>
#include <set>
#include <utility>

#include "platform/FailPoint.h"

namespace {

// A lock of this length from offset 0 covers the byte that guards the record count and the record
// bytes below that bound, so an Open and another process's single-byte locks exclude each other.
constexpr std::int64_t kWholeFile = 0x7FFFFFFF;
constexpr std::int64_t kRecordCountOffset = 16;

std::int32_t LoadInt32(const std::uint8_t* p) {
    std::int32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Files open in this process, by full path without regard to letter case:
// a file is opened once per process, as the system's own file table would
// refuse a second exclusive open.
struct OpenFiles {
    std::mutex mutex;
    std::set<Text> paths;
};
// One per process because the system's locks are per process (POSIX record
// locks, the Win32 share modes); never destroyed: a catalogue may close after
// static destruction began.
OpenFiles& TheOpenFiles() {
    static auto* files = new OpenFiles;
    return *files;
}

// A dot counts only after the last slash of either kind: "dir.old/list" has no extension and
// becomes "dir.old/list.EDB" in OpenLocked, while "list.dat" stays as it is.
bool HasExtension(const Text& path) {
    const std::size_t slash = path.find_last_of("\\/");
    const std::size_t dot = path.rfind('.');
    return dot != Text::npos && (slash == Text::npos || dot > slash);
}

}  // namespace

const char* DescribeCatalogueError(CatalogueError error) {
    switch (error) {
    case CatalogueError::None: return "no error";
    case CatalogueError::EmptyPath: return "no file named";
    case CatalogueError::AlreadyOpen: return "already open";
    case CatalogueError::Missing: return "missing file";
    case CatalogueError::CannotOpen: return "cannot open the file";
    case CatalogueError::Locked: return "locked by another program";
    case CatalogueError::NotCatalogue: return "not a catalogue file";
    case CatalogueError::WrongPassword: return "wrong password";
    case CatalogueError::VersionTooHigh: return "version too high";
    case CatalogueError::DamagedDescriptor: return "damaged descriptor";
    case CatalogueError::CompanionFile: return "fields kept in a companion file are not supported";
    case CatalogueError::NeedsRepair: return "damaged: its length does not match its record count";
    }
    return "unknown error";
}

CatalogueFile::~CatalogueFile() { Close(); }

bool CatalogueFile::Open(const Text& path, const Text& password, CatalogueAccess access) {
    const auto hold = Hold();
    // Gives back the path held until now, so this object can reopen the same file without meeting
    // its own entry.
    Close();
    lastError_ = OpenLocked(path, password, access);
    // OpenLocked may return with the object half filled, and Close undoes whatever was reached.
    // Close leaves lastError_ alone, so the reason survives for LastError.
    if (lastError_ != CatalogueError::None) Close();
    return lastError_ == CatalogueError::None;
}

CatalogueError CatalogueFile::OpenLocked(const Text& givenPath, const Text& password, CatalogueAccess access) {
    if (givenPath.empty()) return CatalogueError::EmptyPath;
    const Text path = HasExtension(givenPath) ? givenPath : givenPath + ".EDB";
    const Text key = ToLowerAscii(platform::FullPathOf(path));
    {
        OpenFiles& files = TheOpenFiles();
        const std::lock_guard<std::mutex> guard(files.mutex);
        if (!files.paths.insert(key).second) return CatalogueError::AlreadyOpen;
    }
    // Set only after the insert succeeded: Close erases fullPath_ from the set, so setting it
    // before an AlreadyOpen return would drop the entry of the object that holds the file.
    fullPath_ = key;

    switch (file_.Open(path)) {
    case platform::FileOpenResult::Opened: break;
    case platform::FileOpenResult::NotFound: return CatalogueError::Missing;
    case platform::FileOpenResult::InUse: return CatalogueError::Locked;
    default: return CatalogueError::CannotOpen;
    }
    access_ = access;
    switch (LockPatiently(0, kWholeFile)) {
    case platform::LockResult::Locked: break;
    case platform::LockResult::Conflict: return CatalogueError::Locked;
    case platform::LockResult::Failed: return CatalogueError::CannotOpen;
    }
    // The destructor runs on every return below, before Open calls Close, so the range is unlocked
    // while file_ is still open.
    struct Unlock {
        platform::SharedFile& file;
        ~Unlock() { file.Unlock(0, kWholeFile); }
    } unlock{file_};

    // Must come before the first ReadAt, which deciphers with it. The four magic bytes are stored
    // plain, so they can be compared whether or not a password was given.
    if (!password.empty()) cipher_ = std::make_unique<CatalogueCipher>(password);
    if (!ReadAt(0, header_, kHeaderSize)) return CatalogueError::NotCatalogue;

    if (std::memcmp(header_, "WEDB", 4) == 0) {
        if (cipher_) return CatalogueError::WrongPassword;
    } else if (std::memcmp(header_, "WCDB", 4) == 0) {
        if (!cipher_) return CatalogueError::WrongPassword;
        const char* stored = reinterpret_cast<const char*>(header_ + 28);
        const Text storedCheck(stored, strnlen(stored, 33));
        if (ToLowerAscii(storedCheck) != cipher_->CheckText()) return CatalogueError::WrongPassword;
    } else {
        return CatalogueError::NotCatalogue;
    }

    const std::int32_t version = LoadInt32(header_ + 4);
    const std::int32_t recordCount = LoadInt32(header_ + 16);
    const std::int32_t value20 = LoadInt32(header_ + 20);
    recordSize_ = LoadInt32(header_ + 24);
    // The record size is a divisor in CheckLength and ReadRecordCount, so zero must not get past
    // here.
    if (recordSize_ < 1 || recordCount < 0 || value20 < 1) return CatalogueError::NotCatalogue;
    if (version > kMaxVersion) return CatalogueError::VersionTooHigh;

    std::uint8_t countBytes[4];
    if (!ReadAt(kHeaderSize, countBytes, 4)) return CatalogueError::NotCatalogue;
    const std::int32_t fieldCount = LoadInt32(countBytes);
    if (fieldCount < 1) return CatalogueError::NotCatalogue;
    // With 3 fields the first record starts at 112 + 4 + 72 * 3 = 332. The product is 64-bit
    // because kDescriptorSize is, so a huge field count cannot overflow it.
    firstRecord_ = kHeaderSize + 4 + kDescriptorSize * fieldCount;
    const std::int64_t length = file_.Length();
    // Checked before reading, so a damaged count never asks for more memory than the file holds.
    if (length < firstRecord_) return CatalogueError::NotCatalogue;
    Bytes descriptors(static_cast<std::size_t>(kDescriptorSize * fieldCount));
    if (!ReadAt(kHeaderSize + 4, descriptors.data(), descriptors.size())) return CatalogueError::NotCatalogue;

    const CatalogueError lengthError = CheckLength(recordCount, length, access);
    if (lengthError != CatalogueError::None) return lengthError;

    fields_.clear();
    bool companion = false;
    for (std::int32_t f = 0; f < fieldCount; ++f) {
        const std::uint8_t* d = descriptors.data() + static_cast<std::size_t>(f) * kDescriptorSize;
        const void* zero = std::memchr(d, 0, 17);
        const std::uint32_t kind = static_cast<std::uint32_t>(LoadInt32(d + 20));
        CatalogueField field;
        field.offset = LoadInt32(d + 24);
        field.width = LoadInt32(d + 28);
        // The name needs a zero byte within its first 17, so it has at most 16 characters. The
        // kind is tested as an unsigned number, where a negative one is too large, before it
        // becomes a FieldKind.
        if (!zero || field.offset < 0 || !IsValidFieldKind(kind)) return CatalogueError::DamagedDescriptor;
        field.kind = static_cast<FieldKind>(kind);
        if (field.kind == FieldKind::Text && field.width < 1) return CatalogueError::DamagedDescriptor;
        // Only noted here, so that a damaged descriptor later in the list is reported in
        // preference to the companion file.
        if (field.kind == FieldKind::ByteSet || field.kind == FieldKind::LongText) companion = true;
        field.name = Text(reinterpret_cast<const char*>(d), static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - d));
        fields_.push_back(field);
    }
    // Kinds kept in a companion file are refused: no catalogue of ours has one.
    if (companion) return CatalogueError::CompanionFile;

    cursor_ = 0;
    return CatalogueError::None;
}

// The header never claims records that are not all there, and nothing
// follows the last record. Only an open for writing mends the file; a
// read-only open sees the whole records alone (ReadRecordCount caps the
// count), and a candidate that would need mending is refused.
CatalogueError CatalogueFile::CheckLength(std::int32_t recordCount, std::int64_t length, CatalogueAccess access) {
    // Needs length >= firstRecord_ and recordSize_ >= 1, which OpenLocked has checked. With the
    // first record at 332, a record size of 50 and a length of 700, 368 / 50 gives 7 whole
    // records. If the header claims 10, count becomes 7 and wanted 332 + 350 = 682.
    const std::uint64_t present = static_cast<std::uint64_t>(length - firstRecord_) / static_cast<std::uint64_t>(recordSize_);
    const bool shortData = present < static_cast<std::uint64_t>(recordCount);
    const std::int64_t count = shortData ? static_cast<std::int64_t>(present) : recordCount;
    const std::int64_t wanted = firstRecord_ + count * recordSize_;
    if (!shortData && wanted == length) return CatalogueError::None;
    if (access == CatalogueAccess::Candidate) return CatalogueError::NeedsRepair;
    if (access == CatalogueAccess::ReadOnly) return CatalogueError::None;
    // The count is lowered before the file is cut: if the program stops between the two, the
    // header claims only whole records and the next open for writing removes the tail.
    if (shortData) {
        const std::int32_t repaired = static_cast<std::int32_t>(count);
        std::uint8_t bytes[4];
        std::memcpy(bytes, &repaired, 4);
        platform::FailPoint();
        if (!WriteAt(kRecordCountOffset, bytes, 4)) return CatalogueError::CannotOpen;
        std::memcpy(header_ + kRecordCountOffset, bytes, 4);
    }
    if (wanted != length) {
        platform::FailPoint();
        if (!file_.SetLength(wanted)) return CatalogueError::CannotOpen;
    }
    return CatalogueError::None;
}

void CatalogueFile::Close() {
    const auto hold = Hold();
    for (const auto& held : heldBytes_) file_.Unlock(held.first, 1);
    heldBytes_.clear();
    file_.Close();
    cipher_.reset();
    fields_.clear();
    cursor_ = 0;
    recordSize_ = 0;
    firstRecord_ = 0;
    access_ = CatalogueAccess::Write;
    // The path is given back after file_.Close, so no other object in this process gets past the
    // set while this one still has the file.
    if (!fullPath_.empty()) {
        OpenFiles& files = TheOpenFiles();
        const std::lock_guard<std::mutex> guard(files.mutex);
        files.paths.erase(fullPath_);
        fullPath_.clear();
    }
}

// An open file alone is not enough: fields_ is filled in the last stage of OpenLocked and then has
// at least one entry, because a field count below 1 is refused.
bool CatalogueFile::IsOpen() const {
    const auto hold = Hold();
    return !fields_.empty() && file_.IsOpen();
}

CatalogueError CatalogueFile::LastError() const {
    const auto hold = Hold();
    return lastError_;
}

// A short read is a failure. The cipher needs the file offset because its key stream depends on
// position.
bool CatalogueFile::ReadAt(std::int64_t offset, std::uint8_t* data, std::size_t size) {
    if (file_.ReadAt(offset, data, size) != size) return false;
    if (cipher_) cipher_->Apply(offset, data, size);
    return true;
}

bool CatalogueFile::WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t size) {
    if (!cipher_) return file_.WriteAt(offset, data, size);
    Bytes copy(data, data + size);
    cipher_->Apply(offset, copy.data(), copy.size());
    return file_.WriteAt(offset, copy.data(), copy.size());
}

void CatalogueFile::SetLockPatience(int milliseconds) {
    const auto hold = Hold();
    lockPatienceMs_ = milliseconds;
}

void CatalogueFile::SetLockClock(LockClock clock) {
    const auto hold = Hold();
    lockClock_ = std::move(clock);
}

// Another copy of the program holds a lock only for one access: while the
// refusal is a lock conflict, try again after 20 to 39 ms, for at most the
// patience. Any other refusal ends at once.
platform::LockResult CatalogueFile::LockPatiently(std::int64_t offset, std::int64_t length) {
    const std::uint64_t start = lockClock_.now();
    for (;;) {
        const platform::LockResult result = file_.TryLock(offset, length);
        if (result != platform::LockResult::Conflict) return result;
        const std::uint64_t now = lockClock_.now();
        // Tested after a refused try, so a patience of 0 still makes one try. The last pause may
        // overrun: with a patience of 2000, a conflict at 1990 ms still pauses and tries once
        // more.
        if (now - start >= static_cast<std::uint64_t>(lockPatienceMs_)) return result;
        lockClock_.pause(20 + static_cast<int>(now % 20));
    }
}

// Holds are counted per offset: the first takes the system lock and the last UnlockByte releases
// it, so each success here needs exactly one UnlockByte.
bool CatalogueFile::LockByte(std::int64_t offset) {
    int& count = heldBytes_[offset];
    if (count == 0 && LockPatiently(offset, 1) != platform::LockResult::Locked) {
        // The lookup above has just made an entry with count 0; left behind, it would make Close
        // unlock a byte that was never locked.
        heldBytes_.erase(offset);
        return false;
    }
    ++count;
    return true;
}

void CatalogueFile::UnlockByte(std::int64_t offset) {
    const auto found = heldBytes_.find(offset);
    if (found == heldBytes_.end()) return;
    if (--found->second == 0) {
        file_.Unlock(offset, 1);
        heldBytes_.erase(found);
    }
}

// Callers check IsOpen first, since recordSize_ is 0 in a closed object and is a divisor below. On
// failure count is left as it was.
bool CatalogueFile::ReadRecordCount(std::int32_t& count) {
    if (!LockByte(kRecordCountOffset)) return false;
    std::uint8_t bytes[4];
    const bool read = ReadAt(kRecordCountOffset, bytes, 4);
    UnlockByte(kRecordCountOffset);
    const std::int64_t length = file_.Length();
    if (!read || length < firstRecord_) return false;
    count = std::max(LoadInt32(bytes), 0);
    // A read-only open leaves a count that claims missing records in the
    // file: the cursor still stays on the whole records.
    const std::int64_t present = (length - firstRecord_) / recordSize_;
    if (count > present) count = static_cast<std::int32_t>(present);
    return true;
}

void CatalogueFile::GoToFirst() {
    const auto hold = Hold();
    cursor_ = 0;
}

// Records are numbered from 1, the cursor from 0, and a number out of range goes to the nearest
// record: with 7 records, 3 gives cursor 2, 12 gives 6 and 0 gives 0. An empty file also succeeds,
// with cursor 0. On failure the cursor stays.
bool CatalogueFile::GoTo(std::int32_t record) {
    const auto hold = Hold();
    std::int32_t count = 0;
    if (!IsOpen() || !ReadRecordCount(count)) return false;
    if (count == 0 || record < 1)
        cursor_ = 0;
    else
        cursor_ = record > count ? count - 1 : record - 1;
    return true;
}

std::int32_t CatalogueFile::CurrentRecordNumber() const {
    const auto hold = Hold();
    return IsOpen() ? cursor_ + 1 : 0;
}

// Fields are numbered from 1. First record 332, record size 50, cursor 2 and field offset 8 give
// 332 + 100 + 8 = 440. Callers must compare the result with the file's length themselves.
bool CatalogueFile::FieldPosition(std::int32_t field, std::int64_t& position, std::int64_t& width) const {
    if (field < 1 || static_cast<std::size_t>(field) > fields_.size()) return false;
    const CatalogueField& f = fields_[static_cast<std::size_t>(field) - 1];
    position = firstRecord_ + static_cast<std::int64_t>(cursor_) * recordSize_ + f.offset;
    width = FieldWidth(f.kind, f.width);
    return true;
}

FieldValue CatalogueFile::ReadField(std::int32_t field) {
    const auto hold = Hold();
    std::int64_t position = 0;
    std::int64_t width = 0;
    if (!IsOpen() || !FieldPosition(field, position, width)) return FieldValue();
    const FieldKind kind = fields_[static_cast<std::size_t>(field) - 1].kind;
    const std::int64_t recordStart = firstRecord_ + static_cast<std::int64_t>(cursor_) * recordSize_;
    // All fields of a record share the lock on its first byte, so processes that follow this
    // scheme take turns on the record.
    if (!LockByte(recordStart)) return EmptyFieldValue(kind);
    FieldValue value = EmptyFieldValue(kind);
    const std::int64_t length = file_.Length();
    // The subtraction cannot overflow, unlike position + width might. A field outside the file
    // keeps the empty value.
    if (position < length && width <= length - position) {
        Bytes bytes(static_cast<std::size_t>(width));
        if (ReadAt(position, bytes.data(), bytes.size())) value = DecodeField(kind, bytes.data(), bytes.size());
    }
    UnlockByte(recordStart);
    return value;
}

bool CatalogueFile::WriteField(std::int32_t field, const FieldValue& value) {
    const auto hold = Hold();
    std::int64_t position = 0;
    std::int64_t width = 0;
    if (!IsOpen() || access_ != CatalogueAccess::Write || !FieldPosition(field, position, width)) return false;
    // The whole field must lie inside the file: a write never adds a record
    // nor lengthens the file. Checked first, so a damaged text width never
    // asks for more memory than the file holds.
    const std::int64_t length = file_.Length();
    if (position >= length || width > length - position) return false;
    const CatalogueField& f = fields_[static_cast<std::size_t>(field) - 1];
    Bytes bytes;
    // Encoded before the lock is taken, so a value the field cannot hold fails without waiting.
    if (!EncodeField(f.kind, f.width, value, bytes)) return false;
    const std::int64_t recordStart = firstRecord_ + static_cast<std::int64_t>(cursor_) * recordSize_;
    if (!LockByte(recordStart)) return false;
    platform::FailPoint();
    const bool written = WriteAt(position, bytes.data(), bytes.size());
    UnlockByte(recordStart);
    return written;
}

bool CatalogueFile::IsEnciphered() const {
    const auto hold = Hold();
    return cipher_ != nullptr;
}

std::int32_t CatalogueFile::Version() const {
    const auto hold = Hold();
    // header_ keeps the last file's bytes after Close, so IsOpen has to be asked first.
    return IsOpen() ? LoadInt32(header_ + 4) : 0;
}

std::int32_t CatalogueFile::RecordSize() const {
    const auto hold = Hold();
    return recordSize_;
}

std::int32_t CatalogueFile::RecordCount() {
    const auto hold = Hold();
    std::int32_t count = 0;
    if (!IsOpen() || !ReadRecordCount(count)) return 0;
    return count;
}

std::vector<CatalogueField> CatalogueFile::Fields() const {
    const auto hold = Hold();
    return fields_;
}
