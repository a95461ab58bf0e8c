// A catalogue file: a single-table database, plain ("WEDB") or enciphered
// with its access password ("WCDB"), read and written through one record
// cursor. Only the header, the field descriptors and the cursor are kept:
// every field access and every GoTo goes to the file, so another process with
// the same file open sees each write at once.
//
// Every operation is one unit under the object's mutex. The mutex is
// recursive, so a caller may hold it (Hold) across a sequence of operations
// that must all see the record that the sequence moved to.
//
// Locks against other processes (the whole file during Open, a record's first
// byte during a field access, the record count during GoTo) are waited for:
// another copy of the program holds them only for the length of one access.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "catalog/CatalogueCipher.h"
#include "catalog/FieldValue.h"
#include "platform/SharedFile.h"

struct CatalogueField {
    Text name;
    FieldKind kind = FieldKind::Text;
    std::int32_t offset = 0;
    std::int32_t width = 0;  // text fields only
};

// Why Open refused a file.
enum class CatalogueError {
    None,
    EmptyPath,
    AlreadyOpen,
    Missing,
    CannotOpen,
    Locked,
    NotCatalogue,
    WrongPassword,
    VersionTooHigh,
    DamagedDescriptor,
    CompanionFile,
    NeedsRepair,
};
const char* DescribeCatalogueError(CatalogueError error);

// What Open may do to a file whose header claims records that are not all
// there, or that has bytes after its last record.
enum class CatalogueAccess {
    // The program will write: the header's count is cut and the file ends
    // after its last whole record.
    Write,
    // Nothing is ever written: the whole records are read as if repaired,
    // the file's bytes stay as they are, and WriteField fails.
    ReadOnly,
    // A file about to replace the catalogue: refused (NeedsRepair) unless its
    // length is exactly that of the records its header claims.
    Candidate,
};

class CatalogueFile {
public:
    static constexpr std::int64_t kHeaderSize = 112;
    static constexpr std::int64_t kDescriptorSize = 72;
    static constexpr std::int32_t kMaxVersion = 0x00010000;
    static constexpr int kDefaultLockPatienceMs = 2000;

    CatalogueFile() = default;
    ~CatalogueFile();
    CatalogueFile(const CatalogueFile&) = delete;
    CatalogueFile& operator=(const CatalogueFile&) = delete;

    // An empty password means none. A name without an extension gets ".EDB".
    bool Open(const Text& path, const Text& password, CatalogueAccess access = CatalogueAccess::Write);
    void Close();
    bool IsOpen() const;
    CatalogueError LastError() const;

    void GoToFirst();
    bool GoTo(std::int32_t record);
    std::int32_t CurrentRecordNumber() const;
    // The field's empty value for an unreadable record; a field number that
    // names no field, or a closed file, gives a value of kind None.
    FieldValue ReadField(std::int32_t field);
    bool WriteField(std::int32_t field, const FieldValue& value);

    // What the header says, as read at Open (the record count is read anew).
    bool IsEnciphered() const;
    std::int32_t Version() const;
    std::int32_t RecordSize() const;
    std::int32_t RecordCount();  // 0 when closed or unreadable
    std::vector<CatalogueField> Fields() const;

    // How long a lock held by another process is waited for before the
    // operation gives up; tests change it.
    void SetLockPatience(int milliseconds);

    // What a lock wait reads and does between two tries. Tests replace it to
    // see each pause, act during it and let time pass without sleeping.
    struct LockClock {
        std::function<std::uint64_t()> now = platform::TickCountMs;
        std::function<void(int milliseconds)> pause = platform::SleepMs;
    };
    void SetLockClock(LockClock clock);

    // Holds the object's mutex for a sequence of operations.
    std::unique_lock<std::recursive_mutex> Hold() const { return std::unique_lock<std::recursive_mutex>(mutex_); }

private:
    CatalogueError OpenLocked(const Text& path, const Text& password, CatalogueAccess access);
    CatalogueError CheckLength(std::int32_t recordCount, std::int64_t length, CatalogueAccess access);
    platform::LockResult LockPatiently(std::int64_t offset, std::int64_t length);
    bool ReadAt(std::int64_t offset, std::uint8_t* data, std::size_t size);
    bool WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t size);
    bool LockByte(std::int64_t offset);
    void UnlockByte(std::int64_t offset);
    bool ReadRecordCount(std::int32_t& count);
    bool FieldPosition(std::int32_t field, std::int64_t& position, std::int64_t& width) const;

    mutable std::recursive_mutex mutex_;
    CatalogueError lastError_ = CatalogueError::None;
    platform::SharedFile file_;
    Text fullPath_;
    std::unique_ptr<CatalogueCipher> cipher_;
    std::uint8_t header_[kHeaderSize] = {};
    std::vector<CatalogueField> fields_;
    std::int64_t firstRecord_ = 0;
    std::int32_t recordSize_ = 0;
    std::int32_t cursor_ = 0;
    CatalogueAccess access_ = CatalogueAccess::Write;
    int lockPatienceMs_ = kDefaultLockPatienceMs;
    LockClock lockClock_;
    std::map<std::int64_t, int> heldBytes_;  // lock counts of single bytes this file holds
};
